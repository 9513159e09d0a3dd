/*
 * Films stories without a window or a person at the controls, for the export and demo commands. An
 * ExportSession sets up the engine with a software renderer, null audio and a fixed 30 fps clock,
 * and everything then advances through Step. Export loads a story, plays it with recording on,
 * steps until playback, encoding and saving are done, and reports the path the bridge saved. The
 * demo command first makes a story by feeding scripted touches and a voice file to the recorder. A
 * signal flag, polled between frames, lets either command stop early.
 */
#include "device/ExportTool.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "device/AndroidUtils.h"
#include "device/RecorderActivity.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "recording/RecordFullStory.h"
#include "story/StoryDataManager.h"
#include "recording/voice/SavWav.h"
#include "recording/testsupport/TestStage.h"
#include "scene/CameraShake.h"
#include "scene/ImageSequencePlayer.h"

namespace device {

namespace {

// The handler does nothing but set this flag, as little else is allowed inside a signal handler;
// the loops in Export poll it and do the real stopping.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// A title card animation: a coloured field with a growing disc (the authored intro and
// outro pictures are not part of this build).
ImageSequencePtr MakeTitleSequence(const std::string& name, int frames, float hue) {
  auto seq = std::make_shared<ImageSequenceObject>();
  seq->name = name;
  const int w = 320, h = 180;
  for (int f = 0; f < frames; ++f) {
    engine::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    // A one-frame card takes t = 1, the finished look, and avoids dividing by zero.
    const float t = frames > 1 ? static_cast<float>(f) / (frames - 1) : 1.0f;
    // Grows from 10 to 80 pixels, which stays inside the card's half height of 90.
    const float radius = 10 + 70 * t;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = img.at(x, y);
        float dx = x - w / 2.0f, dy = y - h / 2.0f;
        bool disc = dx * dx + dy * dy < radius * radius;
        p[0] = static_cast<uint8_t>(disc ? 250 : 40 + 150 * hue);
        p[1] = static_cast<uint8_t>(disc ? 240 : 60 + 100 * (1 - hue));
        p[2] = static_cast<uint8_t>(disc ? 200 : 120 + y * 100 / h);
        p[3] = 255;
      }
    auto tex = engine::Texture::FromImage(img, name + std::to_string(f));
    tex->setFilter(engine::FilterMode::Point);  // flat shapes: no smoothing needed when scaled up
    auto s = engine::Sprite::Create(tex);
    // Starting at 1000 keeps the suffix four digits wide for up to 9000 frames, so sorting by name
    // gives frame order.
    s->name = name + "_" + std::to_string(1000 + f);
    seq->m_sprites.push_back(s);
  }
  // A chime that fades over the card.
  const int n = static_cast<int>(44100.0 * frames / 30.0);
  std::vector<float> samples(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double tt = i / 44100.0;
    samples[static_cast<size_t>(i)] =
        static_cast<float>(0.3 * std::exp(-3 * tt) * std::sin(2 * M_PI * (hue > 0.5 ? 660 : 523) * tt));
  }
  seq->m_clip = engine::AudioClip::FromSamples(name, std::move(samples), 1, 44100);
  return seq;
}

}  // namespace

struct ExportSession::Impl {
  TestStage stage;
  ImageSequencePlayer* player = nullptr;
};

