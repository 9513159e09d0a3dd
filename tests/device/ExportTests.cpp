// Whole-story export end to end: a story recorded through the real recorder with scripted
// touches and a voice, filmed headless, judged by ffprobe/ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <set>

#include "app/ExportSession.h"
#include "app/ExportTools.h"
#include "device/DiskSpace.h"
#include "device/RecorderActivity.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "menu_ui/theme/Theme.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/BackgroundManager.h"
#include "scene/ImageSequencePlayer.h"
#include "story/EasySerializer.h"
#include "story/StoryDataManager.h"
#include "tests/support/LogCapture.h"
#include "tests/video/MediaProbe.h"

using namespace media_test;

namespace {

constexpr int kW = 480, kH = 270;

class ExportTest : public ::testing::Test {
 protected:
  sstest::QuietLog quiet;
  TempDir data, movies;
  std::unique_ptr<app::ExportSession> session;
  std::filesystem::path voice;

  void SetUp() override {
    app::ExportOptions o;
    o.dataDir = data.path;
    o.moviesDir = movies.path / "Movies";
    if (const char* a = std::getenv("SS_ASSETS_DIR")) o.assetsDir = a;
    o.music = false;  // decoding the music is slow and these tests do not listen to it
    // A small film and a short intro keep the Debug build quick; what is checked is the same.
    o.screenWidth = o.filmWidth = kW;
    o.screenHeight = o.filmHeight = kH;
    o.introFrames = 8;
    session = std::make_unique<app::ExportSession>(o);
    voice = movies.path / "voice.wav";
    ASSERT_TRUE(app::WriteDemoVoice(voice, 1.2));
  }
  void TearDown() override {
    session.reset();
    DiskSpace::SetProbe({});
    engine::Paths::SetDataDir({});
    engine::Paths::SetMoviesDir({});
  }
  std::string Record(int scenes, double seconds) {
    for (int i = 0; i < scenes; ++i) EXPECT_TRUE(session->RecordDemoScene(i, seconds, i == 1 ? voice : ""));
    return *session->stage().recorder->currentStoryFilepath;
  }
  // The app's intro and outro, 30 pictures a second.
  double IntroSeconds() const { return session->player()->sequencePlayer->m_top->FrameCount() / 30.0; }
  double OutroSeconds() const { return session->player()->sequencePlayer->m_tail->FrameCount() / 30.0; }
  std::vector<std::string> Movies() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(movies.path / "Movies", ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Every 8th sample (the voice's pitch stays far below the new Nyquist limit of 2.7 kHz).
std::vector<float> Decimate(const std::vector<float>& a) {
  std::vector<float> out;
  for (size_t i = 0; i + 8 <= a.size(); i += 8) out.push_back((a[i] + a[i + 2] + a[i + 4] + a[i + 6]) / 4);
  return out;
}

// Lag (in samples of `a`) where b correlates best with a, and the normalised score there.
int BestLag(const std::vector<float>& a, const std::vector<float>& b, double* score) {
  int best = 0;
  double bestScore = -1, eb = 0;
  for (float v : b) eb += double(v) * v;
  for (size_t lag = 0; lag + b.size() <= a.size(); ++lag) {
    double dot = 0, ea = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      dot += double(a[lag + i]) * b[i];
      ea += double(a[lag + i]) * a[lag + i];
    }
    double s = dot / std::sqrt(ea * eb + 1e-12);
    if (s > bestScore) {
      bestScore = s;
      best = static_cast<int>(lag);
    }
  }
  *score = bestScore;
  return best;
}

}  // namespace

TEST_F(ExportTest, ThreeSceneStoryBecomesOneH264AndOneAacStream) {
  const std::string story = Record(3, 1.0);
  auto* rs = session->stage().recorder;
  ASSERT_EQ(rs->currentStory->objects->Count(), 3);
  std::vector<float> lengths;
  for (auto& s : *rs->currentStory->objects) lengths.push_back(s->sequenceLength);

  // Frame content: the stage camera's own picture at a known frame of the second scene.
  engine::Image drawn;
  long long drawnAt = -1;
  auto& rec = device::RecorderActivity::Current();
  auto* full = session->player();
  auto stageTex = engine::Texture::CreateTarget(kW, kH, "stage");
  int grab = engine::Engine::Get().AddSystem(engine::SystemPhase::EndOfFrame, [&] {
    // Runs before the recorder's capture in the same phase: the picture it takes next.
    if (rec.isRecording() && full->stage() == RecordFullStory::Stage::Scene && full->sceneIndex() == 1 && drawnAt < 0 &&
        session->stage().recorder->playing) {
      auto* cam = session->stage().camera;
      cam->targetTexture = stageTex;
      cam->Render();
      cam->targetTexture = nullptr;
      drawn = stageTex->image();
      drawnAt = rec.framesCaptured();
    }
  });
  auto r = session->Export(story);
  engine::Engine::Get().RemoveSystem(grab);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(std::filesystem::path(r.moviePath).filename(), std::filesystem::path(story).filename().string() + ".mp4");
  EXPECT_EQ(r.stats.framesDropped, 0);

  auto p = Probe(r.moviePath);
  ASSERT_EQ(CountStreams(p, "video"), 1);
  ASSERT_EQ(CountStreams(p, "audio"), 1);
  auto& v = *StreamOf(p, "video");
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_EQ(v["width"], kW);
  EXPECT_EQ(v["height"], kH);
  EXPECT_EQ(v["r_frame_rate"], "30/1");
  EXPECT_EQ(Num(v, "nb_read_frames"), r.frames);
  EXPECT_EQ((*StreamOf(p, "audio"))["codec_name"], "aac");
  // Intro (0.5 s hold + its pictures), per scene its 0.5 s pause and motion, 0.5 s after
  // each transition, then the outro's pictures.
  double expected = 0.5 + IntroSeconds() + OutroSeconds() + 0.5 * 2;
  for (float l : lengths) expected += 0.5 + l;
  EXPECT_NEAR(Num(v, "duration"), expected, 0.25);
  EXPECT_NEAR(Num(v, "duration"), r.frames / 30.0, 1.0 / 30);
  EXPECT_NEAR(Num(*StreamOf(p, "audio"), "duration"), r.frames / 30.0, 1.0 / 30);

  // A scene's picture in the video is the stage camera's picture, edge to edge: no control
  // of the editor (the red stop button), no border of the camera's clear colour.
  ASSERT_GT(drawnAt, 0);
  auto got = DecodeFrameAt(r.moviePath, FrameTime(drawnAt), kW, kH);
  ASSERT_FALSE(got.empty());
  double sum = 0;
  int far = 0;  // pixels off by more than compression gives (colour edges halved by 4:2:0)
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c) {
        const int dc = std::abs(int(got[(y * kW + x) * 4 + c]) - int(drawn.at(x, y)[c]));
        sum += dc;
        d = std::max(d, dc);
      }
      far += d > 64;
    }
  EXPECT_LT(sum / (double(kW) * kH * 3), 3.0);
  EXPECT_LT(far, kW * kH / 250) << far;  // a button or a popup would be over a thousand pixels
  auto near = [](const uint8_t* p, engine::Color c, int tol) {
    return std::abs(p[0] - c.r * 255) < tol && std::abs(p[1] - c.g * 255) < tol && std::abs(p[2] - c.b * 255) < tol;
  };
  int stopRed = 0, skyEdge = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      stopRed += near(&got[(y * kW + x) * 4], theme::kEditorStop, 20);
      // The stage camera's own picture is exact: its clear colour shows only where no art is.
      if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) skyEdge += near(drawn.at(x, y), theme::kStageSky, 2);
    }
  EXPECT_LT(stopRed, 50);
  EXPECT_EQ(skyEdge, 0);
  if (std::getenv("SS_WRITE_SCREENS")) {
    engine::Image frame;
    frame.width = kW;
    frame.height = kH;
    frame.rgba.assign(got.begin(), got.begin() + kW * kH * 4);
    engine::SavePng(std::filesystem::path(SS_SOURCE_DIR) / "docs/screens/film-frame.png", frame);
  }

  // A second and a third export get counted names.
  EXPECT_TRUE(session->Export(story).ok);
  EXPECT_TRUE(session->Export(story).ok);
  const std::string base = std::filesystem::path(story).filename().string();
  EXPECT_EQ(Movies(), (std::vector<std::string>{base + " (1).mp4", base + " (2).mp4", base + ".mp4"}));
}

