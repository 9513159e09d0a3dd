// A whole story made through the editor's widgets, with pictures of every step.
#include <cstdlib>

#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GSBackgroundHandler.h"
#include "recording/RecordFullStory.h"
#include "recording/SpawnableAsset.h"
#include "scene/BackgroundManager.h"
#include "scene/ImageSequencePlayer.h"
#include "story/StoryDataManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

// Drives one story from its start to the naming panel through taps and drags on the editor's own
// widgets, then loads it from disk and checks what was saved. The helpers form a chain for each
// scene: PickBackground ends in the objects phase, ShowTab brings up the assets to place, and
// RecordAndKeep goes through recording and confirming until the scene has its button. The
// microphone's file has to be set before the first take, since the saved voices are checked at the
// end.
class EditorFlow : public EditorFixture {
 protected:
  // Pictures are taken on every run; without SS_WRITE_SCREENS Shot puts them in the test's
  // temporary directory. Each Shot steps one frame, so it also moves the clock on by 1/30 second.
  EditorFlow() { render_ = true; }

  void PickBackground(int i) {
    ASSERT_TRUE(s.picker->m_buttons.has_value());
    ASSERT_GT(s.picker->m_buttons->size(), static_cast<size_t>(i));
    Tap(Centre((*s.picker->m_buttons)[static_cast<size_t>(i)].get()));
    Frames(5);
    EXPECT_TRUE(s.pickerAccept->interactable());
    Tap(s.pickerAccept);
    Frames(10);
    ASSERT_EQ(phase(), currentPhase::objects);
  }
  // The type is an index into filterTabs: 1 brings up the characters and 0 the props. The menu
  // must be seen to be out before the tab is tapped.
  void ShowTab(int type) {
    Tap(s.bottom->m_filterButton.get());
    Frames(10);
    ASSERT_TRUE(s.bottom->filterShown());
    Tap(s.filterTabs[type]);
    Frames(10);
  }
  void RecordAndKeep(SpawnableAsset* dragged) {
    Tap(s.bottom->m_completeButton.get());
    Frames(12);
    ASSERT_EQ(phase(), currentPhase::recordPanel);
    Shot("record-panel");
    Tap(s.recordStart);
    // The phase is already recording while the countdown runs; recorder->recording turns true
    // after it. Waiting for both in turn puts the countdown picture before the take and the drag
    // inside it.
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::recording; }, 3));
    Frames(20);
    Shot("countdown");
    ASSERT_TRUE(Until([&] { return recorder->recording; }, 5));
    if (dragged) {
      const Vec3 p = dragged->transform().position();
      Drag(ScreenOf(p), ScreenOf(p + Vec3{2.5f, 0.5f, 0}), 20);
    }
    Frames(5);
    Shot("recording");
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::confirm; }, 15));
    Frames(12);
    Shot("confirm");
    Tap(s.confirmContinue);
    // The preview plays, the scene is committed and gets its button.
    ASSERT_TRUE(Until([&] { return !s.top->Buttons().empty() && recorder->currentSequence->hasBeenRecorded; }, 3));
    Frames(30);
  }
};

