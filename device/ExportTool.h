#pragma once
// Headless whole-story export: the app's stage, bridge and whole-story player on the fixed
// 30 fps clock, filmed offline (no frame dropped) as fast as the machine allows.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/video/VideoEncoder.h"

struct TestStage;
class AndroidUtils;
class RecordFullStory;

namespace device {

struct ExportOptions {
  std::filesystem::path dataDir, moviesDir, assetsDir;  // empty: the defaults
  int screenWidth = 720;   // the recorder films at most 720 wide, so render at that size
  int screenHeight = 405;
  int renderThreads = 1;
  std::string preset = "veryfast";
  long long maxFrames = 30LL * 60 * 30;  // 30 minutes: a bound on a damaged story's length
  double introSeconds = 1.0;
  double outroSeconds = 1.0;
};

struct ExportResult {
  bool ok = false;
  std::string moviePath;
  std::string error;
  long long frames = 0;  // frames filmed
  double seconds = 0;    // wall clock
  engine::video::EncoderStats stats;
};

// One headless app run. Only one may exist at a time (the engine is a singleton).
class ExportSession {
 public:
  explicit ExportSession(const ExportOptions& options);
  ~ExportSession();
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  TestStage& stage();
  AndroidUtils* bridge() const { return bridge_; }
  RecordFullStory* player() const { return full_; }
  void Step(int frames = 1);

  // Records scene `index` of the current story (a new story when index is 0): places a fox
  // and a ball, drags the fox around by scripted touches for `seconds` while the voice
  // comes from `voiceWav` (may be empty), then stops and waits for the scene's playback.
  bool RecordDemoScene(int index, double seconds, const std::filesystem::path& voiceWav);

  // Films the story at `storyPath` into the Movies folder. `progress` gets 0..1.
  ExportResult Export(const std::string& storyPath, const std::function<void(double)>& progress = {});
  // Frames the export of the loaded story is expected to take (progress only).
  long long EstimateFrames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  AndroidUtils* bridge_ = nullptr;
  RecordFullStory* full_ = nullptr;
  ExportOptions options_;
};

// A small "voice": a warbling tone with syllable-like bursts, as a 16-bit mono WAV.
bool WriteDemoVoice(const std::filesystem::path& path, double seconds);

// `storystage export --story N [--data-dir D] [--movies-dir M]`
int ExportToolMain(const std::vector<std::string>& args);
// `storystage demo-export [--voice WAV] [--data-dir D] [--movies-dir M]`: two scenes, then an export.
int DemoToolMain(const std::vector<std::string>& args);

}  // namespace device