// The order matters: the engine is reset first, the folders are set before the asset catalogue is
// looked up in them, and the renderer, audio and clock are in place before the stage loads. The
// recorder is configured last, ahead of the first step.
ExportSession::ExportSession(const ExportOptions& options) : impl_(std::make_unique<Impl>()), options_(options) {
  auto& e = engine::Engine::Get();
  e.Reset();
  engine::ResetInput();
  if (!options.dataDir.empty()) engine::Paths::SetDataDir(options.dataDir);
  if (!options.moviesDir.empty()) engine::Paths::SetMoviesDir(options.moviesDir);
  if (!options.assetsDir.empty()) engine::Paths::SetAssetsDir(options.assetsDir);
  engine::Screen::SetSize(options.screenWidth, options.screenHeight);
  engine::RenderPipeline::Install(
      engine::MakeSoftwareRenderer(options.screenWidth, options.screenHeight, options.renderThreads));
  engine::Microphone::Reset();
  engine::Audio::Init(engine::Audio::Output::Null);
  e.SetClock(engine::MakeFixedClock(30));

  TestStage::Register(engine::Paths::AssetsDir() / "catalogue/assets.json", true);
  impl_->stage = TestStage::Load();
  if (impl_->stage.camera) impl_->stage.camera->object().AddComponent<CameraShake>();

  // The recorder sends its messages to an object of this name, so another name would cut the
  // bridge off from them.
  auto* bridgeObj = e.CreateObject(AndroidUtils::kObjectName);
  bridge_ = bridgeObj->AddComponent<AndroidUtils>();
  auto* fullObj = e.CreateObject("RecordFullStory");
  full_ = fullObj->AddComponent<RecordFullStory>();

  auto* playerObj = e.CreateObject("ImageSequencePlayer");
  playerObj->AddComponent<engine::AudioSource>();
  impl_->player = playerObj->AddComponent<ImageSequencePlayer>();
  // At least one frame, so a length of zero still yields a valid card; 1.5 seconds gives 45.
  const int introFrames = std::max(1, static_cast<int>(options.introSeconds * 30));
  const int outroFrames = std::max(1, static_cast<int>(options.outroSeconds * 30));
  impl_->player->m_top = MakeTitleSequence("intro", introFrames, 0.2f);
  impl_->player->m_tail = MakeTitleSequence("outro", outroFrames, 0.8f);
  impl_->player->Initialise(false);
  playerObj->SetActive(false);
  full_->m_player = impl_->player;

  auto& rec = RecorderActivity::Current();
  rec.setOffline(true);
  // Copied so that the tuning callback owns its text and does not depend on the caller's options
  // staying alive.
  const std::string preset = options.preset;
  rec.setEncoderTuning([preset](engine::video::VideoSettings& s) { s.preset = preset; });
  Step(1);  // components start; the bridge configures the recorder
}

// The recorder is cleaned up while the engine and renderer still exist. Its tuning and offline
// mode are then put back, because the recorder is reached through a static accessor and not owned
// by the session.
ExportSession::~ExportSession() {
  RecorderActivity::Current().cleanUpRecorder();
  RecorderActivity::Current().setEncoderTuning({});
  RecorderActivity::Current().setOffline(false);
  engine::Microphone::Reset();
  engine::Engine::Get().Reset();
  engine::Audio::Shutdown();
  engine::RenderPipeline::Uninstall();
}

TestStage& ExportSession::stage() { return impl_->stage; }

// Each step is a thirtieth of a second of story time, however long it takes to compute.
void ExportSession::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0 / 30);
}

// Index 0 begins a new story and any other index appends a scene to the current one, so scene 0
// has to be recorded first. The touch goes down on the first spawned asset, drags it round a loop
// and lifts, after which the recording is stopped.
bool ExportSession::RecordDemoScene(int index, double seconds, const std::filesystem::path& voiceWav) {
  auto& st = impl_->stage;
  RecordSequence* rs = st.recorder;
  if (!rs) return false;
  if (index == 0) {
    rs->CreateNewStory();
  } else {
    auto seq = rs->AddNewStorySequence();
    if (!seq) return false;
    rs->LoadSequence(seq, false);
  }
  // Even scenes use assets 0 and 2, odd scenes 1 and 3, so neighbouring scenes look different.
  SpawnableAsset* hero = st.Spawn(index % 2 == 0 ? 0 : 1, {-3, 0, 10});
  st.Spawn(index % 2 == 0 ? 2 : 3, {3, -1, 10});
  if (!hero) return false;
  engine::Microphone::SetFileSource(voiceWav);
  Step(1);
  rs->Record();
  // The press and the release take a frame each, hence the minimum of 2. For 2 seconds that is 60
  // frames: one press, 58 moves and one release.
  const int frames = std::max(2, static_cast<int>(seconds * 30));
  engine::Vec2 start = st.ScreenOf(hero->transform().position());
  engine::QueueInput({engine::InputFrame::Kind::FingerDown, 0, start, {}});
  Step(1);
  const float sx = options_.screenWidth / 6.0f, sy = options_.screenHeight / 6.0f;
  for (int f = 1; f < frames - 1; ++f) {
    float a = static_cast<float>(f) / frames * 6.2831853f;
    // Traces an ellipse that begins and nearly ends at the start point. On a screen 720 wide sx is
    // 120, so halfway round the finger is 360 pixels to the right; vertically it swings a sixth of
    // the height each way.
    engine::Vec2 p{start.x + sx * (1 - std::cos(a)) * 1.5f, start.y + sy * std::sin(a)};
    engine::QueueInput({engine::InputFrame::Kind::FingerMove, 0, p, {}});
    Step(1);
  }
  engine::QueueInput({engine::InputFrame::Kind::FingerUp, 0, start, {}});
  Step(1);
  rs->StopRecord();
  // Steps on while the recorder is playing, with a ceiling so that it cannot wait for ever: 60
  // recorded frames allow at most 240 steps.
  for (int i = 0; i < frames * 3 + 60 && rs->playing; ++i) Step(1);
  // Detaches the voice file so that it does not feed a later recording.
  engine::Microphone::SetFileSource({});
  return true;
}

