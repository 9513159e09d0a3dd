// Every catalogue entry: its pictures and sounds exist, its template builds, its channels
// are numbered in child order, and a recorded drag and twist survives save, reload and
// playback unchanged.
#include <cmath>
#include <set>

#include "engine/audio/AudioDecode.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Drawables.h"
#include "recording/DragToMove.h"
#include "recording/DragToRotate.h"
#include "recording/DragToScale.h"
#include "recording/Motion_Limb.h"
#include "scene/ContactSheet.h"
#include "scene/ContentData.h"
#include "scene/HeadEmoteDisplay.h"
#include "scene/SceneEffectComponents.h"
#include "tests/content/ContentStage.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Checks the content data against the files it names and against the running engine. The number of
// entries is read while tests are being registered, before any fixture exists, so the assets
// folder is set here as well; a library that fails to load gives 0 and an empty range. Each id
// then runs one long test that inspects the entry, spawns it, records gestures and compares live
// playback with playback after a reload. The remaining tests look at the catalogue as a whole, at
// backgrounds, sequences and sounds, at damaged template data and at the contact sheet. LoadStage
// rebuilds the engine, so pointers into the old stage must not be used after it.
int catalogueSize() {
  if (const char* a = std::getenv("SS_ASSETS_DIR")) engine::Paths::SetAssetsDir(a);
  auto lib = SceneAssetLibrary::LoadDefault();
  return lib ? static_cast<int>(lib->m_objects.size()) : 0;
}

// A sprite that is not null proves little, since its texture may be the placeholder, so that is
// ruled out too.
bool real(const engine::SpritePtr& s) { return s && s->texture && !engine::Textures::IsPlaceholder(s->texture.get()); }
// A clip without samples counts as missing.
bool real(const engine::AudioClipPtr& c) { return c && c->samples() > 0; }

// What one channel looks like at the end of a playback frame. The emote is -1 for an asset without
// an emote display.
struct Pose {
  Vec3 position, euler, scale;
  int32_t emote;
  // Compares floats exactly, with no tolerance: saving and reloading must give the same values
  // again.
  bool operator==(const Pose&) const = default;
};

// Used in failure messages. It leaves out depth and the other axes of rotation and scale, so two
// poses that print alike can still be unequal.
std::ostream& operator<<(std::ostream& os, const Pose& p) {
  return os << "pos(" << p.position.x << "," << p.position.y << ") rot " << p.euler.z << " scale " << p.scale.x
            << " emote " << p.emote;
}

// Steps playback to its end and notes the poses after each step. Playback must already be running,
// otherwise the result is empty. The limit of 600 steps, 20 seconds at 30 per second, keeps a
// playback that never ends from hanging the test.
std::vector<std::vector<Pose>> capturePlayback(RecordSequence* rec) {
  std::vector<std::vector<Pose>> frames;
  for (int i = 0; i < 600 && rec->playing; ++i) {
    engine::Engine::Get().Step(1.0 / 30);
    std::vector<Pose> f;
    // Poses are listed asset by asset and channel by channel, so two captures can only be compared
    // by position if assets and channels come in the same order.
    for (SpawnableAsset* a : rec->Assets())
      for (InteractObject* c : a->m_objects) {
        const engine::Transform& t = c->parentObject()->transform();
        f.push_back({t.position(), t.eulerAngles(), t.localScale(), a->m_emote ? a->m_emote->CurrentEmote() : -1});
      }
    frames.push_back(std::move(f));
  }
  return frames;
}

class EveryEntry : public ContentStage, public ::testing::WithParamInterface<int> {};

