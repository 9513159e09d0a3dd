// The recorder on the frame clock, driven through the engine's input path.
#include <vector>

#include "recording/DragToMove.h"
#include "story/StoryDataManager.h"
#include "tests/recording/StageTest.h"

namespace {

using engine::Vec3;

// Channel 0 is the move channel. An index past the end throws instead of reading outside the list.
std::shared_ptr<SequenceObject> channel(SpawnableAsset* a, size_t i) { return a->m_objects.at(i)->m_sequenceObject; }

using Recorder = StageTest;

// Uneven frame times show that keyframe times are running sums of the frame deltas, not multiples
// of a fixed step.
TEST_F(Recorder, DragOverNFramesRecordsNPlusOneMoveKeyframes) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  stage.recorder->CreateNewStory();
  down(0, screenOf(fox));
  step(0.02);  // press: the fox is picked
  ASSERT_EQ(stage.pointer->m_moveable.get(), fox->object().GetComponent<DragToMove>());

  const double deltas[] = {0.02, 0.031, 0.017, 0.025, 0.02, 0.033, 0.016, 0.02};
  const int N = 1 + static_cast<int>(std::size(deltas));  // the starting frame samples too
  stage.recorder->Record();
  // Two samples exist before the loop steps: the keyframe at time 0, and the starting frame, which
  // adds the 0.02 of the step just made. The fox has not moved between them, so both hold the same
  // position.
  std::vector<float> expectedTimes{0.0f, 0.02f};
  std::vector<Vec3> positions{fox->transform().position(), fox->transform().position()};
  engine::Vec2 finger = screenOf(fox);
  for (double d : deltas) {
    finger.x += 30;
    move(0, finger);
    // The move is queued first and handled inside the step. The position read after the step must
    // equal the sample, so sampling has to come after the drag within a frame.
    step(d);
    expectedTimes.push_back(expectedTimes.back() + static_cast<float>(d));
    positions.push_back(fox->transform().position());
  }
  stage.recorder->StopRecord();

  auto frames = channel(fox, 0)->frames;
  // Eight deltas plus the starting frame make N = 9, and the keyframe at 0 makes ten.
  ASSERT_EQ(frames->Count(), N + 1);
  for (int i = 0; i <= N; ++i) {
    EXPECT_FLOAT_EQ((*frames)[i]->time, expectedTimes[i]) << i;
    EXPECT_EQ((*frames)[i]->vector->Vector3Value(), positions[i]) << i;
  }
  EXPECT_GT(positions.back().x, positions.front().x + 0.5f);
  EXPECT_EQ(*channel(fox, 0)->name, "test_fox_move");
  // Every channel and the emote/sound samples follow the same clock.
  EXPECT_EQ(channel(fox, 1)->frames->Count(), N + 1);
  EXPECT_EQ(channel(fox, 2)->frames->Count(), N + 1);
  // Emote and sound samples have no entry for time 0, so they number one fewer than the keyframes.
  EXPECT_EQ(fox->data->incidentals->Count(), N);
  EXPECT_EQ(fox->data->audios->Count(), N);
  EXPECT_FLOAT_EQ(stage.recorder->sequenceLength, expectedTimes.back());
}

