#include "engine/render/RenderPipeline.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Host.h"
#include "engine/render/Camera.h"

namespace engine::RenderPipeline {

namespace {
struct Hook {
  int id;
  int order;
  CameraLayerFn layer;
  OverlayFn overlay;
};
struct State {
  std::unique_ptr<Renderer> renderer;
  int systemId = -1;
  int nextId = 1;
  std::vector<Hook> hooks;  // sorted by order, stable
  bool skipUnchanged = true;
  bool haveKey = false;
  uint64_t lastKey = 0;
  long long skipped = 0;
};
State& state() {
  static State* s = new State();  // outlives static teardown of the engine
  return *s;
}

int add(Hook h) {
  State& s = state();
  h.id = s.nextId++;
  auto pos =
      std::upper_bound(s.hooks.begin(), s.hooks.end(), h.order, [](int o, const Hook& x) { return o < x.order; });
  int id = h.id;
  s.hooks.insert(pos, std::move(h));
  return id;
}

// Hooks may add or remove hooks while they run: iterate over a copy of the ids.
template <class F>
void each(F&& f) {
  std::vector<Hook> copy = state().hooks;
  for (const Hook& h : copy) {
    bool live = std::any_of(state().hooks.begin(), state().hooks.end(), [&](const Hook& x) { return x.id == h.id; });
    if (live) f(h);
  }
}
}  // namespace

void Install(std::unique_ptr<Renderer> renderer) {
  State& s = state();
  s.renderer = std::move(renderer);
  s.haveKey = false;
  s.skipped = 0;
  if (s.systemId < 0) s.systemId = Engine::Get().AddSystem(SystemPhase::Render, [] { RenderFrame(); });
}

void Uninstall() {
  State& s = state();
  if (s.systemId >= 0) Engine::Get().RemoveSystem(s.systemId);
  s.systemId = -1;
  s.renderer.reset();
}

Renderer* renderer() { return state().renderer.get(); }

std::string InstallForHost(Host& host, const std::string& backend, int threads) {
  std::unique_ptr<Renderer> r;
  if (backend != "auto" && backend != "sdl" && backend != "software") {
    Log::Error("Renderer: unknown back-end " + backend);
    return "";
  }
  if (SDL_Window* w = host.window()) {
    host.AttachRenderer();
    // "auto" leaves OpenGL alone when it could only be a software one: ours is faster
    // and loads no driver.
    if (backend == "sdl") r = MakeSdlRenderer(w);
    if (backend == "auto" && !SoftwareGlOnly()) r = MakeSdlRenderer(w, false, true);
    if (!r && backend == "sdl") {
      Log::Error("Renderer: the SDL back-end is not available on this window");
      return "";
    }
    if (!r) r = MakeSoftwareWindowRenderer(w, threads);
  } else {
    if (backend == "sdl") {
      Log::Error("Renderer: the SDL back-end needs a window");
      return "";
    }
    r = MakeSoftwareRenderer(host.options().width, host.options().height, threads);
  }
  if (!r) return "";
  std::string name = r->name();
  Install(std::move(r));
  host.OnShutdown([] { Uninstall(); });
  return name;
}

namespace {
void drawAll(Renderer& r) {
  auto cams = Camera::allCameras();
  if (std::none_of(cams.begin(), cams.end(), [](Camera* c) { return !c->targetTexture; })) r.Clear(Color::black());
  for (Camera* c : cams) c->Render();
  each([&](const Hook& h) {
    if (h.overlay) h.overlay(r);
  });
}
}  // namespace

void RenderFrame() {
  State& s = state();
  Renderer* r = renderer();
  if (!r) return;
  if (s.skipUnchanged) {
    // Walking the scene without touching pixels costs a small part of drawing it; an
    // idle screen then costs next to nothing and the host sleeps to its frame cap.
    r->BeginProbe();
    drawAll(*r);
    uint64_t key = r->EndProbe();
    bool redraw = r->WindowNeedsRedraw();
    if (s.haveKey && key == s.lastKey && !redraw) {
      ++s.skipped;
      return;
    }
    s.lastKey = key;
    s.haveKey = true;
  }
  r->BeginFrame();
  drawAll(*r);
  r->EndFrame();
}

void SetSkipUnchanged(bool on) {
  state().skipUnchanged = on;
  state().haveKey = false;
}

void Invalidate() { state().haveKey = false; }

long long framesSkipped() { return state().skipped; }

int AddCameraLayer(int sortOrder, CameraLayerFn fn) { return add({0, sortOrder, std::move(fn), nullptr}); }
int AddOverlay(int sortOrder, OverlayFn fn) { return add({0, sortOrder, nullptr, std::move(fn)}); }

void Remove(int id) {
  auto& h = state().hooks;
  h.erase(std::remove_if(h.begin(), h.end(), [id](const Hook& x) { return x.id == id; }), h.end());
}

void DrawCameraLayers(Renderer& r, Camera& cam) {
  each([&](const Hook& h) {
    if (h.layer) h.layer(r, cam);
  });
}

}  // namespace engine::RenderPipeline