TEST_P(EveryEntry, HasItsPicturesAndSoundsAndSurvivesARecordedDragAndTwist) {
  const int id = GetParam();
  auto entry = stage.handler->GetAssetByID(id);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(real(entry->m_icon)) << "icon";
  EXPECT_GT(entry->m_iconWidth, 0);
  ASSERT_NE(entry->Template(), nullptr) << "template " << entry->m_template;
  // The loop below uses one index for both lists, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(entry->m_emotes.size(), entry->m_emoteOutlines.size());
  for (size_t i = 0; i < entry->m_emotes.size(); ++i) {
    EXPECT_TRUE(real(entry->m_emotes[i])) << "emote " << i;
    EXPECT_TRUE(real(entry->m_emoteOutlines[i])) << "emote outline " << i;
  }
  for (size_t i = 0; i < entry->m_interactAudio.size(); ++i)
    EXPECT_TRUE(real(entry->m_interactAudio[i])) << "sound " << i;
  const bool fromCast = entry->m_template.rfind("test_", 0) != 0;  // the test cast is leaner
  if (entry->m_type == assetType::character && fromCast) {
    EXPECT_GE(entry->m_emotes.size(), 4u);
    EXPECT_TRUE(real(entry->m_introAudio)) << "intro sound";
    EXPECT_GE(entry->m_interactAudio.size(), 3u);
  }

  SpawnableAsset* asset = stage.Spawn(id, {0, 0, 10});
  ASSERT_NE(asset, nullptr);
  step();
  // Every picture in the template's tree is a real one.
  for (auto* r : asset->GetComponentsInChildren<engine::SpriteRenderer>(true)) {
    // A renderer may have no picture at all; only one that has a picture is checked.
    if (!r->sprite) continue;
    EXPECT_TRUE(real(r->sprite)) << r->object().name();
  }
  for (auto* ps : asset->GetComponentsInChildren<engine::ParticleSystem>(true))
    EXPECT_TRUE(ps->texture && !engine::Textures::IsPlaceholder(ps->texture.get())) << ps->object().name();
  // Its sounds: the entry-sound and exit-sound objects carry a clip.
  if (fromCast) {
    // Both sounds are templates, so each is built just to look at its clip and destroyed again
    // before the recording starts.
    for (const engine::Template* t : {&asset->m_entrySound, &asset->m_exitSound}) {
      ASSERT_TRUE(*t);
      engine::SceneObject* o = engine::Engine::Get().Instantiate(*t);
      auto* src = o->GetComponentInChildren<engine::AudioSource>(true);
      ASSERT_NE(src, nullptr);
      EXPECT_TRUE(real(src->clip()));
      engine::Engine::Get().Destroy(o);
    }
    EXPECT_TRUE(asset->m_particles);
    EXPECT_FALSE(asset->m_outlines.empty());
  }
  // Channels: numbered 0, 1, ... in child order.
  const auto tree = asset->GetComponentsInChildren<InteractObject>();
  // Sizes are compared first because the loop indexes both lists.
  ASSERT_EQ(asset->m_objects.size(), tree.size());
  ASSERT_FALSE(tree.empty());
  for (size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(asset->m_objects[i], tree[i]);
    EXPECT_EQ(asset->m_objects[i]->m_id, static_cast<int32_t>(i));
  }
  if (entry->m_type == assetType::character) {
    // Counts the move, rotate and scale channels by their actual type. A character needs at least
    // one of each, and this holds for the test cast too.
    int kinds[3] = {};
    for (auto* c : tree) {
      kinds[0] += dynamic_cast<DragToMove*>(c) != nullptr;
      kinds[1] += dynamic_cast<DragToRotate*>(c) != nullptr;
      kinds[2] += dynamic_cast<DragToScale*>(c) != nullptr;
    }
    EXPECT_TRUE(kinds[0] && kinds[1] && kinds[2]) << "move, rotate and scale channels";
    if (fromCast) {
      // The cast carries all three on the root, in this order.
      ASSERT_EQ(tree.size(), 3u);
      EXPECT_NE(dynamic_cast<DragToMove*>(tree[0]), nullptr);
      EXPECT_NE(dynamic_cast<DragToRotate*>(tree[1]), nullptr);
      EXPECT_NE(dynamic_cast<DragToScale*>(tree[2]), nullptr);
      const auto limbs = asset->GetComponentsInChildren<Motion_Limb>();
      EXPECT_GE(limbs.size(), 2u);
      for (auto* l : limbs) EXPECT_FALSE(l->m_xCurve.keys.empty());
      EXPECT_NE(asset->GetComponent<CharacterTrails>(), nullptr);
      // Every emote shows its picture and outline.
      auto* face = dynamic_cast<HeadEmoteDisplay*>(asset->m_emote.get());
      ASSERT_NE(face, nullptr);
      for (int e = 0; e < static_cast<int>(entry->m_emotes.size()); ++e) {
        face->ShowEmote(e);
        EXPECT_EQ(face->head->sprite, entry->m_emotes[static_cast<size_t>(e)]);
        EXPECT_EQ(face->headOutline->sprite, entry->m_emoteOutlines[static_cast<size_t>(e)]);
      }
      // Back to the first emote, so that showing emote 1 during the recording is a real change.
      face->ShowEmote(0);
    }
  }

  // Two seconds: a drag to the right, then a two-finger twist.
  stage.recorder->CreateNewStory();
  // Copied into a string of its own, because the recorder goes away when the stage is loaded again
  // before the path is used.
  const std::string path = *stage.recorder->currentStoryFilepath;
  step();
  stage.recorder->Record();
  Vec2 f = stage.ScreenOf(asset->transform().position());
  down(0, f);
  // Thirty steps of (6, 1) pixels move the finger by (180, 30) in one second.
  for (int i = 0; i < 30; ++i) {
    step();
    f += Vec2{6, 1};
    move(0, f);
  }
  up(0, f);
  step();
  // An emote change in the middle puts more than movement into the recording, and Pose compares it
  // as well.
  if (asset->m_emote) asset->m_emote->ShowEmote(1);
  // The drag has moved the asset, so its place on screen is worked out again before the two
  // fingers go down.
  const Vec2 o = stage.ScreenOf(asset->transform().position());
  down(0, o);
  down(1, o + Vec2{90, 0});
  step();
  // The second finger goes from (90, 0) to (36, 94.5) relative to the first, a turn of about 69
  // degrees, while the distance grows only from 90 to about 101 pixels.
  for (int i = 1; i <= 27; ++i) {
    move(1, o + Vec2{90.0f - 2.0f * i, 3.5f * i});
    step();
  }
  up(0, o);
  up(1, o + Vec2{36, 94});
  step();
  stage.recorder->StopRecord();
  // StopRecord goes straight into playback, which is what the first capture relies on.
  ASSERT_TRUE(stage.recorder->playing);
  // From Record to StopRecord there are 30 + 1 + 1 + 27 + 1 = 60 steps, so 55 leaves a little room
  // at the ends.
  EXPECT_GE(asset->m_objects[0]->keyframeCount(), 55);
  const auto live = capturePlayback(stage.recorder);
  ASSERT_FALSE(stage.recorder->playing);
  ASSERT_GE(live.size(), 55u);

  // Starts from a fresh engine, so that whatever plays next can only come from the saved story.
  // The data folder stays the same, which keeps the path valid.
  LoadStage();
  stage.recorder->BeginStoryLoad(path, false);
  ASSERT_EQ(stage.recorder->Assets().size(), 1u);
  EXPECT_EQ(stage.recorder->Assets()[0]->m_id, id);
  stage.recorder->PlaybackSequence();
  const auto reloaded = capturePlayback(stage.recorder);
  ASSERT_EQ(reloaded.size(), live.size());
  // Stops at the first frame that differs, as later ones would most likely only repeat the
  // difference.
  for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(reloaded[i], live[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEntry, ::testing::Range(0, catalogueSize()),
                         [](const ::testing::TestParamInfo<int>& i) { return "id" + std::to_string(i.param); });

using CatalogueData = ContentStage;

TEST_F(CatalogueData, HoldsTheAgreedCastAndEveryTypeIsStable) {
  int counts[5] = {};
  std::set<std::string> templates;
  for (const auto& e : stage.handler->m_currentList->m_objects) {
    ++counts[static_cast<int>(e->m_type)];
    // insert reports false in its second value when the name is already in the set, which makes a
    // repeated template fail.
    EXPECT_TRUE(templates.insert(e->m_template).second) << "template used twice: " << e->m_template;
  }
  // The added 2, 1 and 1 in these minimums add up to the four test entries named below.
  EXPECT_GE(counts[static_cast<int>(assetType::character)], 8 + 2);
  EXPECT_GE(counts[static_cast<int>(assetType::prop)], 16 + 1);
  EXPECT_GE(counts[static_cast<int>(assetType::effect)], 8 + 1);
  EXPECT_GE(counts[static_cast<int>(assetType::fullscreenEffect)], 3);
  // The first four ids belong to stories saved with the test cast.
  const char* first[] = {"test_fox", "test_owl", "test_ball", "test_stars"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(stage.handler->m_currentList->m_objects[static_cast<size_t>(i)]->m_template, first[i]);
}

TEST_F(CatalogueData, BackgroundsSequencesAndSoundLibrariesAreComplete) {
  const auto bgs = scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), true);
  ASSERT_GE(bgs.list.size(), 8u);
  int overlays = 0;
  for (size_t i = 0; i < bgs.list.size(); ++i) {
    const auto& b = bgs.list[i];
    SCOPED_TRACE(b.name);
    // Ids must equal list positions, with no gaps and no duplicates.
    EXPECT_EQ(b.id, static_cast<int32_t>(i));
    EXPECT_TRUE(real(b.icon));
    EXPECT_TRUE(real(b.preview));
    EXPECT_GE(b.layers.size(), 2u);
    EXPECT_LE(b.layers.size(), 4u);
    for (const auto& l : b.layers) EXPECT_TRUE(real(l));
    ASSERT_TRUE(real(b.music));
    EXPECT_GE(b.music->length(), 20.0f);
    EXPECT_LE(b.music->length(), 40.0f);
    // An overlay is optional, but a name that is given must lead to a registered template.
    if (!b.overlayTemplate.empty()) {
      ++overlays;
      EXPECT_NE(engine::Engine::Get().FindTemplate(b.overlayTemplate), nullptr) << b.overlayTemplate;
    }
  }
  EXPECT_GE(overlays, 3);
  ASSERT_TRUE(bgs.menu.has_value());
  EXPECT_TRUE(real(bgs.menu->preview));

  scene::content_data::ImageSequence intro, outro;
  ASSERT_TRUE(scene::content_data::LoadSequences(scene::content_data::DefaultSequencesFile(), intro, outro));
  for (const auto* s : {&intro, &outro}) {
    // At 30 frames per second, 45 frames make a sequence of at least 1.5 seconds.
    EXPECT_GE(s->frames.size(), 45u);
    EXPECT_EQ(s->fps, 30);
    for (const auto& f : s->frames) EXPECT_TRUE(real(f));
    ASSERT_TRUE(real(s->clip));
    // The sound fits the frames.
    EXPECT_NEAR(s->clip->length(), static_cast<float>(s->frames.size()) / s->fps, 0.35f);
  }
  const auto libs = scene::content_data::LoadAudioLibs(scene::content_data::DefaultAudioLibsFile());
  for (const char* name : {"transitions", "buttons"}) {
    // Must stop the test when a library is absent, because at() in the next line would throw.
    ASSERT_TRUE(libs.count(name)) << name;
    EXPECT_GE(libs.at(name).size(), 2u);
  }
  for (const char* voice : {"Intro_01.wav", "Outro_01.wav"}) {
    auto clip = engine::LoadAudioFile(engine::Paths::AssetsDir() / voice);
    ASSERT_TRUE(real(clip)) << voice;
    EXPECT_GT(clip->length(), 0.5f);
  }
}

// One list mixes a good entry with several kinds of damage. A body path that leaves the assets
// folder, an unknown kind and a plain string drop the entry; wrong field types and excessive
// numbers do not.
TEST_F(CatalogueData, DamagedBuildDataIsSkippedAndTheRestRegisters) {
  const std::string text = R"({"assets": [
    {"template": "t_ok", "build": {"kind": "prop", "body": "art/props/tree/base.png", "channels": ["move"]}},
    {"template": "t_escape", "build": {"kind": "prop", "body": "../../etc/passwd", "channels": ["move"]}},
    {"template": "t_kind", "build": {"kind": "spaceship", "body": "art/props/tree/base.png"}},
    "not an entry",
    {"template": "t_huge", "build": {"kind": "character", "body": "art/props/tree/base.png", "radius": 1e30,
      "limbs": [{"curve": [[0, 1], [0, 2], ["x", 1]], "flip": 1}], "channels": ["move", "move", "move", "move", "move"]}},
    {"template": "t_types", "build": {"kind": "prop", "body": "art/props/tree/base.png", "rotate": [1],
      "particlesLoop": [{"fade": "yes"}]}},
    {"template": "t_types2", "build": {"kind": "prop", "body": "art/props/tree/base.png", "rotate": {"usesMultiTouch": 1}}}
  ]})";
  // Fields of the wrong type read as their defaults instead of throwing out of the reader.
  const auto names = scene::content_templates::RegisterFromJson(text, "test");
  // The names come back in the order of the input, without the three dropped entries.
  EXPECT_EQ(names, (std::vector<std::string>{"t_ok", "t_huge", "t_types", "t_types2"}));
  // Text that is not JSON gives an empty list instead of an exception.
  EXPECT_TRUE(scene::content_templates::RegisterFromJson("{ nope", "test").empty());
  // Clamped numbers and bounded lists: the asset still builds sensibly.
  engine::SceneObject* o = engine::Engine::Get().Instantiate(*engine::Engine::Get().FindTemplate("t_huge"));
  EXPECT_LE(o->GetComponent<engine::CircleCollider>()->radius(), 20.0f);
  // Five move channels were asked for and three are built.
  EXPECT_EQ(o->GetComponents<DragToMove>().size(), 3u);
  auto* limb = o->GetComponentInChildren<Motion_Limb>();
  ASSERT_NE(limb, nullptr);
  // Of the three keys only [0, 1] remains: [0, 2] does not come later in time, and the last has
  // text where its time should be.
  EXPECT_EQ(limb->m_xCurve.keys.size(), 1u) << "keys out of time order and damaged keys are dropped";
}

}  // namespace

