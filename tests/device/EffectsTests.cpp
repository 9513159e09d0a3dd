// Intro/outro player, camera shake, stage boundary and the whole-story order.
#include <gtest/gtest.h>

#include "app/ExportSession.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/ui/Widgets.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "scene/CameraShake.h"
#include "scene/ImageSequencePlayer.h"
#include "scene/MoveBoundary.h"
#include "tests/support/EngineReset.h"
#include "tests/support/LogCapture.h"
#include "tests/video/MediaProbe.h"

namespace {

// Drives the scene effects and story playback by hand and checks the state they leave behind. The
// fixture resets the engine, clock scale and data directory around each test, because these are
// shared by the whole process. The smaller tests build bare objects and step them where time
// matters; the last one records scenes through an export session and steps that instead. Events
// reach the tests through callbacks that write to local variables, so a result can be read as soon
// as the step or call that raised it returns.
ImageSequencePtr Frames(int n) {
  auto seq = std::make_shared<ImageSequenceObject>();
  engine::Image img;
  img.width = img.height = 4;
  img.rgba.assign(64, 255);
  for (int i = 0; i < n; ++i) {
    auto s = engine::Sprite::Create(engine::Texture::FromImage(img));
    // Names run backwards: five pictures are f105 down to f101, so a sort has something to change.
    // Starting above 100 keeps three digits up to n = 899, where text order still equals number
    // order.
    s->name = "f" + std::to_string(100 + (n - i));
    seq->m_sprites.push_back(s);
  }
  return seq;
}

class EffectsTest : public ::testing::Test {
 protected:
  sstest::QuietLog quiet;
  media_test::TempDir data;
  void SetUp() override {
    sstest::ResetEngine();
    engine::Time::setTimeScale(1);
    engine::Paths::SetDataDir(data.path);
    engine::Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    // The clock scale outlives a test, and one that ends early can leave it at 0.
    engine::Time::setTimeScale(1);
    sstest::ResetEngine();
    // Drops the override before the fixture's own directory object is destroyed.
    engine::Paths::SetDataDir({});
  }
  static void Step(int n = 1, double dt = 1.0 / 30) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(dt);
  }
};

}  // namespace

TEST_F(EffectsTest, SixtyPicturesLastTwoSecondsEvenWithTheClockStopped) {
  auto* o = engine::Engine::Get().CreateObject("player");
  o->AddComponent<engine::AudioSource>();
  auto* p = o->AddComponent<ImageSequencePlayer>();
  int completed = 0;
  auto id = ImageSequencePlayer::e_seqComplete.Add([&] { ++completed; });
  p->SetCurrent(Frames(60));
  p->Play(true, 0);
  // The call toggles: here it sets the scale to 0, and the same call after the sequence brings it
  // back to 1.
  p->PausePlayer();  // game clock stopped
  EXPECT_EQ(engine::Time::timeScale(), 0);
  double t0 = engine::Time::realtimeSinceStartup();
  int frames = 0;
  // The cap turns a sequence that never completes into a failed check instead of an endless loop.
  while (completed == 0 && frames < 200) {
    Step();
    ++frames;
  }
  // The event is static and its handler refers to a local, so it must go before the test returns.
  ImageSequencePlayer::e_seqComplete.Remove(id);
  EXPECT_EQ(completed, 1);
  // 60 pictures at 30 a second take 2.0 s; the tolerance is two and a half steps, about 0.083 s.
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - t0, 2.0, 2.5 / 30);
  EXPECT_EQ(p->shownFrame(), 59);
  // Completion lets go of the sequence while the last index, 59, stays readable, so the sort check
  // below sets a new one.
  EXPECT_FALSE(p->m_current);
  p->PausePlayer();
  EXPECT_EQ(engine::Time::timeScale(), 1);
  // Sort orders the pictures by name.
  p->SetCurrent(Frames(5));
  p->Sort();
  EXPECT_EQ(p->m_current->m_sprites.front()->name, "f101");
}

TEST_F(EffectsTest, HeldFirstPictureAndStop) {
  auto* o = engine::Engine::Get().CreateObject("player");
  o->AddComponent<engine::AudioSource>();
  auto* p = o->AddComponent<ImageSequencePlayer>();
  auto* stop = engine::Engine::Get().CreateObject("stop");
  auto* stopButton = stop->AddComponent<engine::ui::Button>();
  p->m_stopButton = stop;
  p->Initialise(true);
  EXPECT_TRUE(stop->activeSelf());
  p->SetCurrent(Frames(30));
  bool stopped = false;
  p->onStopped = [&] { stopped = true; };
  p->Play(true, 0.5f);
  // 14 steps are 0.467 s, one step short of the hold; four more make 0.6 s, three steps past it.
  Step(14);
  EXPECT_EQ(p->shownFrame(), 0);  // held for 0.5 s
  Step(4);
  EXPECT_GT(p->shownFrame(), 0);
  stopButton->Press();  // the stop button is wired on the first Play
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_FALSE(stop->activeSelf());
  // No step runs after the press, so stopping has to end the routine within the call itself.
  EXPECT_FALSE(p->m_routine.running());
}