TEST_F(ExportTest, VoiceTrackSitsAtItsSceneInTheVideo) {
  const std::string story = Record(2, 1.2);
  auto* rs = session->stage().recorder;
  const float scene0 = (*rs->currentStory->objects)[0]->sequenceLength;
  auto r = session->Export(story);
  ASSERT_TRUE(r.ok) << r.error;
  auto track = DecodeAudioMono(r.moviePath);
  auto src = DecodeAudioMono(voice);  // resampled to 44.1 kHz by ffmpeg
  ASSERT_GT(track.size(), 44100u * 4);
  ASSERT_GT(src.size(), 44100u / 2);
  src.resize(44100 / 2);  // the first half second of the voice
  // Scene 1 starts after the intro (0.5 s + its pictures), scene 0 (0.5 s + its motion) and
  // the 0.5 s after the transition; its voice starts with it, 0.5 s ahead of its motion.
  const double expectedStart = 0.5 + IntroSeconds() + 0.5 + scene0 + 0.5;
  double score = 0;
  int lag = BestLag(Decimate(track), Decimate(src), &score);
  EXPECT_GT(score, 0.5);
  EXPECT_NEAR(lag * 8 / 44100.0, expectedStart, 0.1);
}

TEST_F(ExportTest, TooLittleSpaceRefusesWithThePopupAndNoFile) {
  const std::string story = Record(1, 0.5);
  auto* popup = engine::Engine::Get().CreateObject("StoragePopup");
  popup->SetActive(false);
  session->player()->storageErrorPopup = popup;
  std::vector<std::string> actions;
  session->player()->screens.analyticsAction = [&](const std::string& a) { actions.push_back(a); };
  DiskSpace::SetProbe([] { return 29LL; });
  auto r = session->Export(story);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(actions, std::vector<std::string>{"out_of_storage_popup"});
  EXPECT_TRUE(Movies().empty());
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4"));
  EXPECT_FALSE(device::RecorderActivity::Current().isRecording());
  DiskSpace::SetProbe([] { return 30LL; });
  EXPECT_TRUE(session->Export(story).ok);
}