TEST_F(Recorder, ThreeFramesAtTwoThreeAndTwoAndAHalfHundredths) {
  SpawnableAsset* ball = stage.Spawn(2, {1, 1, 10});
  stage.recorder->CreateNewStory();
  step(0.02);
  stage.recorder->Record();  // samples the frame it starts in (0.02)
  step(0.03);
  step(0.025);
  stage.recorder->StopRecord();
  auto frames = channel(ball, 0)->frames;
  // The keyframe at 0 plus three frames: 0.02, then 0.02 + 0.03 = 0.05, then 0.05 + 0.025 = 0.075.
  ASSERT_EQ(frames->Count(), 4);
  const float want[] = {0.0f, 0.02f, 0.05f, 0.075f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR((*frames)[i]->time, want[i], 1e-6f);
  EXPECT_NEAR(stage.recorder->sequenceLength, 0.075f, 1e-6f);
  // Stopping saved the story and started playback.
  EXPECT_TRUE(stage.recorder->playing);
  EXPECT_TRUE(std::filesystem::exists(*stage.recorder->currentStoryFilepath));
}

TEST_F(Recorder, RecordWhileRecordingStopsSavesAndPlays) {
  stage.Spawn(2, {0, 0, 10});
  stage.recorder->CreateNewStory();
  stage.recorder->Record();
  step();
  EXPECT_TRUE(stage.recorder->recording);
  // A second call acts as the stop button. Saving and the start of playback happen within the
  // call, so the checks need no step in between.
  stage.recorder->Record();
  EXPECT_FALSE(stage.recorder->recording);
  EXPECT_TRUE(stage.recorder->playing);
  EXPECT_TRUE(std::filesystem::exists(*stage.recorder->currentStoryFilepath));
}

TEST_F(Recorder, EmptyScenePlaybackWaitsHalfASecond) {
  int started = 0, finished = 0;
  // The events are static and outlive the test, while the handlers hold references to its locals.
  // They must be removed before the test returns.
  auto s = RecordSequence::e_playbackStarted.Add([&] { ++started; });
  auto f = RecordSequence::e_playbackFinished.Add([&] { ++finished; });
  stage.recorder->CreateNewStory();
  stage.recorder->PlaybackSequence();
  // The started event fires inside the call, before the wait begins.
  EXPECT_EQ(started, 1);
  double t = 0;
  // The two second bound keeps a playback that never finishes from hanging the test.
  while (finished == 0 && t < 2) {
    step(0.02);
    t += 0.02;
  }
  EXPECT_EQ(finished, 1);
  // Time advances in steps of 0.02, so the end may be seen up to one step away from 0.5.
  EXPECT_NEAR(t, 0.5, 0.021);
  EXPECT_FALSE(stage.recorder->playing);
  RecordSequence::e_playbackStarted.Remove(s);
  RecordSequence::e_playbackFinished.Remove(f);
}

// Keyframes made by hand: x runs from 0 to `end` seconds.
void giveMoveKeyframes(SpawnableAsset* a, float end, float x0) {
  auto& frames = a->m_objects[0]->m_sequenceObject->frames;
  frames->Clear();
  // Eleven keyframes, a tenth of the length apart, with x rising by 0.1 each: with an end of 1.0
  // and x0 of 2, the one at 0.5 s holds x = 2.5.
  for (int i = 0; i <= 10; ++i) {
    auto k = std::make_shared<TransformKeyframe>();
    k->time = end * i / 10.0f;
    k->vector = std::make_shared<SerializableVector3>(x0 + i * 0.1f, 0.0f, 10.0f);
    frames->Add(k);
  }
}

TEST_F(Recorder, PlaybackEndsWithTheFirstAssetsFirstChannel) {
  SpawnableAsset* first = stage.Spawn(2, {0, 0, 10});
  SpawnableAsset* second = stage.Spawn(2, {0, 1, 10});
  stage.recorder->PopulateAssetList();
  // The end of playback depends on which asset is first in the list, so the order is checked
  // before anything is built on it.
  ASSERT_EQ(stage.recorder->Assets().front(), first);
  giveMoveKeyframes(first, 0.2f, 0);
  giveMoveKeyframes(second, 1.0f, 2);
  int finished = 0;
  auto f = RecordSequence::e_playbackFinished.Add([&] { ++finished; });
  stage.recorder->PlaybackSequence();
  for (int i = 0; i < 200 && !finished; ++i) step(0.02);
  RecordSequence::e_playbackFinished.Remove(f);
  ASSERT_EQ(finished, 1);
  // The clock stops at the first step at or past 0.2 s; the other asset is caught midway.
  EXPECT_GE(stage.recorder->currentPlaybackTime, 0.2f);
  EXPECT_LT(stage.recorder->currentPlaybackTime, 0.2f + 0.021f);
  // The second asset's keyframes hold 2.2 at 0.2 s and 2.3 at 0.3 s, so it must still be short of
  // its halfway point.
  EXPECT_LT(second->transform().position().x, 2.0f + 0.5f);
}

TEST_F(Recorder, SavingTheSecondSceneRewritesOnlyIt) {
  stage.recorder->CreateNewStory();
  const std::string path = *stage.recorder->currentStoryFilepath;
  auto scene0 = stage.recorder->currentSequence;
  scene0->backgroundId = 5;
  stage.Spawn(0, {-2, 0, 10});
  stage.recorder->Record();
  step();
  step();
  stage.recorder->StopRecord();
  // Lets the playback that follows the recording run out before the story is changed.
  for (int i = 0; i < 100 && stage.recorder->playing; ++i) step();

  auto scene1 = stage.recorder->AddNewStorySequence();
  ASSERT_EQ(scene1->sequenceIndex, 1);
  // Adding a scene does not switch to it; that takes the load below.
  EXPECT_EQ(stage.recorder->currentSequence, scene0);
  stage.recorder->LoadSequence(scene1, false);
  scene1->backgroundId = 7;
  step();  // the cleared generation goes at the end of the frame
  stage.Spawn(2, {1, 0, 10});
  stage.recorder->Record();
  step();
  stage.recorder->StopRecord();

  // A separate manager reads the story back from disk, so the checks see what was written and not
  // the recorder's objects in memory.
  StoryDataManager dm;
  auto story = dm.LoadStory(path);
  auto meta = dm.LoadStoryMetadataForStorypath(path);
  ASSERT_TRUE(story && meta);
  ASSERT_EQ(story->objects->Count(), 2);
  const auto& s0 = (*story->objects)[0];
  const auto& s1 = (*story->objects)[1];
  ASSERT_EQ(s0->objects->Count(), 1);
  EXPECT_EQ((*s0->objects)[0]->prefabID, 0);
  // Time 0, the starting frame and two steps make four keyframes. The second scene was recorded
  // for one step and has three, so a mix-up of the two would show.
  EXPECT_EQ((*(*s0->objects)[0]->objects)[0]->frames->Count(), 4);
  ASSERT_EQ(s1->objects->Count(), 1);
  EXPECT_EQ((*s1->objects)[0]->prefabID, 2);
  EXPECT_EQ((*(*s1->objects)[0]->objects)[0]->frames->Count(), 3);
  // The preview keeps the first scene's background, although the scene saved last has 7.
  EXPECT_EQ(meta->previewBackgroundId, 5);
}

TEST_F(Recorder, NothingMovesOrIsSelectedDuringPlayback) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  stage.recorder->CreateNewStory();
  stage.recorder->Record();
  step();
  step();
  stage.recorder->StopRecord();
  ASSERT_TRUE(stage.recorder->playing);
  // The fox stood still while it was recorded, so playback shows one fixed position and a change
  // could only come from the finger.
  const Vec3 shown = fox->transform().position();
  engine::Vec2 finger = screenOf(fox);
  down(0, finger);
  for (int i = 0; i < 10; ++i) {
    step();
    finger.x += 40;
    // A move queued here takes effect in the next round's step, where the checks then look for it.
    move(0, finger);
    EXPECT_EQ(fox->transform().position(), shown);
    EXPECT_FALSE(stage.handler->m_currentSelection);
    EXPECT_FALSE(stage.pointer->m_moveable);
  }
}

