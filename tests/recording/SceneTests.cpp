// The scene object handler, the catalogue and the spawnable asset's life in the scene.
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "scene/BlacklistObject.h"
#include "scene/CameraShake.h"
#include "scene/ObjectUtils.h"
#include "tests/recording/StageTest.h"

namespace {

using engine::Vec3;

using Scene = StageTest;

// Other tests here spawn by these positions: 0 and 1 count as characters, 2 as a prop and 3 as an
// effect. Entries may be added after them, since the size check asks for four or more, but the
// first four must keep their order.
TEST_F(Scene, CatalogueIdsArePositions) {
  auto lib = SceneAssetLibrary::LoadFromFile(std::filesystem::path(SS_SOURCE_DIR) / "assets/catalogue/assets.json");
  ASSERT_TRUE(lib);
  ASSERT_GE(lib->m_objects.size(), 4u);
  const char* templates[] = {"test_fox", "test_owl", "test_ball", "test_stars"};
  const assetType types[] = {assetType::character, assetType::character, assetType::prop, assetType::effect};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lib->m_objects[i]->m_id, static_cast<int32_t>(i));
    EXPECT_EQ(lib->m_objects[i]->m_template, templates[i]);
    EXPECT_EQ(lib->m_objects[i]->m_type, types[i]);
    // Emotes and their outlines are parallel lists, so an entry needs as many of one as of the
    // other.
    EXPECT_EQ(lib->m_objects[i]->m_emotes.size(), lib->m_objects[i]->m_emoteOutlines.size());
  }
  EXPECT_EQ(lib->m_objects[0]->m_emotes.size(), 3u);
}

TEST_F(Scene, DamagedCatalogues) {
  std::shared_ptr<SceneAssetLibrary> lib;
  {
    sstest::QuietLog quiet;
    // Broken JSON and an "assets" value that is no array both give a null library, not an empty
    // one.
    EXPECT_FALSE(SceneAssetLibrary::LoadFromJson("{not json", "t"));
    EXPECT_FALSE(SceneAssetLibrary::LoadFromJson("{\"assets\": 3}", "t"));
    // A damaged entry keeps its place, so the ids after it do not shift.
    lib = SceneAssetLibrary::LoadFromJson(
        R"({"assets":[{"template":"a","type":"prop"}, 7, {"template":"c","type":"nonsense","icon":"../../etc/passwd"}]})",
        "t");
  }
  ASSERT_TRUE(lib);
  ASSERT_EQ(lib->m_objects.size(), 3u);
  // The bare 7 takes up position 1, so "c" has id 2.
  EXPECT_EQ(lib->m_objects[2]->m_id, 2);
  EXPECT_EQ(lib->m_objects[2]->m_template, "c");
  // An unrecognised type falls back to other, and the icon path that climbs out with ".." leaves
  // the icon null; the entry itself survives both.
  EXPECT_EQ(lib->m_objects[2]->m_type, assetType::other);
  EXPECT_FALSE(lib->m_objects[2]->m_icon);
}

TEST_F(Scene, UnknownIdSpawnsNothingAndCountsNothing) {
  {
    sstest::QuietLog quiet;
    EXPECT_EQ(stage.handler->SpawnAssetByID(99), nullptr);
    EXPECT_EQ(stage.handler->GetAssetByID(-1), nullptr);
  }
  EXPECT_EQ(stage.handler->m_characterCount + stage.handler->m_propCount + stage.handler->m_effectCount, 0);
}