namespace {

TEST_F(CatalogueData, ContactSheetDrawsEveryEntryWithItsTemplate) {
  const auto out = dataDir_ / "sheet.png";
  // The sheet shows what the app can place: the test cast's entries are left out.
  size_t entries = 0;
  for (const auto& e : stage.handler->m_currentList->m_objects)
    if (e && e->m_template.rfind("test_", 0) != 0) ++entries;
  // Without this an empty catalogue would pass, since the loop over the cards would have nothing
  // to check.
  ASSERT_GT(entries, 0u);
  ASSERT_TRUE(scene::contact_sheet::Render(out));
  engine::Image sheet;
  ASSERT_TRUE(engine::LoadPng(out, sheet));
  // Eight cards of 336 x 300 per row, then the backgrounds' row.
  EXPECT_EQ(sheet.width, 8 * 336 + 8);
  // Adding 7 before dividing rounds the rows up: 9 entries need 2 rows, which gives 600 + 8 + 200
  // + 8 = 816 pixels.
  EXPECT_EQ(sheet.height, static_cast<int>((entries + 7) / 8) * 300 + 8 + 200 + 8);
  for (size_t i = 0; i < entries; ++i) {
    // Inside the stage picture: the neutral stage or the asset, never the red "no template" block.
    const int x = 8 + static_cast<int>(i % 8) * 336 + 4 + 4, y = 8 + static_cast<int>(i / 8) * 300 + 40 + 4;
    // Entry 9 is the second card of the second row, so its sample is taken at (352, 352).
    const uint8_t* p = sheet.at(x, y);
    EXPECT_FALSE(p[0] == 255 && p[1] == 93 && p[2] == 115) << "entry " << i;
  }
  // Rendering reset the engine: bring the stage back for the fixture's teardown.
  LoadStage();
}

}  // namespace