TEST_F(Recorder, PauseHoldsTheClockAndResumeContinuesAfterTheWait) {
  SpawnableAsset* ball = stage.Spawn(2, {0, 0, 10});
  stage.recorder->PopulateAssetList();
  giveMoveKeyframes(ball, 1.0f, 0);
  int started = 0;
  auto s = RecordSequence::e_playbackStarted.Add([&] { ++started; });
  stage.recorder->PlaybackSequence();
  // Forty steps of 0.02 make 0.8 s.
  for (int i = 0; i < 40; ++i) step(0.02);  // 0.5 s wait, then 0.3 s of playback
  const float t = stage.recorder->currentPlaybackTime;
  EXPECT_NEAR(t, 0.3f, 0.03f);
  stage.recorder->PauseSequence();
  EXPECT_FALSE(stage.recorder->playing);
  for (int i = 0; i < 10; ++i) step(0.02);
  EXPECT_FLOAT_EQ(stage.recorder->currentPlaybackTime, t);
  const float x = ball->transform().position().x;
  stage.recorder->ResumeSequence();
  EXPECT_TRUE(stage.recorder->playing);
  // Resuming fires the started event again, so listeners hear it once for the start and once for
  // the resume.
  EXPECT_EQ(started, 2);
  // 24 steps make 0.48 s, just short of the half second wait. The five steps further down bring it
  // to 0.58 s, when the clock must be running again.
  for (int i = 0; i < 24; ++i) step(0.02);  // the wait again: nothing moves
  EXPECT_FLOAT_EQ(stage.recorder->currentPlaybackTime, t);
  EXPECT_FLOAT_EQ(ball->transform().position().x, x);
  for (int i = 0; i < 5; ++i) step(0.02);
  EXPECT_GT(stage.recorder->currentPlaybackTime, t);
  RecordSequence::e_playbackStarted.Remove(s);
}

