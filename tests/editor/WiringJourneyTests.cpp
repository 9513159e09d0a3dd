// The main scene from a first start, through the input queue, judged by what a child would
// hear (the mixer's output) and see (rendered frames): clicks and their lock, the sound
// switch, the microphone question, the only scene kept, and the whole-story viewer.
#include <algorithm>
#include <cmath>

#include "app/ExportSession.h"
#include "app/MainScene.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "engine/core/Time.h"
#include "engine/video/VideoPlayer.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_StorySelect.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordFullStory.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/ImageSequencePlayer.h"
#include "startup/StartupWiring.h"
#include "story/StoryDataManager.h"
#include "tests/editor/MainSceneJourney.h"

namespace editortest {
namespace {

class WiringJourney : public MainSceneJourney {
 protected:
  void SetUp() override {
    MainSceneJourney::SetUp();
    Mixer::Get().Reset();
    Microphone::Reset();
    Audio::Init(Audio::Output::Null);
  }
  void TearDown() override {
    Microphone::Reset();
    MainSceneJourney::TearDown();
  }
  void Load() {
    InstallStartupHooks();  // as the app does before its first scene
    LoadMainScene(kW, kH);
  }
  // The loudest sample the mixer put out in the last `frames` frames (at 30 a second).
  static float Peak(int frames = 15) {
    const size_t want = static_cast<size_t>(frames) * Mixer::kSampleRate / 30;
    std::vector<float> out(want * Mixer::kChannels);
    const size_t n = Mixer::Get().ReadRecent(out.data(), want);
    float peak = 0;
    for (size_t i = 0; i < n * Mixer::kChannels; ++i) peak = std::max(peak, std::fabs(out[i]));
    return peak;
  }
  // The window as the child sees it now.
  static Image Frame() {
    RenderPipeline::Install(MakeSoftwareRenderer(kW, kH));
    Frames(1);
    Image img = RenderPipeline::renderer()->ReadPixels(RectI{0, 0, kW, kH});
    RenderPipeline::Uninstall();
    return img;
  }
  // The stage's part of a frame: above the row of the viewer's buttons, whose press fades
  // run on real time.
  static std::vector<uint8_t> Stage(const Image& img) {
    const size_t rows = static_cast<size_t>(img.height) * 3 / 4;
    return {img.rgba.begin(), img.rgba.begin() + static_cast<std::ptrdiff_t>(rows * img.width * 4)};
  }
  void PickBackground() {
    SceneObject* holder = gs->m_bgHandler->m_holder.get();
    ASSERT_TRUE(holder && holder->transform().childCount() > 0);
    Click(&holder->transform().GetChild(0)->object(), 10);
    Click(ButtonIn(&gs->m_bgHandler->object(), "Accept"), 45);
  }

