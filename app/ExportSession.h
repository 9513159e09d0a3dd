#pragma once
// Headless whole-story export: the app's stage and editor (the real catalogue, backgrounds,
// intro and outro), the bridge and the whole-story player on the fixed 30 fps clock, filmed
// offline (no frame dropped) as fast as the machine allows.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/video/VideoEncoder.h"

class AndroidUtils;
class Pointer;
class RecordFullStory;
class RecordSequence;
class SceneObjectHandler;
class SpawnableAsset;
namespace engine {
class Camera;
}

namespace app {

// The parts of the app's stage the tools and tests drive.
struct ExportStage {
  engine::Camera* camera = nullptr;
  RecordSequence* recorder = nullptr;
  SceneObjectHandler* handler = nullptr;
  Pointer* pointer = nullptr;

  // Places a catalogue asset as the asset bar does (without the spawn-in animation).
  SpawnableAsset* Spawn(int32_t id, engine::Vec3 position) const;
  // Screen pixels of a world point.
  engine::Vec2 ScreenOf(engine::Vec3 world) const;
};

struct ExportOptions {
  std::filesystem::path dataDir, moviesDir, assetsDir;  // empty: the defaults
  int screenWidth = 720;                                // the recorder films at most 720 wide, so render at that size
  int screenHeight = 405;
  int renderThreads = 1;
  std::string preset = "veryfast";
  long long maxFrames = 30LL * 60 * 30;  // 30 minutes: a bound on a damaged story's length
  bool music = true;                     // the backgrounds' music plays under the scenes, as in the app
  int filmWidth = 0, filmHeight = 0;     // the film's size; 0: the app's choice (the screen's or HD)
  int introFrames = -1;                  // keep only this many intro and outro pictures (-1: all)
  // Registers a scene to film in instead of the app's stage and returns its name (tests
  // bring their own); called after the engine is reset. The scene needs a camera, the
  // recorder, the asset handler and the pointer.
  std::function<std::string()> stageScene;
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

  ExportStage& stage();
  AndroidUtils* bridge() const { return bridge_; }
  RecordFullStory* player() const { return full_; }
  void Step(int frames = 1);

  // Records scene `index` of the current story (a new story when index is 0): picks a
  // background, places two characters and a prop from the catalogue, drags the first around
  // by scripted touches for `seconds` while the voice comes from `voiceWav` (may be empty),
  // then stops and waits for the scene's playback.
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

// A stop asked for from a signal handler: a running export ends at the next frame and
// leaves nothing partial behind.
void RequestExportStop();
void ClearExportStop();
bool ExportStopRequested();

// A small "voice": a warbling tone with syllable-like bursts, as a 16-bit mono WAV.
bool WriteDemoVoice(const std::filesystem::path& path, double seconds);

}  // namespace app