TEST_F(Scene, SelectionHistory) {
  SpawnableAsset* a = stage.Spawn(0, {-2, 0, 10});
  SpawnableAsset* b = stage.Spawn(2, {2, 0, 10});
  stage.handler->SelectObject(&a->object());
  stage.handler->SelectObject(&b->object());
  // Each selection moves the current object into the previous slot before taking its place.
  EXPECT_EQ(stage.handler->m_previousSelection.get(), &a->object());
  EXPECT_EQ(stage.handler->m_currentSelection.get(), &b->object());
  stage.handler->DeselectObject();
  // Deselecting shifts the slots in the same way, so b becomes the previous object and the current
  // slot is empty.
  EXPECT_EQ(stage.handler->m_previousSelection.get(), &b->object());
  EXPECT_FALSE(stage.handler->m_currentSelection);

  stage.handler->DeleteAsset();  // nothing selected: nothing happens
  step();
  EXPECT_EQ(stage.handler->SpawnedAssets().size(), 2u);
  stage.handler->SelectObject(&b->object());
  stage.handler->DeleteAsset();
  // Checked before the step: the counter has to drop inside DeleteAsset itself, without waiting
  // for the next frame.
  EXPECT_EQ(stage.handler->m_propCount, 0);
  step();
  EXPECT_EQ(stage.handler->SpawnedAssets().size(), 1u);
  EXPECT_FALSE(stage.handler->m_currentSelection);
}

TEST_F(Scene, CountersFollowSpawnDespawnAndClear) {
  int spawns = 0, despawns = 0;
  // The events are static and the handlers hold references to local counters, so both must be
  // removed before the test returns.
  auto s = SpawnableAsset::e_spawn.Add([&] { ++spawns; });
  auto d = SpawnableAsset::e_despawn.Add([&] { ++despawns; });
  stage.Spawn(0, {-3, 0, 10});
  stage.Spawn(1, {3, 0, 10});
  stage.Spawn(2, {0, 2, 10});
  stage.Spawn(3, {0, -2, 10});
  // An entry of type other occupies no counter.
  auto other = std::make_shared<SceneAssetObject>(*stage.handler->GetAssetByID(2));
  // This is a copy of entry 2, so changing its type leaves the catalogue's own prop entry as it
  // was.
  other->m_type = assetType::other;
  stage.handler->m_currentList->m_objects.push_back(other);
  // Ids are positions, so the id must be the index just filled: with four entries before the push
  // it becomes 4.
  other->m_id = static_cast<int32_t>(stage.handler->m_currentList->m_objects.size() - 1);
  SpawnableAsset* o = stage.Spawn(other->m_id, {1, 1, 10});
  EXPECT_EQ(stage.handler->m_characterCount, 2);
  EXPECT_EQ(stage.handler->m_propCount, 1);
  EXPECT_EQ(stage.handler->m_effectCount, 1);
  EXPECT_EQ(stage.handler->m_fulleffectCount, 0);
  o->DeSpawnAssetQuick();
  // The copy came from a prop entry, yet its despawn must not lower the prop counter, because its
  // type is now other.
  EXPECT_EQ(stage.handler->m_propCount, 1);
  stage.handler->ClearGame();
  EXPECT_EQ(stage.handler->m_characterCount + stage.handler->m_propCount + stage.handler->m_effectCount, 0);
  EXPECT_TRUE(stage.handler->SpawnedAssets().empty());
  // Five spawns are the four catalogue entries and the extra one; five despawns are the quick one
  // and the four that ClearGame removes.
  EXPECT_EQ(spawns, 5);
  EXPECT_EQ(despawns, 5);
  step();
  // The handler's list must be empty straight after ClearGame, while the engine's own search is
  // only checked once a frame has passed.
  EXPECT_TRUE(engine::Engine::Get().FindObjectsOfType<SpawnableAsset>().empty());
  SpawnableAsset::e_spawn.Remove(s);
  SpawnableAsset::e_despawn.Remove(d);
}

TEST_F(Scene, DefaultSpawnOffset) {
  // An offset of 1 spreads x over -1 to 1, with y fixed at 0 and z at 10. The fixture seeds the
  // random numbers, so the fifty draws repeat from run to run.
  stage.config->m_spawnOffset = 1;
  const auto* t = engine::Engine::Get().FindTemplate("test_ball");
  for (int i = 0; i < 50; ++i) {
    engine::SceneObject* o = ObjectUtils::SpawnAssetDefaultOffset(*t);
    const Vec3 p = o->transform().position();
    EXPECT_GE(p.x, -1.0f);
    EXPECT_LE(p.x, 1.0f);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 10);
    engine::Engine::Get().Destroy(o);
  }
}