// Used only to scale the progress bar, so it may be off without harming the film. Two scenes of 2
// seconds add 15 + 60 + 2 = 77 and 15 + 15 + 60 + 2 = 92 frames to those of the title cards.
long long ExportSession::EstimateFrames() const {
  long long n = 0;
  if (impl_->player->m_top) n += static_cast<long long>(impl_->player->m_top->m_sprites.size()) + 15;
  if (impl_->player->m_tail) n += static_cast<long long>(impl_->player->m_tail->m_sprites.size());
  auto* rs = impl_->stage.recorder;
  if (rs && rs->currentStory && rs->currentStory->objects) {
    int i = 0;
    for (const auto& scene : *rs->currentStory->objects) {
      // Counting ends at the first empty scene instead of skipping over it.
      if (!scene) break;
      n += 15 + (i > 0 ? 15 : 0) + static_cast<long long>(scene->sequenceLength * 30) + 2;
      ++i;
    }
  }
  return n;
}

// Runs the whole export on the calling thread and returns when the video is saved or has failed.
// Failures come back as text in r.error, and r.ok is set only once a new saved path has appeared.
// The progress callback may be empty.
ExportResult ExportSession::Export(const std::string& storyPath, const std::function<void(double)>& progress) {
  ExportResult r;
  const auto t0 = std::chrono::steady_clock::now();
  auto* rs = impl_->stage.recorder;
  auto& rec = RecorderActivity::Current();
  if (!rs) {
    r.error = "no recorder in the stage";
    return r;
  }
  rs->BeginStoryLoad(storyPath, false);
  if (!rs->currentStory) {
    r.error = "the story could not be read";
    return r;
  }
  // At least 1, because the progress below divides by it.
  const long long estimate = std::max<long long>(1, EstimateFrames());
  // Remembered so that a video saved earlier in the same session is not taken for this one.
  const size_t savedBefore = bridge_->savedVideos().size();
  full_->PlayBackEntireStory(true, false, RecordFullStory::PostRecordDestination::stories);
  // Playback that is not busy right after the call never started; without this check the loop
  // below would be skipped and the failure reported as a missing save.
  if (!full_->busy()) {
    r.error = "not enough free space for a video (30 MB needed)";
    return r;
  }
  long long frames = 0;
  while (full_->busy()) {
    // Checked before every frame, so a stop request waits for one step at most; the frame limit
    // ends a story that would never finish.
    if (g_stop || frames > options_.maxFrames) {
      rec.cleanUpRecorder();  // nothing partial stays behind
      r.error = g_stop ? "stopped" : "the story is too long";
      return r;
    }
    Step(1);
    ++frames;
    // Held at 0.99 even when the estimate was too low, as 1.0 is reported only after the file is
    // saved.
    if (progress) progress(std::min(0.99, static_cast<double>(frames) / estimate));
  }
  r.frames = rec.framesCaptured();
  // The encoder drains on its worker; the bridge's save copies the file once it exists.
  for (int i = 0; i < 20 * 60 * 100 && (bridge_->savesRunning() > 0 || rec.isFinishing()); ++i) {
    // A stop at this stage only ends the waiting; the list of saved videos still decides the
    // result below.
    if (g_stop) break;
    Step(1);
    // Sleeps only while the encoder is busy, to leave it the processor. If it never finished, the
    // 120000 rounds would sleep about 240 seconds before giving up.
    if (rec.isFinishing()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Comes before the statistics are read, so that they describe a finished recording.
  rec.waitForFinish();
  r.stats = rec.lastStats();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (bridge_->savedVideos().size() > savedBefore) {
    r.ok = true;
    r.moviePath = bridge_->savedVideos().back();
    if (progress) progress(1.0);
  } else {
    r.error = rec.lastRecordingFailed() ? "the video could not be written" : "the video was not saved";
  }
  return r;
}

// Synthesises a voice-like tone as 16 kHz mono, 48000 samples for 3 seconds, and writes it as one
// WAV file. The loudness factor runs between 0 and 1, so samples stay within half of full scale. A
// length that yields no samples writes nothing and returns false.
bool WriteDemoVoice(const std::filesystem::path& path, double seconds) {
  const int n = static_cast<int>(seconds * 16000);
  if (n <= 0) return false;
  std::vector<float> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double t = i / 16000.0;
    double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);  // three "syllables" a second
    double pitch = 180 + 40 * std::sin(2 * M_PI * 0.7 * t);
    s[static_cast<size_t>(i)] = static_cast<float>(0.5 * syllable * std::sin(2 * M_PI * pitch * t));
  }
  auto clip = engine::AudioClip::FromSamples("voice", std::move(s), 1, 16000);
  auto bytes = SavWav::Encode(*clip);
  return engine::Paths::WriteFileAtomic(path, bytes.data(), bytes.size());
}

