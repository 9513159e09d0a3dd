/*
 * Frame-rate pass-throughs to engine::Time sit beside components that act on the engine's
 * per-frame calls. ScreenshotRecord sets the renderer's size as a scale of the screen size noted
 * in OnEnable, and while recording it adds a file name to its list each time its timer runs out.
 * ScreenCapture reads back a frame on a key press. RecordTest fixes the pacing, then slides an
 * object towards a target from LateUpdate.
 */
#include "device/CaptureTools.h"

#include <cmath>
#include <cstdlib>
#include <system_error>

#include "diagnostics/Debug.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace device::frame_pacing {
// The engine's own settings: the window's host paces its frames by them.
int vSyncCount() { return engine::Time::vSyncCount(); }
void setVSyncCount(int n) { engine::Time::setVSyncCount(n); }
int targetFrameRate() { return engine::Time::targetFrameRate(); }
void setTargetFrameRate(int fps) { engine::Time::setTargetFrameRate(fps); }
}  // namespace device::frame_pacing

void ScreenshotRecord::OnEnable() {
  startScale = {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  currentScale = startScale;
}

void ScreenshotRecord::applyResolution() {
  // Rounds up, so a fractional size such as 404.5 becomes 405; sizes outside 1 to 8192 leave the
  // renderer as it was.
  int w = static_cast<int>(std::ceil(currentScale.x));
  int h = static_cast<int>(std::ceil(currentScale.y));
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
  if (auto* r = engine::RenderPipeline::renderer()) r->Resize(w, h);  // windows follow their window
}

void ScreenshotRecord::SetFPS(const std::string& fps) {
  // atoi gives 0 for text that is not a number, so such text is refused here together with zero
  // and negative rates, before the division below.
  int n = std::atoi(fps.c_str());
  if (n <= 0) {
    Debug::Log("ScreenshotRecord: bad frame rate '" + fps + "'");
    return;
  }
  m_timeout = 1.0f / static_cast<float>(n);
  applyResolution();
}

void ScreenshotRecord::SetScale(float scale) {
  // Scales from the starting size, not the current one, so calls don't compound: 0.5 given twice
  // still means half.
  currentScale = {startScale.x * scale, startScale.y * scale};
  applyResolution();
}

void ScreenshotRecord::ToggleRecord() {
  if (!m_recording)
    StartRecording();
  else
    StopRecording();
}

void ScreenshotRecord::StartRecording() {
  m_recording = true;
  // Each recording starts with a fresh list, while the shot number runs on from the last one.
  m_filepaths = std::make_unique<std::vector<std::string>>();
}

void ScreenshotRecord::StopRecording() { m_recording = false; }

void ScreenshotRecord::LateUpdate() {
  if (!m_recording) return;
  // With a timeout of 0, before any SetFPS, this test fails at once and a name is added every
  // frame.
  if (m_timer < m_timeout) {
    m_timer += engine::Time::deltaTime();
  } else {
    if (m_filepaths) m_filepaths->push_back(engine::Paths::DataPathString() + std::to_string(m_currentShot) + ".png");
    ++m_currentShot;
    m_timer = 0;
  }
}

void ScreenshotRecord::CleanupScreenshots() {
  if (!m_filepaths) return;
  // The error code overloads keep a missing or locked file from throwing, so the loop reaches the
  // rest of the list.
  std::error_code ec;
  for (const auto& p : *m_filepaths)
    if (std::filesystem::exists(p, ec)) std::filesystem::remove(p, ec);
  m_filepaths.reset();
}

void ScreenCapture::Update() {
  if (!engine::Input::GetKeyDown("Space")) return;
  auto* r = engine::RenderPipeline::renderer();
  if (r) {
    int f = supersize < 1 ? 1 : (supersize > 4 ? 4 : supersize);
    engine::Image img = r->ReadFrame(r->width() * f, r->height() * f);
    engine::SavePng(engine::Paths::DataDir() / (std::to_string(count) + ".png"), img);
  }
  // Counts the key press even when there is no renderer to read from.
  ++count;
}

void RecordTest::TestRecord() {
  vSyncCount = device::frame_pacing::vSyncCount();
  frameTarget = device::frame_pacing::targetFrameRate();
  device::frame_pacing::setVSyncCount(0);
  device::frame_pacing::setTargetFrameRate(30);
  currentFrame = 0;
  timePassed = 0;
  if (auto* o = objectToMove.get()) {
    auto p = o->transform().position();
    originalPosition = {p.x, p.y};
  }
  recording = true;
}

void RecordTest::LateUpdate() {
  if (!recording) return;
  timePassed += engine::Time::deltaTime();
  ++currentFrame;
  if (currentFrame < 300) {
    if (auto* o = objectToMove.get()) {
      // 300 frames at 30 fps last 10 seconds, so t runs from 0 to 1 over the run; at 5 seconds the
      // object is halfway.
      float t = std::fmin(std::fmax(timePassed / 10.0f, 0.0f), 1.0f);
      auto z = o->transform().position().z;
      o->transform().setPosition({originalPosition.x + (targetPosition.x - originalPosition.x) * t,
                                  originalPosition.y + (targetPosition.y - originalPosition.y) * t, z});
    }
  } else {
    recording = false;
  }
}