TEST_F(EditorFlow, TwoScenesFromNewStoryToNaming) {
  auto voice = dir / "voice.wav";
  // Makes a 12-second tone, 16-bit mono at 22050 Hz, with the sox command, which must be
  // installed. It serves as the microphone and is longer than the two two-second takes together.
  ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 '" + voice.string() + "' synth 12 sine 330 gain -3").c_str()), 0);
  ASSERT_TRUE(Microphone::SetFileSource(voice));

  recorder->CreateNewStory();
  gs()->Initialise(LoadType::newGame);
  Frames(10);
  ASSERT_EQ(phase(), currentPhase::backgrounds);
  Shot("backgrounds");
  PickBackground(1);
  // Held until the last line of the test, where the story read from disk must still name this
  // background for its first scene.
  const int32_t firstBg = recorder->currentSequence->backgroundId;
  EXPECT_EQ(BackgroundManager::instance()->m_backgroundId, firstBg);

  // Two characters by tap.
  ShowTab(1);
  auto chars = s.bottom->Buttons();
  ASSERT_GE(chars.size(), 2u);
  Tap(chars[0]);
  Frames(3);
  Tap(chars[1]);
  Frames(20);
  ASSERT_EQ(assets->m_characterCount, 2);
  // A prop pulled up out of the bar and let go on the stage.
  ShowTab(0);
  auto props = s.bottom->Buttons();
  ASSERT_FALSE(props.empty());
  const Vec2 start = Centre(props[0]);
  Down(start);
  // Sixteen moves of 20 pixels carry the prop 320 pixels up, the very point where Up lets go, so
  // the release adds no jump. draggable() is checked while the finger is still down.
  for (int i = 1; i <= 16; ++i) Move(start + Vec2{0, 20.0f * i});
  EXPECT_NE(props[0]->draggable(), nullptr);
  Shot("drag-out");
  Up(start + Vec2{0, 320});
  Frames(20);
  EXPECT_EQ(assets->m_propCount, 1);
  Shot("objects");

  // A face for the first character.
  auto placed = assets->SpawnedAssets();
  SpawnableAsset* hero = nullptr;
  for (auto* a : placed)
    if (a->m_data->m_type == assetType::character && a->m_data->m_emotes.size() >= 2) hero = a;
  ASSERT_NE(hero, nullptr);
  Tap(ScreenOf(hero->transform().position()));
  Frames(5);
  // The characters stand close together: whichever was tapped shows its faces.
  UI_Emotion* emotion = nullptr;
  for (auto* e : Engine::Get().FindObjectsOfType<UI_Emotion>())
    if (e->spawnedUI()) emotion = e;
  ASSERT_NE(emotion, nullptr);
  hero = emotion->object().GetComponent<SpawnableAsset>();
  Shot("faces");
  auto faces = emotion->spawnedUI()->GetComponentsInChildren<UI_EmoteButton>();
  Tap(faces[1]);
  Frames(3);
  EXPECT_EQ(hero->m_emote->CurrentEmote(), 1);

  RecordAndKeep(hero);
  Shot("story-actions");
  // Replay of the kept scene from its menu is covered elsewhere; add a second scene.
  ASSERT_TRUE(s.addSceneAccept->object().activeInHierarchy());
  Tap(s.addSceneAccept);
  Frames(15);
  ASSERT_EQ(phase(), currentPhase::backgrounds);
  PickBackground(2);
  ShowTab(1);
  chars = s.bottom->Buttons();
  Tap(chars[2]);
  Frames(20);
  // The second scene holds one asset, so back() is the character just tapped in.
  SpawnableAsset* second = assets->SpawnedAssets().back();
  RecordAndKeep(second);

  // Finish: no third scene; the whole story plays, then the naming panel opens.
  ASSERT_TRUE(s.addSceneDecline->object().activeInHierarchy());
  Tap(s.addSceneDecline);
  Frames(12);
  ASSERT_TRUE(s.finishContinue->object().activeInHierarchy());
  Tap(s.finishContinue);
  Frames(12);
  Tap(s.readyFinish);
  Frames(5);
  EXPECT_TRUE(RecordFullStory::instance()->busy());
  Shot("playback");
  bool sawIntro = false, sawOutro = false;
  // The stage is sampled once a frame and remembered with |=, because intro and outro are both
  // over by the time busy() turns false. The 40-second limit is 1200 frames.
  ASSERT_TRUE(Until(
      [&] {
        auto st = RecordFullStory::instance()->stage();
        sawIntro |= st == RecordFullStory::Stage::Intro;
        sawOutro |= st == RecordFullStory::Stage::Outro;
        return !RecordFullStory::instance()->busy();
      },
      40));
  EXPECT_TRUE(sawIntro);
  EXPECT_TRUE(sawOutro);
  Frames(40);
  // The intro and outro pictures are decoded as they play and let go after (the last one
  // shown may stay).
  ImageSequencePlayer* seq = RecordFullStory::instance()->sequencePlayer.get();
  ASSERT_TRUE(seq && seq->m_top && seq->m_tail);
  EXPECT_GT(seq->m_top->FrameCount(), 10u);
  size_t resident = 0;
  for (const auto* part : {seq->m_top.get(), seq->m_tail.get()})
    for (const auto& path : part->framePaths) resident += Textures::IsLoaded(path);
  EXPECT_LE(resident, 1u);
  EXPECT_TRUE(s.namePanel->activeInHierarchy());

  // On disk: two recorded scenes with their assets, keyframes, faces and voices.
  ASSERT_TRUE(recorder->currentStoryFilepath.has_value());
  const std::string file = *recorder->currentStoryFilepath;
  auto story = recorder->dataManager->LoadStory(file);
  ASSERT_TRUE(story && story->objects);
  ASSERT_EQ(story->objects->Count(), 2);
  // Two characters and a prop in the first scene, one character in the second.
  const size_t expectAssets[] = {3, 1};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto seq = story->objects->at(static_cast<size_t>(i));
    EXPECT_TRUE(seq->hasBeenRecorded);
    EXPECT_EQ(seq->sequenceIndex, i);
    EXPECT_NEAR(seq->sequenceLength, 2.0f, 0.1f);
    ASSERT_TRUE(seq->objects);
    EXPECT_EQ(static_cast<size_t>(seq->objects->Count()), expectAssets[i]);
    for (auto& holder : *seq->objects) {
      ASSERT_TRUE(holder->objects && holder->objects->Count() > 0);
      // More than 30 keyframes show that the asset was sampled through the take and not just at
      // its two ends.
      EXPECT_GT(holder->objects->at(0)->frames->Count(), 30);
    }
    const auto wav =
        Paths::DataDir() / (std::filesystem::path(file).filename().string() + "_audio_" + std::to_string(i) + ".wav");
    EXPECT_TRUE(std::filesystem::exists(wav)) << wav;
    // Two seconds of 16-bit mono at 22050 Hz are 88200 bytes, so 40000 asks for nearly half of the
    // voice. The condition keeps file_size, which throws for a missing file, from running after
    // the check above has failed.
    if (std::filesystem::exists(wav)) EXPECT_GT(std::filesystem::file_size(wav), 40000u);
  }
  EXPECT_EQ(story->objects->at(0)->backgroundId, firstBg);
}

}  // namespace
}  // namespace editortest