// Lengths are known before filming: a scene time that is not a number is damage (once a
// float-to-integer conversion of undefined behaviour), and a story over the length cap is
// refused before anything is filmed (it used to be refused after filming the whole cap).
TEST_F(ExportTest, DamagedOrOverlongLengthsAreRefusedBeforeFilming) {
  const std::string story = Record(1, 0.5);
  std::string bytes;
  ASSERT_TRUE(engine::Paths::ReadFile(story, bytes));
  struct Case {
    const char* what;
    std::function<void(Sequence&, TransformKeyframe&)> damage;
    const char* error;
  } cases[] = {
      {"length NaN", [](Sequence& s, TransformKeyframe&) { s.sequenceLength = std::nanf(""); },
       "the story could not be read"},
      {"length infinite", [](Sequence& s, TransformKeyframe&) { s.sequenceLength = INFINITY; },
       "the story could not be read"},
      {"keyframe infinite", [](Sequence&, TransformKeyframe& k) { k.time = -INFINITY; }, "the story could not be read"},
      {"last keyframe past the 30-minute cap", [](Sequence&, TransformKeyframe& k) { k.time = 1900.0f; },
       "the story is too long"},
      {"last keyframe beyond any integer", [](Sequence&, TransformKeyframe& k) { k.time = 3e38f; },
       "the story is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto tree = EasySerializer::Deserialize(bytes.data(), bytes.size());
    ASSERT_TRUE(tree);
    auto s = std::get<std::shared_ptr<Story>>(*tree);
    Sequence& scene = *(*s->objects)[0];
    auto& frames = *(*(*scene.objects)[0]->objects)[0]->frames;
    c.damage(scene, *frames[static_cast<size_t>(frames.Count() - 1)]);
    ASSERT_TRUE(EasySerializer::SerializeObjectToFile(*tree, story));
    auto r = session->Export(story);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.frames, 0);
    EXPECT_FALSE(device::RecorderActivity::Current().isRecording());
    EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4.part"));
    EXPECT_TRUE(Movies().empty());
  }
}