  static constexpr int kW = 640, kH = 360;
};

TEST_F(WiringJourney, FirstStartClicksSoundMicrophoneAndTheOnlyScene) {
  Microphone::SetStandInPresent(false);  // a machine without a microphone
  // The first story's lessons hold Next; they have a journey of their own.
  for (const char* step : {"intTutAddChar", "intTutSelectEmote", "intTutDragChar", "intTutMoreItems", "intTutRecord"})
    Prefs::SetInt(step, 1);
  Prefs::SetString("tutorial_completed", "done");
  Load();
  UI_Audio* audio = UI_Audio::instance();
  ASSERT_TRUE(Until([&] { return audio->GetAudio() == 1; }, 120)) << "every start ends with sound on";

  Click(ButtonIn(Screen("HomeScreen"), "NewStory"), 60);
  ASSERT_EQ(gs->m_phase, currentPhase::backgrounds);
  PickBackground();
  ASSERT_EQ(gs->m_phase, currentPhase::objects);

  // A click is heard once: a second click within the lock does nothing, one after it acts.
  // (The music is held back meanwhile so that the clicks are heard alone.)
  ui::Button* filter = gs->m_bottomBarHandler->m_filterButton.get();
  int clicks = 0;
  filter->onClick.Add([&] { ++clicks; });
  audio->m_music->setMute(true);
  Frames(5);
  Click(filter, 0);  // pressed and let go, one frame each
  EXPECT_EQ(clicks, 1);
  EXPECT_GT(Peak(2), 0.01f) << "the click is heard";
  Click(filter, 0);  // 66 ms later: the first click (60 ms) is over, the lock is not
  EXPECT_EQ(clicks, 1) << "locked";
  EXPECT_EQ(Peak(1), 0.0f) << "a locked button is silent";
  Frames(10);
  Click(filter, 0);
  EXPECT_EQ(clicks, 2);
  EXPECT_GT(Peak(2), 0.01f);
  Frames(10);
  audio->m_music->setMute(false);

  // The background's music; sound off silences the mixer, sound on brings it back.
  Frames(30);
  const float music = Peak();
  ASSERT_GT(music, 0.01f);
  const float musicVolume = audio->m_music->volume();
  audio->ToggleAudio();
  Frames(20);
  EXPECT_EQ(Peak(), 0.0f);
  audio->ToggleAudio();
  Frames(20);
  EXPECT_GT(Peak(), music * 0.5f);
  EXPECT_EQ(audio->m_music->volume(), musicVolume);

  // Something on the stage, on to the record step; Space starts, but there is no microphone.
  Frames(30);
  auto placeable = gs->m_bottomBarHandler->Buttons();
  ASSERT_GE(placeable.size(), 2u);
  Click(placeable[1], 40);
  Click(gs->m_bottomBarHandler->m_completeButton.get(), 45);
  ASSERT_EQ(gs->m_phase, currentPhase::recordPanel);
  Key("Space", 30);
  SceneObject* mic = gs->audioPermissionErrorPopup.get();
  ASSERT_TRUE(Showing(mic)) << "the child is told why there is no voice";
  auto* rs = RecordSequence::instance();
  Frames(60);
  EXPECT_FALSE(rs->recording) << "the countdown waits for an answer";
  // Back leads to the record step; asked again, recording without voice starts the countdown.
  Click(ButtonIn(mic, "Close"), 30);
  EXPECT_FALSE(Showing(mic));
  ASSERT_EQ(gs->m_phase, currentPhase::recordPanel);
  Key("Space", 30);
  ASSERT_TRUE(Showing(mic));
  Click(ButtonIn(mic, "RecordNoVoice"), 1);
  ASSERT_TRUE(Until([&] { return rs->recording; }, 300));
  Frames(45);
  Click(gs->m_topBarHandler->m_recordButton.get(), 1);
  EXPECT_FALSE(rs->recording);
  // The replay shows the stage alone, with its play sign.
  Frames(20);
  EXPECT_FALSE(Showing(gs->m_bottomBarHandler.get()) && gs->m_bottomBarHandler->m_bar->alpha > 0);
  EXPECT_TRUE(Showing(rs->m_playIcon.get()));
  ASSERT_TRUE(Until([&] { return gs->m_phase == currentPhase::confirm; }, 300));
  Frames(20);
  Click(ButtonIn(&gs->m_confirmPopup->object(), "Continue"), 60);
  UI_GSTopBar* top = gs->m_topBarHandler.get();
  ASSERT_TRUE(Until([&] { return !top->Buttons().empty() && rs->currentSequence->hasBeenRecorded; }, 120));
  Frames(30);
  if (top->m_addNewScenePopup && Showing(top->m_addNewScenePopup.get())) {
    Click(ButtonIn(&top->m_addNewScenePopup->object(), "Cancel"), 30);
  }
  if (auto* fp = gs->finishPopup(); fp && fp->m_screen() && Showing(fp->m_screen())) fp->m_screen()->ForceClose();
  Frames(10);

  // Deleting the only scene through its menu starts the story over from its background.
  UI_SequenceSelectionButton* scene = top->Buttons().front();
  Click(scene->btn.get(), 30);
  ASSERT_TRUE(scene->m_rollout && Showing(scene->m_rollout.get()));
  Click(scene->m_rollout->m_delete.get(), 30);
  UI_SwitchableScreen* sure = top->m_storyActionsScreen->m_areYouSurePopup.get();
  ASSERT_TRUE(Showing(sure));
  Click(ButtonIn(&sure->object(), "Confirm"), 45);
  EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
  ASSERT_TRUE(rs->currentStoryFilepath);
  StoryDataManager dm;
  auto onDisk = dm.LoadStory(*rs->currentStoryFilepath);
  ASSERT_TRUE(onDisk && onDisk->objects);
  EXPECT_EQ(onDisk->objects->Count(), 1);
  EXPECT_EQ(rs->currentStory->objects->Count(), 1);
}

TEST_F(WiringJourney, WholeStoryViewerPausesResumesAndStops) {
  // A finished one-scene story with a voice, made by the app's own stage.
  {
    app::ExportOptions o;
    o.dataDir = Paths::DataDir();
    o.moviesDir = dir;
    o.introFrames = 8;
    app::ExportSession session(o);
    const auto voice = dir / "voice.wav";  // outside the data directory
    ASSERT_TRUE(app::WriteDemoVoice(voice, 3.0));
    ASSERT_TRUE(session.RecordDemoScene(0, 3.0, voice));
    RecordSequence* rs = session.stage().recorder;
    rs->currentStoryMetadata->completed = true;
    rs->currentStoryMetadata->name = MakeText("Fox");
    rs->SaveStory();
  }
  sstest::ResetEngine();
  Mixer::Get().Reset();
  Audio::Init(Audio::Output::Null);
  Load();
  SceneObject* stories = Screen("MyStoriesScreen");
  Click(ButtonIn(Screen("HomeScreen"), "MyStories"));
  ASSERT_EQ(Shown(), stories);
  auto* popup = Engine::Get().FindObjectOfType<UI_LoadStoryPopup>(true);
  Click(Engine::Get().FindObjectOfType<UI_StorySelectButton>());
  ASSERT_TRUE(Showing(popup));
  Click(popup->m_play.get(), 1);
  auto* full = RecordFullStory::instance();
  ASSERT_TRUE(full->busy());
  auto* rs = RecordSequence::instance();
  auto* voice = Engine::Get().FindObjectOfType<SequenceAudio>();
  ASSERT_TRUE(
      Until([&] { return full->stage() == RecordFullStory::Stage::Scene && rs->currentPlaybackTime > 0.5f; }, 900));
  ImageSequencePlayer* player = gs->m_videoPlayer.get();
  auto* pause = player->m_pauseButton->GetComponent<ui::Button>();
  auto* stop = player->m_stopButton->GetComponent<ui::Button>();
  ASSERT_TRUE(Showing(pause) && Showing(stop)) << "Pause and Stop stay while the scene plays";
  EXPECT_FALSE(Showing(gs->m_topBarHandler->m_recordButton.get())) << "no recording's Stop over a story watched";
  ASSERT_TRUE(voice->audioSource->isPlaying());

  // Pause: the picture and the voice hold still.
  Click(pause, 2);
  const float at = rs->currentPlaybackTime;
  const Image held = Frame();
  Frames(20);
  EXPECT_EQ(rs->currentPlaybackTime, at);
  EXPECT_TRUE(voice->audioSource->voice().isPaused());
  EXPECT_EQ(Stage(Frame()), Stage(held)) << "the picture moved while paused";
  // Play: both go on.
  Click(pause, 20);
  EXPECT_GT(rs->currentPlaybackTime, at);
  EXPECT_TRUE(voice->audioSource->isPlaying());
  EXPECT_NE(Stage(Frame()), Stage(held));

  // Stop ends the whole story: back in My Stories, nothing of it still sounding.
  Click(stop, 30);
  EXPECT_FALSE(full->busy());
  EXPECT_EQ(Shown(), stories);
  EXPECT_FALSE(rs->playing);
  EXPECT_FALSE(voice->audioSource->isPlaying());
  EXPECT_FALSE(player->m_audio->isPlaying());
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  Frames(240);
  EXPECT_EQ(Shown(), stories) << "the story does not come back behind the list";
  EXPECT_FALSE(rs->playing);
}

}  // namespace
}  // namespace editortest
