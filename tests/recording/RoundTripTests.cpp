// Record two characters and a prop, save, reload the story from disk into a fresh scene
// and play it back: every frame must match the live playback of the same recording.
#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Microphone.h"
#include "engine/input/ScriptInput.h"
#include "recording/voice/SequenceAudio.h"
#include "story/StoryDataManager.h"

#include "tests/recording/StageTest.h"
#include "tests/support/cast/TestAssets.h"

namespace {

using engine::Vec2;
using engine::Vec3;

struct Pose {
  Vec3 position, euler, scale;
  int32_t emote;
  bool operator==(const Pose&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pose& p) {
  return os << "pos(" << p.position.x << "," << p.position.y << "," << p.position.z << ") rot(" << p.euler.z
            << ") scale(" << p.scale.x << ") emote " << p.emote;
}

std::vector<std::vector<Pose>> capturePlayback(RecordSequence* rec) {
  std::vector<std::vector<Pose>> frames;
  for (int i = 0; i < 1000 && rec->playing; ++i) {
    engine::Engine::Get().Step(0.02);
    std::vector<Pose> f;
    for (SpawnableAsset* a : rec->Assets()) {
      const auto* face = a->m_emote.get();
      f.push_back({a->transform().position(), a->transform().eulerAngles(), a->transform().localScale(),
                   face ? face->CurrentEmote() : -1});
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

TestEmoteDisplay* faceOf(SpawnableAsset* a) { return dynamic_cast<TestEmoteDisplay*>(a->m_emote.get()); }

using RoundTrip = StageTest;

TEST_F(RoundTrip, ReloadedStoryPlaysBackExactlyAsRecorded) {
  SpawnableAsset* fox = stage.Spawn(0, {-3, 0, 10});
  SpawnableAsset* owl = stage.Spawn(1, {3, 0.5f, 10});
  SpawnableAsset* ball = stage.Spawn(2, {0, -2, 10});
  stage.recorder->CreateNewStory();
  const std::string path = *stage.recorder->currentStoryFilepath;
  step();
  stage.recorder->Record();

  // Drag the fox to the right.
  Vec2 f = screenOf(fox);
  down(0, f);
  for (int i = 0; i < 10; ++i) {
    step();
    f += Vec2{25, 4};
    move(0, f);
  }
  up(0, f);
  step();
  step();
  faceOf(fox)->ShowEmote(2);  // the child picks a face in the chooser
  // Pinch and twist the fox.
  const Vec2 o = screenOf(fox);
  down(0, o);
  down(1, o + Vec2{90, 0});
  step();
  for (int i = 1; i <= 6; ++i) {
    move(1, o + Vec2{90.0f + 8 * i, -6.0f * i});
    step();
  }
  up(0, o);
  up(1, o + Vec2{138, -36});
  step();
  faceOf(owl)->ShowEmote(1);
  // Pinch the owl.
  const Vec2 w = screenOf(owl);
  down(0, w);
  down(1, w + Vec2{0, 100});
  step();
  move(1, w + Vec2{0, 140});
  step();
  up(0, w);
  up(1, w + Vec2{0, 140});
  step();
  // Drag the ball up.
  Vec2 b = screenOf(ball);
  down(0, b);
  for (int i = 0; i < 8; ++i) {
    step();
    b += Vec2{-5, 20};
    move(0, b);
  }
  up(0, b);
  step();
  step();
  stage.recorder->StopRecord();
  ASSERT_TRUE(stage.recorder->playing);
  const auto live = capturePlayback(stage.recorder);
  ASSERT_FALSE(stage.recorder->playing);
  ASSERT_GT(live.size(), 30u);
  // The recording did something to each asset.
  EXPECT_NE(live.back()[0].position, live.front()[0].position);
  EXPECT_NE(live.back()[0].scale, live.front()[0].scale);
  EXPECT_NE(live.back()[0].euler, live.front()[0].euler);
  EXPECT_NE(live.back()[1].scale, live.front()[1].scale);
  EXPECT_NE(live.back()[2].position, live.front()[2].position);
  EXPECT_EQ(live.back()[0].emote, 2);
  EXPECT_EQ(live.back()[1].emote, 1);

  LoadStage();  // a fresh scene, the story only on disk
  ASSERT_TRUE(stage.recorder->Assets().empty());
  stage.recorder->BeginStoryLoad(path, false);
  ASSERT_EQ(stage.recorder->Assets().size(), 3u);
  stage.recorder->PlaybackSequence();
  const auto reloaded = capturePlayback(stage.recorder);

  ASSERT_EQ(reloaded.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(reloaded[i].size(), 3u);
    for (size_t a = 0; a < 3; ++a) EXPECT_EQ(reloaded[i][a], live[i][a]) << "frame " << i << " asset " << a;
  }
}

TEST_F(RoundTrip, SceneLoadedAndSavedWithoutRecordingKeepsItsSamples) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  stage.recorder->CreateNewStory();
  const std::string path = *stage.recorder->currentStoryFilepath;
  stage.recorder->Record();
  step();
  faceOf(fox)->ShowEmote(1);
  step();
  stage.recorder->StopRecord();

  LoadStage();
  stage.recorder->BeginStoryLoad(path, false);
  SpawnableAsset* again = stage.recorder->Assets().at(0);
  EXPECT_EQ(faceOf(again)->CurrentEmote(), 1);  // the saved emote is shown at load
  stage.recorder->SaveStory();

  LoadStage();
  stage.recorder->BeginStoryLoad(path, false);
  SpawnableAsset* third = stage.recorder->Assets().at(0);
  ASSERT_EQ(third->data->incidentals->Count(), 3);
  EXPECT_EQ((*third->data->incidentals)[2]->emoteId, 1);
  EXPECT_EQ(third->data->audios->Count(), 3);
  EXPECT_EQ(third->m_objects[0]->keyframeCount(), 4);
}

TEST_F(RoundTrip, DamagedRecordsLoadWhatTheyCan) {
  stage.Spawn(0, {-2, 0, 10});
  stage.Spawn(2, {2, 0, 10});
  stage.recorder->CreateNewStory();
  const std::string path = *stage.recorder->currentStoryFilepath;
  stage.recorder->Record();
  for (int i = 0; i < 5; ++i) step();
  stage.recorder->StopRecord();

  // The fox's record names an asset the catalogue lacks; the ball's first channel carries
  // an id no live channel has.
  StoryDataManager dm;
  auto story = dm.LoadStory(path);
  auto meta = dm.LoadStoryMetadataForStorypath(path);
  ASSERT_TRUE(story && meta);
  auto& holders = *(*story->objects)[0]->objects;
  ASSERT_EQ(holders.Count(), 2);
  holders[0]->prefabID = 999;
  (*holders[1]->objects)[0]->objectId = 7;
  ASSERT_TRUE(dm.SaveStoryForFilepath(story, meta, path));

  LoadStage();
  {
    sstest::QuietLog quiet;
    stage.recorder->BeginStoryLoad(path, false);
  }
  ASSERT_EQ(stage.recorder->Assets().size(), 1u);
  SpawnableAsset* ball = stage.recorder->Assets()[0];
  EXPECT_EQ(ball->m_id, 2);
  EXPECT_EQ(ball->m_objects[0]->keyframeCount(), 0);
  // A first channel without keyframes ends the scene's playback after the opening wait.
  stage.recorder->PlaybackSequence();
  int frames = 0;
  while (stage.recorder->playing && frames < 200) {
    step(0.02);
    ++frames;
  }
  EXPECT_LE(frames, 27);
  EXPECT_FALSE(stage.recorder->playing);
}

TEST_F(RoundTrip, VoiceTrackIsWrittenWithTheSceneAndReloadedWithIt) {
  engine::Microphone::Reset();
  LoadStage(true);
  engine::Audio::Init(engine::Audio::Output::Null);
  stage.Spawn(2, {0, 0, 10});
  stage.recorder->CreateNewStory();
  const std::string path = *stage.recorder->currentStoryFilepath;
  step();  // components start: the recorder finds its voice track
  ASSERT_TRUE(stage.recorder->audioHandler);
  stage.recorder->Record();
  for (int i = 0; i < 25; ++i) step(0.02);
  stage.recorder->StopRecord();
  const auto& name = stage.recorder->currentSequence->audioFilename;
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, std::filesystem::path(path).filename().string() + "_audio_0.wav");
  EXPECT_TRUE(std::filesystem::exists(dataDir_ / *name));

  LoadStage(true);
  engine::Audio::Init(engine::Audio::Output::Null);
  step();
  stage.recorder->BeginStoryLoad(path, false);
  auto* voice = stage.recorder->audioHandler.get();
  ASSERT_NE(voice, nullptr);
  ASSERT_TRUE(voice->audioSource && voice->audioSource->clip());
  EXPECT_NEAR(voice->audioSource->clip()->length(), 0.5f, 0.05f);
  engine::Audio::Shutdown();
  engine::Microphone::Reset();
}

// The same with a mouse and keys, through a script as --script plays one: a drag, the
// wheel, a right-drag and a Shift-drag turn, and a click that opens the face chooser.
TEST_F(RoundTrip, MouseMadeSceneReloadsAndPlaysBackExactly) {
  SpawnableAsset* fox = stage.Spawn(0, {-3, 0, 10});
  SpawnableAsset* owl = stage.Spawn(1, {3, 0.5f, 10});
  stage.recorder->CreateNewStory();
  const std::string path = *stage.recorder->currentStoryFilepath;
  step();
  stage.recorder->Record();

  std::string script;
  int f = 0;
  const auto at = [&](int frame, const std::string& line) {
    script += "frame " + std::to_string(frame) + " " + line + "\n";
  };
  const auto px = [](Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  // Plays what was written since the last run; positions on screen are read between runs.
  const auto play = [&] {
    engine::ScriptInputSource source(engine::ParseInputScript(script).events);
    engine::SetInputSource(&source);
    for (int i = 0; i < 200 && !source.finished(); ++i) step();
    step();
    step();
    engine::SetInputSource(nullptr);
    script.clear();
  };
  f = engine::Time::frameCount() + 1;
  Vec2 m = screenOf(fox);
  at(f, "mousemove " + px(m));
  at(f, "mousedown 0 " + px(m));
  for (int i = 0; i < 10; ++i) {
    m += Vec2{20, 3};
    at(++f, "mousemove " + px(m));
  }
  at(++f, "mouseup 0 " + px(m));
  play();

  f = engine::Time::frameCount() + 1;
  const Vec2 w = screenOf(owl);
  at(f, "mousemove " + px(w));
  at(++f, "wheel 0 2");
  at(++f, "wheel 0 1");
  // Turns about the fox's centre, counter-clockwise: the right button, then Shift + left.
  const Vec2 c = screenOf(fox);
  at(++f, "mousedown 1 " + px(c + Vec2{40, 0}));
  for (int i = 1; i <= 6; ++i) at(++f, "mousemove " + px(c + Vec2{40 * std::cos(0.1f * i), 40 * std::sin(0.1f * i)}));
  at(++f, "mouseup 1 " + px(c + Vec2{40 * std::cos(0.6f), 40 * std::sin(0.6f)}));
  at(++f, "keydown Left Shift");
  at(++f, "mousedown 0 " + px(c + Vec2{0, 40}));
  for (int i = 1; i <= 4; ++i) at(++f, "mousemove " + px(c + Vec2{-40 * std::sin(0.1f * i), 40 * std::cos(0.1f * i)}));
  at(++f, "mouseup 0 " + px(c + Vec2{-40 * std::sin(0.4f), 40 * std::cos(0.4f)}));
  at(++f, "keyup Left Shift");
  at(f += 2, "mousedown 0 " + px(w));
  at(++f, "mouseup 0 " + px(w));
  play();
  EXPECT_TRUE(faceOf(owl)->menuOpen);  // the click opened the chooser
  faceOf(owl)->ShowEmote(1);           // and the child picks a face
  step();
  stage.recorder->StopRecord();
  ASSERT_TRUE(stage.recorder->playing);
  const auto live = capturePlayback(stage.recorder);
  ASSERT_GT(live.size(), 30u);
  EXPECT_GT(live.back()[0].position.x, live.front()[0].position.x + 0.5f);
  EXPECT_NEAR(live.back()[1].scale.x, 1.3f, 1e-5f);
  const float turned = live.back()[0].euler.z > 180 ? live.back()[0].euler.z - 360 : live.back()[0].euler.z;
  EXPECT_NEAR(turned, (0.6f + 0.4f) * engine::kRad2Deg, 0.05f);
  EXPECT_EQ(live.back()[1].emote, 1);

  LoadStage();
  stage.recorder->BeginStoryLoad(path, false);
  ASSERT_EQ(stage.recorder->Assets().size(), 2u);
  stage.recorder->PlaybackSequence();
  const auto reloaded = capturePlayback(stage.recorder);
  ASSERT_EQ(reloaded.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t a = 0; a < 2; ++a) EXPECT_EQ(reloaded[i][a], live[i][a]) << "frame " << i << " asset " << a;
}

}  // namespace