TEST_F(ExportTest, EncoderFailureLeavesNoVideoAndTheStoryIntact) {
  const std::string story = Record(1, 0.5);
  std::string before;
  ASSERT_TRUE(engine::Paths::ReadFile(story, before));
  device::RecorderActivity::Current().setEncoderTuning([](engine::video::VideoSettings& s) { s.failAtFrame = 20; });
  auto r = session->Export(story);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(Movies().empty());
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4"));
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4.part"));
  // The story still loads with its scene (the video name was written into its side record).
  std::string after;
  ASSERT_TRUE(engine::Paths::ReadFile(story, after));
  EXPECT_EQ(before.size(), after.size());
  session->stage().recorder->BeginStoryLoad(story, false);
  ASSERT_TRUE(session->stage().recorder->currentStory);
  EXPECT_EQ(session->stage().recorder->currentStory->objects->Count(), 1);
}

TEST_F(ExportTest, ReplayingAndStoppingMidExportLeaveNothingToCopy) {
  const std::string story = Record(1, 0.5);
  ASSERT_TRUE(session->Export(story).ok);  // leaves a complete Record.mp4 in the data directory
  ASSERT_TRUE(std::filesystem::exists(data.path / "Record.mp4"));
  auto* full = session->player();
  session->stage().recorder->BeginStoryLoad(story, false);
  full->PlayBackEntireStory(true, false, RecordFullStory::PostRecordDestination::stories);
  session->Step(40);
  // The earlier file is gone the moment the new recording starts; only the partial exists.
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4"));
  EXPECT_TRUE(std::filesystem::exists(data.path / "Record.mp4.part"));
  session.reset();  // the app stops: the recorder is released mid-export
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4"));
  EXPECT_FALSE(std::filesystem::exists(data.path / "Record.mp4.part"));
  EXPECT_EQ(Movies(), std::vector<std::string>{std::filesystem::path(story).filename().string() + ".mp4"});
}