TEST_F(EffectsTest, ShakeStepsThenResetsTheCamera) {
  auto* cam = engine::Engine::Get().CreateObject("Main Camera");
  cam->AddComponent<engine::Camera>();
  auto* shake = cam->AddComponent<CameraShake>();
  shake->m_def_dur = 5;  // keeps a duration of 3
  shake->m_def_str = 2;
  shake->DoCameraShake(1, 3);
  EXPECT_TRUE(shake->m_shaking);
  Step(10);
  EXPECT_FALSE(shake->m_shaking);
  EXPECT_EQ(shake->steps(), 3);
  auto q = cam->transform().localRotation();
  // w is the cosine of half the turn angle, so 1 means no rotation is left.
  EXPECT_NEAR(q.w, 1, 1e-6);
  shake->SetGreyScale(true);
  EXPECT_TRUE(cam->GetComponent<engine::Camera>()->greyscale);
  shake->SetGreyScale(false);
  EXPECT_FALSE(shake->greyScale());
}

TEST_F(EffectsTest, BoundaryFollowsTheBars) {
  auto* cam = engine::Engine::Get().CreateObject("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -10});
  cam->AddComponent<engine::Camera>();
  auto* b = engine::Engine::Get().CreateObject("bounds")->AddComponent<MoveBoundary>();
  // Copied now because the corners change in place. Corner 1 lies above corner 0, and corner 3 to
  // its right.
  const float top200 = b->corners[1].y;
  EXPECT_LT(b->corners[0].y, top200);
  EXPECT_LT(b->corners[0].x, b->corners[3].x);
  b->setTopBarActive(false);
  EXPECT_GT(b->corners[1].y, top200);  // the bar shrank to 40: more stage
  // Insets are signed: the top edge moves down by a negative offset, the bottom edge up by a
  // positive one. No step runs in between, so the setters must update the layout at once.
  EXPECT_FLOAT_EQ(b->offsetMaxY(), -40);
  b->setBottomBarActive(false);
  EXPECT_FLOAT_EQ(b->offsetMinY(), 40);
  engine::Vec3 bl, tr;
  ASSERT_TRUE(b->WorldCorners(bl, tr));
  EXPECT_FLOAT_EQ(bl.y, b->corners[0].y);
  EXPECT_FLOAT_EQ(tr.x, b->corners[2].x);
}

// A three-scene story without filming: intro, scene 0, transition, scene 1, transition,
// scene 2, outro, then the story list (no download popup).
TEST_F(EffectsTest, WholeStoryRunsInOrderAndEndsInTheStoryList) {
  media_test::TempDir movies;
  app::ExportOptions o;
  o.dataDir = data.path;
  o.moviesDir = movies.path;
  if (const char* a = std::getenv("SS_ASSETS_DIR")) o.assetsDir = a;
  o.music = false;
  app::ExportSession s(o);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.RecordDemoScene(i, 0.4, ""));
  auto* full = s.player();
  std::vector<std::string> log;
  full->screens.doRandomTransition = [&] { log.push_back("transition"); };
  full->screens.goToMyStories = [&] { log.push_back("stories"); };
  full->screens.completeStory = [&] { log.push_back("name"); };
  auto* popup = engine::Engine::Get().CreateObject("downloaded");
  popup->SetActive(false);
  full->m_downloadFinishedPopup = popup;
  full->PlayBackEntireStory(false, false, RecordFullStory::PostRecordDestination::stories);
  EXPECT_FALSE(full->playing);  // only filming blocks a second call
  RecordFullStory::Stage last = RecordFullStory::Stage::Idle;
  // -2 is no scene's index, so the first pass logs the opening stage.
  int lastScene = -2;
  for (int i = 0; i < 900 && full->busy(); ++i) {
    // Neighbouring scenes share one stage value, so only the index tells scene 0 from scene 1.
    // Transitions are logged by their callback during the step, which places them between two
    // scene entries. The loop tests busy() first, so the finished stage is not logged as "other".
    if (full->stage() != last || full->sceneIndex() != lastScene) {
      last = full->stage();
      lastScene = full->sceneIndex();
      log.push_back(last == RecordFullStory::Stage::Intro   ? "intro"
                    : last == RecordFullStory::Stage::Scene ? "scene " + std::to_string(lastScene)
                    : last == RecordFullStory::Stage::Outro ? "outro"
                                                            : "other");
    }
    s.Step();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"intro", "scene 0", "transition", "scene 1", "transition", "scene 2",
                                           "outro", "stories"}));
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(full->stage(), RecordFullStory::Stage::Done);

  // Filmed, a second call while it runs does nothing.
  full->PlayBackEntireStory(true, true, RecordFullStory::PostRecordDestination::name);
  EXPECT_TRUE(full->playing);
  // Kept for comparison: an unchanged state after the second call shows that the running routine
  // was not replaced.
  auto routine = full->fullPlaybackRoutine.state();
  full->PlayBackEntireStory(true, true, RecordFullStory::PostRecordDestination::name);
  EXPECT_EQ(full->fullPlaybackRoutine.state(), routine);
  for (int i = 0; i < 900 && full->busy(); ++i) s.Step();
  // The log still holds the first run, which ended in "stories", so this entry proves the second
  // run finished and took the other destination.
  EXPECT_EQ(log.back(), "name");
}