namespace {

// Returns what the command prints. If it cannot be started or prints nothing, the result is empty,
// and the number conversions in the test below then throw, which fails that test.
std::string capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// sox reads every sound we ship as we do: same sample count, rate and channels.
TEST_F(CatalogueData, SoxAgreesWithOurDecoderOnEverySound) {
  if (std::system("command -v soxi > /dev/null 2>&1") != 0) GTEST_SKIP() << "soxi not installed";
  int checked = 0;
  for (const char* dir : {"sounds", "music"}) {
    for (const auto& f : std::filesystem::recursive_directory_iterator(engine::Paths::AssetsDir() / dir)) {
      if (!f.is_regular_file()) continue;
      const std::string p = f.path().string();
      // The path goes between single quotes in the shell command, so a quote in the name would end
      // it early.
      if (p.find('\'') != std::string::npos) continue;
      SCOPED_TRACE(p);
      auto clip = engine::LoadAudioFile(f.path());
      ASSERT_TRUE(clip);
      EXPECT_EQ(clip->samples(), std::stol(capture("soxi -s '" + p + "'")));
      EXPECT_EQ(clip->frequency(), std::stoi(capture("soxi -r '" + p + "'")));
      EXPECT_EQ(clip->channels(), std::stoi(capture("soxi -c '" + p + "'")));
      ++checked;
    }
  }
  // Keeps the test from passing when the folders hold hardly any files or many were passed over.
  EXPECT_GT(checked, 50);
}

}  // namespace