TEST(ExportTools, DemoThenExportBySlotPrintThePaths) {
  TempDir data, movies;
  std::vector<std::string> common = {
      "--data-dir", data.path.string(), "--movies-dir", (movies.path / "M").string(), "--intro-frames", "8"};
  if (const char* a = std::getenv("SS_ASSETS_DIR")) {
    common.push_back("--assets-dir");
    common.push_back(a);
  }
  testing::internal::CaptureStdout();
  auto demoArgs = common;
  // Short scenes keep the Debug build quick; the demo's default is longer.
  demoArgs.insert(demoArgs.end(), {"--size", "320x180", "--scene-seconds", "1.5"});
  int rc = app::DemoToolMain(demoArgs);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, 0);
  ASSERT_FALSE(out.empty());
  std::filesystem::path demo = out.substr(0, out.find('\n'));
  EXPECT_TRUE(std::filesystem::exists(demo));
  auto p = Probe(demo);
  EXPECT_EQ(CountStreams(p, "video"), 1);
  EXPECT_EQ(CountStreams(p, "audio"), 1);
  // The demo's story sits in a slot: "story_<N>.story.mp4".
  const std::string name = demo.filename().string();
  ASSERT_EQ(name.rfind("story_", 0), 0u);
  const std::string slot = name.substr(6, name.find('.') - 6);

  auto args = common;
  args.insert(args.begin(), {"--story", slot, "--size", "1280x720"});
  testing::internal::CaptureStdout();
  rc = app::ExportToolMain(args);
  out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, 0);
  const std::filesystem::path exported = out.substr(0, out.find('\n'));
  EXPECT_EQ(exported.filename(), "story_" + slot + ".story (1).mp4");
  auto hd = Probe(exported);
  ASSERT_EQ(CountStreams(hd, "video"), 1);
  EXPECT_EQ((*StreamOf(hd, "video"))["width"], 1280);
  EXPECT_EQ((*StreamOf(hd, "video"))["height"], 720);
  EXPECT_EQ((*StreamOf(p, "video"))["width"], 320);

  // The demo's story is the app's own: every placed asset and background is the catalogue's,
  // it opens in the editor with its cast and plays to its end.
  {
    app::ExportOptions o;
    o.dataDir = data.path;
    o.moviesDir = movies.path / "M";
    if (const char* a = std::getenv("SS_ASSETS_DIR")) o.assetsDir = a;
    o.music = false;
    o.screenWidth = 320;
    o.screenHeight = 180;
    o.introFrames = 8;
    app::ExportSession s(o);
    const std::string story = StoryDataManager().GenerateFilepathForIndex(std::stoi(slot));
    auto loaded = StoryDataManager().LoadStory(story);
    ASSERT_TRUE(loaded && loaded->objects);
    EXPECT_EQ(loaded->objects->Count(), 2);
    auto* bg = BackgroundManager::instance();
    ASSERT_TRUE(bg && bg->m_library);
    std::set<int32_t> backgrounds;
    for (const auto& scene : *loaded->objects) {
      ASSERT_TRUE(scene && scene->objects);
      EXPECT_EQ(scene->objects->Count(), 3) << "two characters and a prop";
      EXPECT_TRUE(bg->m_library->Find(scene->backgroundId)) << scene->backgroundId;
      backgrounds.insert(scene->backgroundId);
      for (const auto& holder : *scene->objects) {
        auto asset = s.stage().handler->GetAssetByID(holder->prefabID);
        ASSERT_TRUE(asset) << holder->prefabID;
        EXPECT_TRUE(asset->Template()) << asset->m_template;
        EXPECT_NE(asset->m_template.rfind("test_", 0), 0u) << asset->m_template;
      }
    }
    EXPECT_EQ(backgrounds.size(), 2u);
    auto* rs = s.stage().recorder;
    rs->BeginStoryLoad(story, false);
    s.Step(2);
    EXPECT_EQ(rs->Assets().size(), 3u);
    auto* full = s.player();
    full->PlayBackEntireStory(false, false, RecordFullStory::PostRecordDestination::stories);
    EXPECT_TRUE(full->busy());
    for (int i = 0; i < 900 && full->busy(); ++i) s.Step(1);
    EXPECT_FALSE(full->busy()) << "the story plays to its end";
  }

  // Bad requests: unknown options, a missing or non-numeric slot, an empty slot.
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::ExportToolMain({"--story"}), 2);
  EXPECT_EQ(app::ExportToolMain({"--story", "../1"}), 2);
  EXPECT_EQ(app::ExportToolMain({"--bogus"}), 2);
  for (const char* bad : {"1281x720", "1280x", "x720", "12800x720", "32x32", "1280x720x2", "-2x4", "ab"})
    EXPECT_EQ(app::ExportToolMain({"--story", "1", "--size", bad}), 2) << bad;
  EXPECT_EQ(app::ExportToolMain({}), 2);
  for (const char* bad : {"0", "abc", "1.5s", "61"}) EXPECT_EQ(app::DemoToolMain({"--scene-seconds", bad}), 2) << bad;
  args[1] = "77";
  EXPECT_EQ(app::ExportToolMain(args), 1);
  testing::internal::GetCapturedStderr();
}
