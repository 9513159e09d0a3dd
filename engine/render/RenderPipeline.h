#pragma once
// The frame's drawing: every enabled camera (ascending depth) draws the scene's drawables
// and its camera layers; then the overlays draw on the frame. Installed as the engine's
// Render system.
//
// UI toolkit: a screen-space-camera or world-space canvas registers a camera layer (it
// is drawn after that camera's sprites, in the camera's target, with the camera's
// greyscale look); a screen-space-overlay canvas registers an overlay (drawn on the
// frame after all cameras). Lower sortOrder draws first; equal orders keep registration order.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class Host;

namespace RenderPipeline {

// Takes the renderer and registers the Render system (once). A second call replaces the
// renderer. Uninstall removes the system and destroys the renderer.
void Install(std::unique_ptr<Renderer> renderer);
void Uninstall();
Renderer* renderer();  // null when none installed

// Chooses and installs the back-end for a host. backend: "auto" (a window gets SDL's
// accelerated renderer, or our rasteriser presenting to it when SDL has none or its
// OpenGL is a software one; headless
// gets our rasteriser at the host's frame size), "sdl" or "software". Takes the window
// from the host (AttachRenderer) and uninstalls itself when the host shuts down.
// Returns the installed back-end's name, or "" (logged) when none could be made.
std::string InstallForHost(Host& host, const std::string& backend = "auto", int threads = 1);

// What the Render system runs each frame: BeginFrame, cameras, overlays, EndFrame.
// When no camera draws to the frame it is cleared to black. A probe pass runs first; when
// its key matches the last drawn frame's (nothing changed) the frame is neither drawn nor
// presented and the previous picture stays on screen and readable.
void RenderFrame();
// Skipping unchanged frames is on by default; off draws every frame.
void SetSkipUnchanged(bool on);
// The next frame is drawn whatever the probe says.
void Invalidate();
// Frames the probe found unchanged and skipped, since install.
long long framesSkipped();

using CameraLayerFn = std::function<void(Renderer&, Camera&)>;
using OverlayFn = std::function<void(Renderer&)>;
int AddCameraLayer(int sortOrder, CameraLayerFn fn);
int AddOverlay(int sortOrder, OverlayFn fn);
void Remove(int id);

// Used by Camera::Render.
void DrawCameraLayers(Renderer& r, Camera& cam);

}  // namespace RenderPipeline
}  // namespace engine