namespace {

struct ToolArgs {
  std::filesystem::path dataDir, moviesDir, assetsDir, voice;
  // Stays -1 when no slot was given, which ParseArgs tests for.
  int story = -1;
  std::string preset = "veryfast";
  int threads = 1;
  bool help = false;
};

// Fills out from the command line; on false, error holds the message to print. wantStory both
// allows --story and makes it compulsory, so the demo command rejects it as unknown.
bool ParseArgs(const std::vector<std::string>& args, ToolArgs& out, std::string& error, bool wantStory) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // Moves the outer loop's index on as well, so the value is not read again as an option.
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--data-dir" || a == "--movies-dir" || a == "--assets-dir" || a == "--voice") {
      if (!value(v)) return false;
      if (a == "--data-dir") out.dataDir = v;
      if (a == "--movies-dir") out.moviesDir = v;
      if (a == "--assets-dir") out.assetsDir = v;
      if (a == "--voice") out.voice = v;
    } else if (a == "--story" && wantStory) {
      if (!value(v)) return false;
      // Digits only, which rules out negative numbers, and at most six of them, so stoi below
      // cannot overflow or throw.
      if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos) {
        error = "--story needs a slot number";
        return false;
      }
      out.story = std::stoi(v);
    } else if (a == "--preset") {
      if (!value(v)) return false;
      static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"};
      bool known = false;
      // Checked against a fixed list so that a mistyped preset fails here with a clear message and
      // not later in the encoder setup.
      for (auto* p : kPresets) known = known || v == p;
      if (!known) {
        error = "unknown --preset " + v;
        return false;
      }
      out.preset = v;
    } else if (a == "--threads") {
      if (!value(v)) return false;
      // The order of the tests matters: stoi is reached only with one or two digits, so it cannot
      // throw, and it then rejects 0 and 00.
      if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1) {
        error = "--threads needs a number from 1 to 99";
        return false;
      }
      out.threads = std::stoi(v);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Help is let through without a slot number.
  if (wantStory && out.story < 0 && !out.help) {
    error = "--story N is required";
    return false;
  }
  return true;
}

// A bar on a terminal; nothing when stderr is a file or a pipe.
std::function<void(double)> ProgressBar() {
  if (!isatty(2)) return {};
  // The last percentage lives inside the callback, so the bar is redrawn only when the whole
  // number changes, not on every frame.
  return [last = -1](double f) mutable {
    int pct = static_cast<int>(f * 100);
    if (pct == last) return;
    last = pct;
    const int width = 40;
    // Integer division rounds down: 50% fills 20 of 40 places and 99% fills 39, so the bar is full
    // only at 100%.
    int filled = pct * width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    // The carriage return redraws over the same line; a newline follows only at 100%.
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), pct);
    if (pct >= 100) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  };
}

