/*
 * Runs the recording, permission, storage and sharing code without a phone or a window. Pictures
 * travel from the software renderer through RecorderActivity into Record.mp4 in the data folder,
 * and SaveVideoToGallery then copies that file to the Movies folder, where the tests list and
 * probe it. The order is prepare, start, frames, stop, and a wait for the encoder or the saves
 * before files are inspected. Engine, recorder, paths, toasts and disk probe are process-wide, so
 * the fixture sets them anew before a test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>

#include "device/AndroidPlatformCheck.h"
#include "device/AndroidUtils.h"
#include "device/CaptureTools.h"
#include "device/DiskSpace.h"
#include "device/RecorderActivity.h"
#include "device/Sharing.h"
#include "device/Toast.h"
#include "device/VideoRecording.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "tests/support/EngineReset.h"
#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Touch.h"
#include "tests/video/MediaProbe.h"

using namespace media_test;
using device::PermissionAnswer;
using device::RecorderActivity;

namespace {

// A headless app with the bridge on its object, a software renderer at 1280 x 720 that
// draws a bar moving with the frame count, the null audio output, and temporary folders.
class DeviceTest : public ::testing::Test {
 protected:
  TempDir data, movies;
  AndroidUtils* bridge = nullptr;
  int overlay = -1;

  // The engine reset comes before the paths, screen and renderer are set, so the test's own values
  // are the ones in force. Recorder tuning, permission answers, toasts and the disk probe are put
  // back as well, because an earlier test may have changed them.
  void SetUp() override {
    auto& e = engine::Engine::Get();
    sstest::ResetEngine();
    engine::Paths::SetDataDir(data.path);
    engine::Paths::SetMoviesDir(movies.path / "Movies");
    engine::Screen::SetSize(1280, 720);
    engine::RenderPipeline::Install(engine::MakeSoftwareRenderer(1280, 720));
    overlay = engine::RenderPipeline::AddOverlay(0, [](engine::Renderer& r) {
      r.Clear({0.1f, 0.3f, 0.6f, 1});
      // The bar moves 16 pixels a frame and wraps after 75 frames. Its largest x is 1184, so with
      // a width of 80 it never leaves the 1280-pixel screen.
      float x = static_cast<float>((engine::Time::frameCount() * 16) % 1200);
      r.FillRect(x, 100, 80, 520, {1, 0.9f, 0.1f, 1});
    });
    engine::Audio::Init(engine::Audio::Output::Null);
    auto& rec = RecorderActivity::Current();
    rec.clearPermissionAnswers();
    rec.setEncoderTuning({});
    // Filming offline is the normal case here and drops no pictures when the encoder is slow.
    // RealTimeRecordingNeverStallsTheFrameLoop switches it off.
    rec.setOffline(true);
    AndroidUtils::ClearToasts();
    AndroidUtils::ResetAllCallBacks();
    DiskSpace::SetProbe({});
    // The object's name is also the address for permission answers and recorder callbacks, which
    // are sent by name, so it has to stay as it is.
    auto* o = e.CreateObject("AndroidUtils");
    bridge = o->AddComponent<AndroidUtils>();
    e.Step(1.0 / 30);  // Start
  }
  // The recorder is released first, while the renderer and both folders still exist. The paths are
  // cleared last but still before the TempDir members go, as the fixture's destructor runs after
  // TearDown.
  void TearDown() override {
    RecorderActivity::Current().cleanUpRecorder();
    engine::RenderPipeline::Remove(overlay);
    sstest::ResetEngine();
    engine::RenderPipeline::Uninstall();
    engine::Paths::SetDataDir({});
    engine::Paths::SetMoviesDir({});
  }
  // Advances engine time only: 30 calls are one second for the engine, however fast they run.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0 / 30);
  }
  // Steps until the bridge's saves are done (bounded).
  void SettleSaves() {
    // Saves advance with the frames, but the encoder needs real time too, hence the sleep. If
    // nothing settles, the loop gives up after 600 rounds, at least 1.2 s, without reporting it;
    // the checks after the call have to notice.
    for (int i = 0; i < 600 && (bridge->savesRunning() > 0 || RecorderActivity::Current().isFinishing()); ++i) {
      Frames(1);
      usleep(2000);
    }
    Frames(2);
  }
  // Returns as soon as the stop is requested. The file may still be in the making, so callers
  // settle or wait for the finish before they look at it.
  void Film(int frames) {
    bridge->PrepareRecorder();
    bridge->StartRecording();
    Frames(frames);
    bridge->StopRecording();
  }
  std::vector<std::string> MovieFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code a missing Movies folder gives an empty list and no exception.
    for (auto& e : std::filesystem::directory_iterator(movies.path / "Movies", ec))
      out.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorted, a counted name comes before the plain one, since a
    // space sorts before a dot.
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

// Width is capped at 720 and height shrinks by the same ratio: 1920 x 1080 gives 1080 * 720 / 1920
// = 405. A screen no wider than 720 keeps its size, even a tall one of 720 x 1280. The bit rate is
// 16.8 per pixel: 720 * 405 * 16.8 = 4898880.
TEST(AndroidBridge, VideoSizeAndBitRateFollowTheScreen) {
  struct Case {
    int sw, sh, w, h, bitRate;
  };
  for (auto c : {Case{1920, 1080, 720, 405, 4898880}, Case{640, 480, 640, 480, 5160960},
                 Case{720, 1280, 720, 1280, 15482880}, Case{2560, 1600, 720, 450, 5443200}}) {
    auto v = AndroidUtils::VideoSizeForScreen(c.sw, c.sh);
    EXPECT_EQ(v.width, c.w);
    EXPECT_EQ(v.height, c.h);
    EXPECT_EQ(v.bitRate, c.bitRate) << c.sw << "x" << c.sh;
  }
}

TEST(AndroidBridge, PlatformFromTheOperatingSystemText) {
  using P = AndroidPlatformCheck::Platform;
  AndroidPlatformCheck check;
  struct Case {
    const char* text;
    int level;
    P platform;
  };
  // The cases sit on the borders: level 15 is pre_4, 16 and 19 are pre_5, 20 is already post_5.
  // The Linux text yields the level 13 from its kernel version, so a level alone does not make a
  // platform Android.
  for (auto c :
       {Case{"Android OS 4.4.2 / API-19 (KOT49H/1209)", 19, P::pre_5}, Case{"Android OS 4.4.2 / API-19 ", 19, P::pre_5},
        Case{"Android OS 5.0 / API-20 (LRX)", 20, P::post_5},
        Case{"Android OS 9 / API-28 (PPR1.180610.011/G9600)", 28, P::post_5},
        Case{"Android OS 4.0 / API-15 (IML74K)", 15, P::pre_4}, Case{"Android OS 4.1 / API-16 (JRO03C)", 16, P::pre_5},
        Case{"Android OS", -1, P::notandroid}, Case{"Linux 6.1.0-13-amd64 x86_64", 13, P::notandroid}}) {
    EXPECT_EQ(check.GetAPILevel(c.text), c.level) << c.text;
    EXPECT_EQ(check.GetPlatform(c.text), c.platform) << c.text;
  }
  EXPECT_EQ(check.GetPlatform(OperatingSystemDescription()), P::notandroid);
  EXPECT_EQ(AndroidUtils::GetPermissionStrr(AndroidPermission::RECORD_AUDIO), "android.permission.RECORD_AUDIO");
  EXPECT_EQ(AndroidUtils::GetPermissionStrr(AndroidPermission::WRITE_EXTERNAL_STORAGE),
            "android.permission.WRITE_EXTERNAL_STORAGE");
  EXPECT_EQ(AndroidUtils::GetPermissionStrr(AndroidPermission::ACCESS_COARSE_LOCATION),
            "android.permission.ACCESS_COARSE_LOCATION");
}

TEST_F(DeviceTest, BridgeStartConfiguresTheRecorder) {
  auto& rec = RecorderActivity::Current();
  EXPECT_EQ(bridge->androidRecorder, &rec);
  // The 1280 x 720 screen of the fixture scales to 720 x 405, the same size and bit rate as a 1920
  // x 1080 one.
  EXPECT_EQ(rec.width(), 720);
  EXPECT_EQ(rec.height(), 405);
  EXPECT_EQ(rec.bitRate(), 4898880);
  EXPECT_EQ(rec.frameRate(), 30);
  EXPECT_EQ(rec.callbackObject(), "AndroidUtils");
  // The bridge has to outlive scene changes, as answers and callbacks look for its object by name.
  EXPECT_TRUE(bridge->object().survivesSceneLoad());
}

TEST_F(DeviceTest, PermissionAnswersArriveAsMessagesAndClearTheSet) {
  auto& rec = RecorderActivity::Current();
  int allowed = 0, denied = 0, never = 0;
  auto request = [&] {
    AndroidUtils::RequestPermission(
        AndroidPermission::CAMERA, [&] { ++allowed; }, [&] { ++denied; }, [&] { ++never; });
  };
  request();
  EXPECT_EQ(allowed, 0);  // answered later, on a frame
  Frames(1);
  // No answer was set for the camera, so this also shows that the default is to allow.
  EXPECT_EQ(allowed, 1);
  rec.setPermissionAnswer("android.permission.CAMERA", PermissionAnswer::DenyAndNeverAskAgain);
  EXPECT_FALSE(AndroidUtils::IsPermitted(AndroidPermission::CAMERA));
  request();
  Frames(1);
  EXPECT_EQ(never, 1);
  // An answer with nothing pending does nothing.
  engine::Engine::Get().SendMessage("AndroidUtils", "OnAllow", "");
  bridge->OnDeny();
  // Still one allowed and one never: the answer that came before had used up the callbacks, so the
  // two stray calls found none to run.
  EXPECT_EQ(allowed + denied + never, 2);
  // A new request replaces an unanswered one.
  rec.setPermissionAnswer("android.permission.CAMERA", PermissionAnswer::Deny);
  int first = 0;
  AndroidUtils::RequestPermission(
      AndroidPermission::CAMERA, nullptr, [&] { ++first; }, nullptr);
  request();
  Frames(1);
  Frames(1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(denied, 1);  // the first answer goes to the newest set, the second finds it cleared
  // Unknown messages are not taken by the bridge.
  EXPECT_FALSE(bridge->OnMessage("Nonsense", ""));
  EXPECT_TRUE(bridge->OnMessage("VideoRecorderCallback", "stop_record"));
}

TEST_F(DeviceTest, FilmedFramesReachTheMoviesFolderWithCountedNames) {
  Film(45);
  // Asked for right after the stop, while the file may be unfinished, so a save has to wait for
  // the recording. Three saves under one name must give three files and overwrite none.
  for (int i = 0; i < 3; ++i) bridge->SaveVideoToGallery("story_3.story.mp4");
  SettleSaves();
  EXPECT_EQ(MovieFiles(),
            (std::vector<std::string>{"story_3.story (1).mp4", "story_3.story (2).mp4", "story_3.story.mp4"}));
  auto& rec = RecorderActivity::Current();
  EXPECT_EQ(rec.lastStats().framesDropped, 0);
  auto file = movies.path / "Movies" / "story_3.story.mp4";
  auto p = Probe(file);
  auto* v = StreamOf(p, "video");
  auto* a = StreamOf(p, "audio");
  ASSERT_TRUE(v && a);
  EXPECT_EQ((*v)["codec_name"], "h264");
  EXPECT_EQ((*v)["width"], 720);
  // The configured height of 405 comes out as 406, the next even number.
  EXPECT_EQ((*v)["height"], 406);
  EXPECT_EQ((*v)["r_frame_rate"], "30/1");
  EXPECT_EQ(Num(*v, "nb_read_frames"), 45);
  EXPECT_EQ((*a)["codec_name"], "aac");
  // 45 frames at 30 a second are 1.5 s, and the sound may differ by one frame at most.
  EXPECT_NEAR(Num(*a, "duration"), 1.5, 1.0 / 30);
  // The recording stays in the data directory; nothing temporary is left anywhere.
  EXPECT_TRUE(std::filesystem::exists(data.path / "Record.mp4"));
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4.part"));

  // The picture is the frame the renderer drew: frame 20 of the recording.
  auto got = DecodeFrameAt(file, FrameTime(20), 720, 406);
  ASSERT_FALSE(got.empty());
  // The bar's left edge in the recorded frame moves 16 * 720 / 1280 = 9 pixels a frame.
  auto barStart = [&](const std::vector<uint8_t>& px) {
    // Scans row 200, which the scaled bar crosses, for the first pixel with much red and little
    // blue. The yellow bar matches and the blue background does not; -1 means that no bar was
    // found.
    for (int x = 0; x < 720; ++x)
      if (px[(200 * 720 + x) * 4 + 0] > 200 && px[(200 * 720 + x) * 4 + 2] < 100) return x;
    return -1;
  };
  int x20 = barStart(got);
  auto got30 = DecodeFrameAt(file, FrameTime(30), 720, 406);
  int x30 = barStart(got30);
  ASSERT_GE(x20, 0);
  ASSERT_GE(x30, 0);
  // Ten frames at 9 pixels make 90. The margin of 2 allows for edges blurred by scaling and
  // compression.
  EXPECT_NEAR(x30 - x20, 90, 2);
}

TEST_F(DeviceTest, DeniedPermissionsShowTheToasts) {
  sstest::QuietLog quiet;
  auto& rec = RecorderActivity::Current();
  rec.setPermissionAnswer("android.permission.RECORD_AUDIO", PermissionAnswer::Deny);
  rec.setPermissionAnswer("android.permission.WRITE_EXTERNAL_STORAGE", PermissionAnswer::DenyAndNeverAskAgain);
  Film(10);  // without the microphone the recorder still films
  Frames(1);
  bridge->SaveVideoToGallery("story_1.story.mp4");
  SettleSaves();
  EXPECT_EQ(AndroidUtils::Toasts(),
            (std::vector<std::string>{"Need microphone to record voice", "Need WRITE_EXTERNAL_STORAGE to save video"}));
  EXPECT_TRUE(MovieFiles().empty());
  // Refusing storage blocks only the copy to Movies; the recording itself is kept.
  EXPECT_TRUE(std::filesystem::exists(data.path / "Record.mp4"));

  // The newest toast is on screen: a dark pill with light text below the middle.
  EXPECT_EQ(device::Toast::Current(), "Need WRITE_EXTERNAL_STORAGE to save video");
  Frames(1);
  auto frame = engine::RenderPipeline::renderer()->ReadFrame();
  // Counts pixels in the area where the pill is drawn. The blue background is too bright in blue
  // to count as dark, and the yellow bar has too little blue to count as light, so neither adds to
  // the sums.
  int dark = 0, light = 0;
  for (int y = 560; y < 660; ++y)
    for (int x = 200; x < 1080; ++x) {
      const uint8_t* p = frame.at(x, y);
      dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
      light += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  EXPECT_GT(dark, 5000);
  EXPECT_GT(light, 200);
  Frames(61);  // two seconds later it is gone
  EXPECT_EQ(device::Toast::Current(), "");
}

TEST_F(DeviceTest, FailedOrAbandonedRecordingsLeaveNothingToCopy) {
  sstest::QuietLog quiet;
  auto& rec = RecorderActivity::Current();
  // An earlier complete recording must not pass for the next one.
  Film(5);
  SettleSaves();
  ASSERT_TRUE(std::filesystem::exists(data.path / "Record.mp4"));

  // Encoder error in the middle: the save gives up, Movies stays empty, no Record.mp4.
  rec.setEncoderTuning([](engine::video::VideoSettings& s) { s.failAtFrame = 5; });
  Film(20);
  bridge->SaveVideoToGallery("story_2.story.mp4");
  SettleSaves();
  EXPECT_EQ(bridge->savesRunning(), 0);
  EXPECT_TRUE(rec.lastRecordingFailed());
  EXPECT_TRUE(MovieFiles().empty());
  // The text after the check is built only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(data.Files().empty()) << data.Files().front();

  // The app stops mid-export: the recorder is released while filming.
  rec.setEncoderTuning({});
  bridge->PrepareRecorder();
  bridge->StartRecording();
  Frames(10);
  // Destruction takes effect in the next frame and has to stop the recorder. After that frame the
  // bridge pointer dangles and must not be used, which is why the checks go through rec.
  engine::Engine::Get().Destroy(&bridge->object());
  Frames(1);
  EXPECT_FALSE(rec.isRecording());
  EXPECT_TRUE(data.Files().empty());
}

TEST_F(DeviceTest, AFullDiskLeavesNoPartialVideoAnywhere) {
  sstest::QuietLog quiet;
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Once ignored, the
  // write fails with an error instead, much as on a full disk.
  auto oldSig = signal(SIGXFSZ, SIG_IGN);
  auto limit = [&](rlim_t bytes) {
    // Copies the old limits and lowers only the soft one. The hard limit stays, so the soft one
    // can be raised again without privileges.
    rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  };
  // The disk fills while the recording is written.
  limit(4 * 1024);
  Film(30);
  bridge->SaveVideoToGallery("story_4.story.mp4");
  SettleSaves();
  // The limit holds for the whole process, so it is lifted before anything else has to write a
  // file.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(RecorderActivity::Current().lastRecordingFailed());
  EXPECT_TRUE(data.Files().empty());
  EXPECT_TRUE(MovieFiles().empty());
  // The recording fits, but the disk fills while it is copied into the Movies folder.
  Film(30);
  SettleSaves();
  ASSERT_TRUE(std::filesystem::exists(data.path / "Record.mp4"));
  // Makes sure the second half tests something: a recording within 4 KiB would fit under the limit
  // and the copy would succeed.
  ASSERT_GT(std::filesystem::file_size(data.path / "Record.mp4"), 4u * 1024);
  limit(4 * 1024);
  bridge->SaveVideoToGallery("story_4.story.mp4");
  SettleSaves();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSig);
  EXPECT_TRUE(MovieFiles().empty());
  EXPECT_TRUE(bridge->savedVideos().empty());
}

// The encoder is held on its first picture for the whole filming: the frame loop runs on,
// the one slot stays taken and every later picture is dropped, the sound is not.
TEST_F(DeviceTest, RealTimeRecordingNeverStallsTheFrameLoop) {
  auto& rec = RecorderActivity::Current();
  rec.setOffline(false);
  sstest::Gate gate;
  rec.setEncoderTuning([&gate](engine::video::VideoSettings& s) {
    s.queueFrames = 1;
    // The hook refers to the local gate, so the encoder must be finished and the tuning cleared
    // before the test returns. That is what waitForFinish and the empty tuning below are for.
    s.beforeEncode = [&gate](long long) { gate.Pass(); };
  });
  bridge->PrepareRecorder();
  bridge->StartRecording();
  Frames(40);
  // Opened before the stop, because the encoder has to get past its first picture for the
  // recording to finish.
  gate.Open();
  bridge->StopRecording();
  rec.waitForFinish();
  rec.setEncoderTuning({});
  EXPECT_FALSE(gate.timedOut());
  auto st = rec.lastStats();
  EXPECT_EQ(st.framesQueued, 1);
  // Of 40 pictures one took the single slot and the other 39 found it occupied.
  EXPECT_EQ(st.framesDropped, 39);
  // 1470 samples a frame are 44100 a second at 30 frames.
  EXPECT_EQ(st.audioSamples, 40 * 1470);  // the sound is complete
  auto p = Probe(data.path / "Record.mp4");
  EXPECT_NEAR(Num(*StreamOf(p, "audio"), "duration"), 40.0 / 30, 1.0 / 30);
}

TEST_F(DeviceTest, PicturesFollowTheFrameClockNotTheFrameCount) {
  auto& rec = RecorderActivity::Current();
  bridge->PrepareRecorder();
  bridge->StartRecording();
  auto& e = engine::Engine::Get();
  for (int i = 0; i < 60; ++i) e.Step(1.0 / 60);  // a window at 60 fps: every second frame
  e.Step(0.5);                                    // a stall: 14 pictures passed over
  for (int i = 0; i < 30; ++i) e.Step(1.0 / 30);
  bridge->StopRecording();
  rec.waitForFinish();
  auto st = rec.lastStats();
  // One second at 60 fps gives 30 pictures, the stall gives one, and the last second gives 30.
  EXPECT_EQ(st.framesQueued, 30 + 1 + 30);
  // Half a second holds 15 picture times. One is filled by the frame that ends the stall, and 14
  // count as dropped.
  EXPECT_EQ(st.framesDropped, 14);
  auto p = Probe(data.path / "Record.mp4");
  // The length includes the 14 missing pictures: 75 picture times are 2.5 s, so picture and sound
  // stay together across the stall.
  const double total = (30 + 15 + 30) / 30.0;
  EXPECT_NEAR(Num(*StreamOf(p, "video"), "duration"), total, 1.0 / 30);
  EXPECT_NEAR(Num(*StreamOf(p, "audio"), "duration"), total, 1.0 / 30);
}

TEST_F(DeviceTest, VideoRecordingStartsAndStopsOnce) {
  VideoRecording vr;
  vr.StopRecording();  // not recording: nothing
  EXPECT_FALSE(RecorderActivity::Current().isRecording());
  vr.StartRecording();
  EXPECT_TRUE(vr.recording);
  // The serial tells recordings apart. If it is unchanged after the second start, the running
  // recording was not replaced by a new one.
  long long serial = RecorderActivity::Current().recordingSerial();
  vr.StartRecording();  // already recording: nothing
  EXPECT_EQ(RecorderActivity::Current().recordingSerial(), serial);
  Frames(3);
  vr.StopRecording();  // no story: the recorder still stops
  EXPECT_FALSE(vr.recording);
  EXPECT_FALSE(RecorderActivity::Current().isRecording());
}

TEST_F(DeviceTest, FreeSpaceThresholdAndStatvfs) {
  EXPECT_GE(DiskSpace::FreeMegabytes(), 0);
  // The limit is inclusive: 29 MB is too little, 30 MB is enough. The empty probe set afterwards
  // ends the override.
  DiskSpace::SetProbe([] { return 29LL; });
  EXPECT_FALSE(DiskSpace::SufficientFreeSpaceExists());
  DiskSpace::SetProbe([] { return 30LL; });
  EXPECT_TRUE(DiskSpace::SufficientFreeSpaceExists());
  DiskSpace::SetProbe({});
  EXPECT_EQ(Sharing::GetAndroidExternalStoragePath(), (movies.path / "Movies").string());
  EXPECT_TRUE(Sharing::CopyVideoToCameraRoll("x"));
  EXPECT_TRUE(AudioPermission::HasMicrophonePermission());
}

TEST_F(DeviceTest, ShareOpensTheFolderAsOneArgument) {
  std::vector<std::filesystem::path> opened;
  auto& rec = RecorderActivity::Current();
  // Records the path instead of opening a file manager. The lambda refers to the local vector, so
  // the real opener is put back before the test ends.
  rec.setFolderOpener([&](const std::filesystem::path& p) {
    opened.push_back(p);
    return true;
  });
  // Spaces, a semicolon and a command substitution would be split or run by a shell. The folder
  // must arrive unchanged as one path.
  auto odd = movies.path / "a b; $(touch x) -v";
  std::filesystem::create_directories(odd);
  AndroidUtils::ShareAndroid("", "", "", (odd / "v.mp4").string(), "video/mp4", true, "Share");
  AndroidUtils::ShareAndroid("", "", "file://" + (odd / "v.mp4").string(), "", "video/mp4", false, "");
  AndroidUtils::ShareAndroid("", "", "https://example.com/x", "", "text/plain", false, "");  // not local
  AndroidUtils::OpenGallery();
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], odd);
  EXPECT_EQ(opened[1], odd);
  EXPECT_EQ(opened[2], movies.path / "Movies");
  rec.setFolderOpener(device::OpenFolder);
  sstest::QuietLog quiet;
  EXPECT_FALSE(device::OpenFolder(movies.path / "missing"));
}

TEST_F(DeviceTest, ScreenshotRecordCollectsNamesAtItsRate) {
  auto* o = engine::Engine::Get().CreateObject("shots");
  auto* shots = o->AddComponent<ScreenshotRecord>();
  EXPECT_EQ(shots->startScale.x, 1280);
  shots->CleanupScreenshots();  // nothing listed yet
  shots->SetFPS("10");
  shots->ToggleRecord();
  Frames(12);
  shots->ToggleRecord();
  Frames(5);
  ASSERT_TRUE(shots->m_filepaths);
  EXPECT_EQ(shots->m_filepaths->size(), 3u);  // 1/10 s at 1/30 s a frame: every fourth frame
  // Puts a real file at the first listed name, so the cleanup has something to delete.
  std::ofstream(shots->m_filepaths->front()) << "x";
  shots->CleanupScreenshots();
  EXPECT_FALSE(shots->m_filepaths);
  EXPECT_TRUE(data.Files().empty());
}

TEST_F(DeviceTest, ScreenCaptureSavesOnSpace) {
  auto* cap = engine::Engine::Get().CreateObject("capture")->AddComponent<ScreenCapture>();
  cap->supersize = 2;
  Frames(1);
  // Press and release fall in different frames, and the count of 1 shows that one press takes one
  // picture.
  sstest::QueueKey(engine::InputFrame::Kind::KeyDown, "Space");
  Frames(1);
  sstest::QueueKey(engine::InputFrame::Kind::KeyUp, "Space");
  Frames(2);
  EXPECT_EQ(cap->count, 1);
  engine::Image shot;
  // The file is named after the count before it goes up, so the first picture is 0.png. At
  // supersize 2 the 1280 x 720 screen gives 2560 x 1440.
  ASSERT_TRUE(engine::LoadPng(data.path / "0.png", shot));
  EXPECT_EQ(shot.width, 2560);
  EXPECT_EQ(shot.height, 1440);
}

TEST_F(DeviceTest, RecordTestMovesForThreeHundredFrames) {
  auto* mover = engine::Engine::Get().CreateObject("mover");
  auto* o = engine::Engine::Get().CreateObject("tester");
  auto* t = o->AddComponent<RecordTest>();
  t->objectToMove = mover;
  t->targetPosition = {10, 0};
  t->TestRecord();
  EXPECT_EQ(device::frame_pacing::targetFrameRate(), 30);
  Frames(150);
  // Half of the 300 frames cover half of the 10 units.
  EXPECT_NEAR(mover->transform().position().x, 5.0f, 0.1f);
  Frames(200);
  EXPECT_FALSE(t->recording);
  // 350 frames have passed by now, so the counter stopped at its end and did not run on.
  EXPECT_EQ(t->currentFrame, 300);
}
