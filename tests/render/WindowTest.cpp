// The window back-ends under a private X server: SDL's accelerated renderer and our
// rasteriser presenting to a window draw the test stage like the headless back-end.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "RenderTestScene.h"
#include "engine/core/Engine.h"
#include "engine/platform/Host.h"
#include "engine/render/RenderPipeline.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/EngineReset.h"

using namespace engine;
using namespace engine::rendertest;

// Mesa's GL drivers keep allocations until exit and are unloaded before the leak check;
// pinning them lets sanitizer builds name those allocations (and suppress them).
namespace {

void pinGraphicsLibraries() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> seen;
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    if (!seen.insert(path).second) continue;
    if (path.find("dri") != std::string::npos || path.find("mesa") != std::string::npos ||
        path.find("LLVM") != std::string::npos || path.find("gallium") != std::string::npos ||
        path.find("glapi") != std::string::npos) {
      dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
  }
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new sstest::Xvfb();
    std::string error;
    started_ = xvfb_->Start(error);
    error_ = error;
    if (started_) {
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
    }
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << error_;
    sstest::ResetEngine();
  }
  void TearDown() override {
    sstest::ResetEngine();
    RenderPipeline::Uninstall();
  }

  struct Pictures {
    Image frame, target, grey;
  };
  // The stage drawn by a renderer on the fixed clock: the frame, a render into a
  // half-size target, and a frame with the greyscale look.
  static Pictures drawStage(std::unique_ptr<Renderer> r) {
    sstest::ResetEngine();
    Engine::Get().SetClock(MakeFixedClock(30));
    RenderPipeline::Install(std::move(r));
    TestScene s = BuildTestScene();
    RunTestScene(s);
    Pictures p;
    p.frame = RenderPipeline::renderer()->ReadFrame();
    auto target = Texture::CreateTarget(kW / 2, kH / 2);
    s.camera->targetTexture = target;
    s.camera->Render();
    s.camera->targetTexture = nullptr;
    // A soft mask over the target: a radial fade drawn with the mask blend.
    Image m;
    m.width = m.height = 32;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float d = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f)) / 16.0f;
        uint8_t a = static_cast<uint8_t>(std::clamp(1.2f - d, 0.0f, 1.0f) * 255);
        m.rgba.insert(m.rgba.end(), {a, a, a, a});
      }
    auto mask = Texture::FromPremultiplied(m);
    Renderer& ren = *RenderPipeline::renderer();
    ren.BeginFrame();
    ren.SetRenderTarget(target);
    ren.DrawSprite(mask.get(), {}, Affine2D::Scale(kW / 2 / 32.0f, kH / 2 / 32.0f), Color::white(), BlendMode::Mask);
    ren.SetRenderTarget(nullptr);
    ren.EndFrame();
    p.target = target->image();
    s.camera->greyscale = true;
    s.burst->Stop(true);  // the frame below moves on; keep only still content
    s.comet->GetComponent<TrailRenderer>()->Clear();
    s.comet->GetComponent<TrailRenderer>()->emitting = false;
    Engine::Get().Step();
    p.grey = RenderPipeline::renderer()->ReadFrame();
    RenderPipeline::Uninstall();
    sstest::ResetEngine();
    return p;
  }

  static inline sstest::Xvfb* xvfb_ = nullptr;
  static inline bool started_ = false;
  static inline std::string error_;
};

struct SdlVideo {
  SDL_Window* window = nullptr;
  SdlVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window =
        SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kW, kH, SDL_WINDOW_SHOWN);
  }
  ~SdlVideo() {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

}  // namespace

TEST_F(Window, SdlAndSoftwareBackEndsAgreeOnTheStage) {
  Pictures soft = drawStage(MakeSoftwareRenderer(kW, kH));
  SdlVideo video;
  ASSERT_NE(video.window, nullptr) << SDL_GetError();
  auto sdl = MakeSdlRenderer(video.window);
  ASSERT_NE(sdl, nullptr) << "no accelerated SDL renderer under Xvfb (Mesa's GL drivers missing?)";
  pinGraphicsLibraries();
  ASSERT_EQ(sdl->width(), kW);
  ASSERT_EQ(sdl->height(), kH);
  Pictures gpu = drawStage(std::move(sdl));
  // Rounding of blends and filtering differs a little (measured: at most 4 levels with Mesa).
  struct Pair {
    const char* what;
    const Image& a;
    const Image& b;
  };
  for (const Pair& p : {Pair{"frame", gpu.frame, soft.frame}, Pair{"target", gpu.target, soft.target},
                        Pair{"greyscale", gpu.grey, soft.grey}}) {
    Diff d = Compare(p.a, p.b, 8);
    EXPECT_LE(d.over, p.a.width * p.a.height / 200)
        << p.what << ": pixels off by more than 8: " << d.over << ", max " << d.maxDiff;
  }
  int nonGrey = 0;
  for (size_t i = 0; i < gpu.grey.rgba.size(); i += 4)
    nonGrey += !(gpu.grey.rgba[i] == gpu.grey.rgba[i + 1] && gpu.grey.rgba[i + 1] == gpu.grey.rgba[i + 2]);
  EXPECT_EQ(nonGrey, 0);
}

TEST_F(Window, SoftwareBackEndPresentsToAWindowAndHostPicksABackEnd) {
  Pictures soft = drawStage(MakeSoftwareRenderer(kW, kH));
  {
    SdlVideo video;
    ASSERT_NE(video.window, nullptr) << SDL_GetError();
    Pictures shown = drawStage(MakeSoftwareWindowRenderer(video.window));
    pinGraphicsLibraries();
    EXPECT_EQ(shown.frame.rgba, soft.frame.rgba);
  }
  // The host's window gets SDL's renderer, or ours where OpenGL could only be software;
  // frames run and can be read back.
  HostOptions o;
  o.width = kW;
  o.height = kH;
  o.fps = 500;
  o.frames = 3;
  Host host(o);
  std::string error;
  ASSERT_TRUE(host.Init(&error)) << error;
  const std::string picked = RenderPipeline::InstallForHost(host);
  if (SoftwareGlOnly()) {
    EXPECT_EQ(picked, "software");
  } else {
    EXPECT_TRUE(picked == "sdl" || picked == "software") << picked;
  }
  EXPECT_TRUE(host.rendererAttached());
  BuildTestScene();
  EXPECT_EQ(host.Run(), 3);
  Image f = RenderPipeline::renderer()->ReadFrame(kW / 2, kH / 2);
  EXPECT_EQ(f.width, kW / 2);
  EXPECT_GT(CountNear(f, {0.36f, 0.61f, 0.91f}, 0.15f), 100);
  host.Shutdown();
  EXPECT_EQ(RenderPipeline::renderer(), nullptr);
}