ExportOptions OptionsFrom(const ToolArgs& t) {
  ExportOptions o;
  o.dataDir = t.dataDir;
  o.moviesDir = t.moviesDir;
  o.assetsDir = t.assetsDir;
  o.preset = t.preset;
  o.renderThreads = t.threads;
  return o;
}

// Turns Ctrl+C and a termination request into the stop flag for its lifetime, then restores the
// previous handlers. Both commands create it before the session, so it is destroyed after it and a
// signal during the session's teardown only sets the flag.
struct SignalGuard {
  struct sigaction oldInt{}, oldTerm{};
  SignalGuard() {
    // Cleared before the handlers go in, so that a stop left from an earlier run does not end this
    // one.
    g_stop = 0;
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
  }
  ~SignalGuard() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
  }
};

// Only the movie path goes to standard output, so a script can capture it; errors go to standard
// error. A failure after a signal gives 130, the shell's usual code for an interrupted command,
// and other failures give 1.
int Finish(const ExportResult& r, const char* tool) {
  if (!r.ok) {
    std::cerr << "storystage " << tool << ": " << r.error << "\n";
    return g_stop ? 130 : 1;
  }
  std::cout << r.moviePath << "\n";
  return 0;
}

}  // namespace

// Returns 2 for bad arguments, 1 for an empty slot or a failed export and 0 on success or help.
// Once logging is silenced, each way out turns it on again.
int ExportToolMain(const std::vector<std::string>& args) {
  ToolArgs t;
  std::string error;
  if (!ParseArgs(args, t, error, true)) {
    std::cerr << "storystage export: " << error << "\n";
    return 2;
  }
  if (t.help) {
    std::cout << "usage: storystage export --story N [--data-dir D] [--movies-dir M] [--assets-dir A]"
                 " [--preset P] [--threads T]\n  films story slot N into the Movies folder and prints the path\n";
    return 0;
  }
  SignalGuard guard;
  engine::Log::SetQuiet(true);
  ExportSession session(OptionsFrom(t));
  const std::string path = StoryDataManager().GenerateFilepathForIndex(t.story);
  std::error_code ec;
  // Checked up front so that an empty slot gets its own message rather than a general read error
  // from Export.
  if (!std::filesystem::is_regular_file(path, ec)) {
    engine::Log::SetQuiet(false);
    std::cerr << "storystage export: no story in slot " << t.story << "\n";
    return 1;
  }
  ExportResult r = session.Export(path, ProgressBar());
  engine::Log::SetQuiet(false);
  return Finish(r, "export");
}

int DemoToolMain(const std::vector<std::string>& args) {
  ToolArgs t;
  std::string error;
  if (!ParseArgs(args, t, error, false)) {
    std::cerr << "storystage demo: " << error << "\n";
    return 2;
  }
  if (t.help) {
    std::cout << "usage: storystage demo [--voice WAV] [--data-dir D] [--movies-dir M] [--assets-dir A]\n"
                 "  records a story of two scenes with scripted touches and a voice, films it and prints the path\n";
    return 0;
  }
  SignalGuard guard;
  engine::Log::SetQuiet(true);
  ExportSession session(OptionsFrom(t));
  std::filesystem::path voice = t.voice;
  if (voice.empty()) {
    voice = engine::Paths::DataDir() / "demo_voice.wav";
    // When the voice cannot be written the path is emptied and the demo carries on with no voice
    // file.
    if (!WriteDemoVoice(voice, 3.0)) voice.clear();
  }
  // Scene 1 is added to the story that scene 0 creates, so it is tried only if the first
  // succeeded.
  bool ok = session.RecordDemoScene(0, 2.0, voice) && session.RecordDemoScene(1, 2.0, voice);
  RecordSequence* rs = session.stage().recorder;
  // The path is an optional value that is dereferenced for the export below, so its absence has to
  // end the run here.
  if (!ok || !rs || !rs->currentStoryFilepath) {
    engine::Log::SetQuiet(false);
    std::cerr << "storystage demo: the demo story could not be recorded\n";
    return 1;
  }
  rs->SaveStoryName("Demo");
  ExportResult r = session.Export(*rs->currentStoryFilepath, ProgressBar());
  engine::Log::SetQuiet(false);
  return Finish(r, "demo");
}

}  // namespace device
