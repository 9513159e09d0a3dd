#pragma once
// Capture test tools: no app flow drives them; a test scene binds them to controls.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"

// Collects the names of frame pictures at a chosen rate (no picture is written).
class ScreenshotRecord : public engine::Singleton<ScreenshotRecord> {
 public:
  engine::Vec2 startScale{};
  engine::Vec2 currentScale{};
  float m_timer = 0;
  float m_timeout = 0;
  int m_currentShot = 0;
  bool m_recording = false;
  std::unique_ptr<std::vector<std::string>> m_filepaths;

  void OnEnable() override;
  void LateUpdate() override;
  void SetFPS(const std::string& fps);
  void SetScale(float scale);
  void ToggleRecord();
  void StartRecording();
  void StopRecording();
  void CleanupScreenshots();

 private:
  void applyResolution();
};

// Saves a screenshot "<count>.png" in the data directory when Space goes down.
class ScreenCapture : public engine::Component {
 public:
  int supersize = 1;
  int count = 0;
  void Update() override;
};

// Moves an object for 300 frames at a fixed 30 fps, for checking a recording by eye.
class RecordTest : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> objectToMove;
  engine::Vec2 originalPosition{};
  engine::Vec2 targetPosition{};
  float timePassed = 0;
  int vSyncCount = 0;
  int frameTarget = 0;
  int currentFrame = 0;
  bool recording = false;

  void TestRecord();
  void LateUpdate() override;
};

// The frame-rate settings RecordTest changes (the host's pacing reads them).
namespace device::frame_pacing {
int vSyncCount();
void setVSyncCount(int n);
int targetFrameRate();  // -1: the host's default
void setTargetFrameRate(int fps);
}  // namespace device::frame_pacing