TEST_F(Recorder, LateFrameAppliesEveryDueSampleInOrder) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  fox->PrepareToRecord();
  for (int i = 1; i <= 3; ++i) {
    // Emotes 0, 1 and 2 are sampled at 0.1, 0.2 and 0.3 s, so the order of the ids gives the order
    // of the samples.
    fox->m_emote->ShowEmote(i - 1);
    fox->RecordFrame(0.1f * i);
  }
  fox->Save();
  std::vector<int32_t> shown;
  // Stands in for the asset's face and logs each emote it is told to show, where a real display
  // would only reveal the last.
  struct Spy : EmoteDisplay {
    std::vector<int32_t>* log;
    int32_t CurrentEmote() const override { return 0; }
    void ShowEmote(int32_t id) override { log->push_back(id); }
    void SpawnUI() override {}
  };
  auto* spy = fox->object().AddComponent<Spy>();
  // The log pointer has no initial value, so it must be set before the asset can call the spy.
  spy->log = &shown;
  fox->m_emote = spy;
  fox->PrepareToPlay();
  // Drops whatever preparing may have shown, so that the log holds the calls of the one late frame
  // alone.
  shown.clear();
  fox->PlayFrame(5.0f);
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2}));
  // The index stands one past the last of the three samples: all are used up.
  EXPECT_EQ(fox->m_frameIndex, 3);
}

TEST_F(Recorder, CheckForExistingStoryLooksAtTheFirstSceneWithAssets) {
  stage.recorder->CreateNewStory();
  EXPECT_FALSE(stage.recorder->CheckForExistingStory());
  stage.Spawn(2, {0, 0, 10});
  // Preparing and saving by hand, with no frame recorded, leaves just the keyframe at time 0.
  stage.recorder->PopulateAssetList();
  stage.recorder->PrepareAssetsForRecording();
  stage.recorder->PrepareSequenceForSave(stage.recorder->currentSequence);
  EXPECT_FALSE(stage.recorder->CheckForExistingStory());  // one keyframe only
  stage.recorder->Record();
  step();
  stage.recorder->StopRecord();
  EXPECT_TRUE(stage.recorder->CheckForExistingStory());
}

TEST_F(Recorder, AddNewSceneAndNamingWithoutPath) {
  stage.recorder->CreateNewStory();
  stage.recorder->AddNewStorySequence();
  stage.recorder->AddNewStorySequence();
  auto current = stage.recorder->currentSequence;
  // The new story starts with scene 0 and the two calls above added 1 and 2, so this one gets 3.
  EXPECT_EQ(stage.recorder->AddNewStorySequence()->sequenceIndex, 3);
  EXPECT_EQ(stage.recorder->currentSequence, current);

  stage.recorder->currentStoryFilepath.reset();
  stage.recorder->SaveStoryName("Nope");
  // Without a file path the name is not even set in memory; the call leaves the metadata as it
  // was.
  EXPECT_FALSE(stage.recorder->currentStoryMetadata->name);
}

}  // namespace