TEST_F(Scene, SpawnInAnimationEndsAtScaleOneAfterThirteenFrames) {
  engine::SceneObject* o = stage.handler->SpawnAssetByID(1);
  auto* a = o->GetComponent<SpawnableAsset>();
  a->Initialise(1, stage.handler->GetAssetByID(1), true);
  // The scale must already be zero before the first step, or the asset would show at full size for
  // a moment.
  EXPECT_EQ(o->transform().localScale(), Vec3(0, 0, 0));
  int frames = 0;
  // The limit of 100 turns an animation that never ends into a failed count instead of a hanging
  // test.
  while (a->spawnInRunning() && frames < 100) {
    step(0.02);  // each 0.01 s wait lasts one frame
    ++frames;
  }
  EXPECT_EQ(frames, 13);
  EXPECT_EQ(o->transform().localScale(), Vec3::one());
  EXPECT_GT(CameraShake::instance()->steps(), 0);  // the landing shook the camera
  EXPECT_TRUE(a->m_source);                        // the entry sound's copy plays the asset's sounds
}

TEST_F(Scene, InteractionSoundIndexRule) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  SpawnableAsset* ball = stage.Spawn(2, {2, 0, 10});
  auto entry = stage.handler->GetAssetByID(0);
  for (int i = 0; i < 3; ++i) entry->m_interactAudio.push_back(engine::AudioClip::Create("s", 100, 1, 22050));
  fox->PrepareToRecord();
  ball->PrepareToRecord();
  stage.handler->SelectObject(&fox->object());
  stage.handler->SelectObject(&fox->object());
  // Two selections fall before the first recorded frame, and that frame must hold the index of the
  // later one.
  const int32_t second = fox->m_lastPlayedSoundId;
  stage.handler->SelectObject(&ball->object());  // no sounds: stays -1
  fox->RecordFrame(0.02f);
  ball->RecordFrame(0.02f);
  // No selection happens between the fox's two frames, so the second records -1: a sound index
  // goes into one frame and is not repeated.
  fox->RecordFrame(0.04f);
  ASSERT_EQ(fox->m_audios.size(), 2u);
  EXPECT_EQ(fox->m_audios[0]->audioId, second);
  EXPECT_EQ(fox->m_audios[1]->audioId, -1);
  EXPECT_EQ(ball->m_audios[0]->audioId, -1);
}

TEST_F(Scene, KeepOnScreenDriftAndFarAwayRule) {
  stage.config->m_returnSpeed = 5;
  SpawnableAsset* ball = stage.Spawn(2, {0, 0, 10});
  ball->transform().setPosition({9, 0, 10});  // right of the stage (x up to 8)
  step(0.02);
  // Drift is speed times frame time: 5 * 0.02 = 0.1, so x goes from 9 to 8.9.
  EXPECT_NEAR(ball->transform().position().x, 9 - 5 * 0.02f, 1e-5f);
  ball->transform().setPosition({0, -6, 10});
  step(0.1);
  EXPECT_NEAR(ball->transform().position().y, -6 + 5 * 0.1f, 1e-5f);

  // At this distance the asset is removed instead of drifting back.
  ball->transform().setPosition({250, 0, 10});
  step();
  step();
  EXPECT_TRUE(stage.handler->SpawnedAssets().empty());
}

TEST_F(Scene, BlacklistReadsItems) {
  const auto dir = dataDir_ / "lists/";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before LoadBlacklist reads it.
  std::ofstream(dir / "Blacklist.xml")
      << "<List><Item item=\"bad\"/><Group><Item item=\"worse\"/></Group><Other item=\"x\"/></List>";
  BlacklistObject b;
  b.m_listFilePath = dir.string();
  b.LoadBlacklist();
  // Item elements count at any depth, in document order, while the item attribute of another
  // element is ignored.
  EXPECT_EQ(b.m_count, 2);
  EXPECT_EQ(b.m_list, (std::vector<std::string>{"bad", "worse"}));
  b.m_listFilePath = (dataDir_ / "missing/").string();
  {
    sstest::QuietLog quiet;
    // Loading from a missing directory must drop the two earlier words, not keep a stale list.
    b.LoadBlacklist();
  }
  EXPECT_EQ(b.m_count, 0);
  EXPECT_TRUE(b.m_list.empty());
}

}  // namespace
