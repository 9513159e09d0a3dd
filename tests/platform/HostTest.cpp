/*
 * Drives a Host from Init through its frames to Shutdown, once headless with scripted input and
 * once with a window on a private X server. In the headless test, taps from the script pass
 * through the host's frames into Input, where a component in the loaded scene counts them. Each
 * test ends with another host whose Init must fail, for want of its script or of a display.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Xvfb.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Host.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
class HostTest : public sstest::EngineTest {};

// Counts touches in their Began phase on each Update, so a tap adds one however many frames it
// lasts.
class Watcher : public Component {
 public:
  int began = 0;
  void Update() override {
    for (auto& t : Input::touches()) {
      if (t.phase == TouchPhase::Began) ++began;
    }
  }
};
}  // namespace

TEST_F(HostTest, HeadlessRunsItsFramesOnAFixedClockWithScriptedInput) {
  const sstest::TempFile scriptFile("script.txt", "ss_host");
  const fs::path& script = scriptFile.path;
  { std::ofstream(script) << "# two taps\nframe 2 tap 0 10 10\nframe 5 tap 0 50 50\n"; }
  Engine::Get().RegisterScene("S", [](Scene&) { Engine::Get().CreateObject("w")->AddComponent<Watcher>(); });
  HostOptions o;
  o.headless = true;
  o.fps = 25;
  o.frames = 10;
  o.width = 320;
  o.height = 200;
  o.script = script;
  Host host(o);
  std::string error;
  ASSERT_TRUE(host.Init(&error)) << error;
  EXPECT_EQ(host.window(), nullptr);
  EXPECT_EQ(Host::Current(), &host);
  EXPECT_EQ(Screen::width(), 320);
  Engine::Get().LoadSceneNow("S");
  Watcher* w = Engine::Get().FindObjectOfType<Watcher>();
  EXPECT_EQ(host.Run(), 10);
  EXPECT_EQ(w->began, 2);
  // Ten frames at 25 fps make 0.4 seconds. The tolerance of 1e-9 can hold only if time advances by
  // the fixed step and not by the wall clock.
  EXPECT_NEAR(Time::realtimeSinceStartup(), 10 / 25.0, 1e-9);
  EXPECT_FALSE(host.clearedAFrame());
  host.Shutdown();
  EXPECT_TRUE(Engine::Get().activeScene().roots().empty());
  fs::remove(script);

  HostOptions bad;
  bad.headless = true;
  bad.script = script;  // gone now
  Host second(bad);
  sstest::QuietLog quiet;
  EXPECT_FALSE(second.Init(&error));
}

TEST_F(HostTest, WindowOpensClearsAndClosesOnRequest) {
  // Declared before the host so that it is destroyed after it: the server must outlive the window.
  sstest::Xvfb x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  setenv("DISPLAY", x.display().c_str(), 1);
  // With these two variables gone, a Wayland session or a forced video driver on the developer's
  // machine cannot draw SDL away from the private server.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(Host::DisplayProblem(), "");

  HostOptions o;
  o.width = 320;
  o.height = 240;
  o.fps = 200;
  {
    Host host(o);
    ASSERT_TRUE(host.Init(&error)) << error;
    ASSERT_NE(host.window(), nullptr);
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_EQ(Screen::height(), 240);
    EXPECT_TRUE(host.RunFrame());
    EXPECT_TRUE(host.clearedAFrame());

    // A renderer module takes over the window: the host stops clearing.
    host.AttachRenderer();
    SDL_Renderer* r = SDL_CreateRenderer(host.window(), -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    host.OnShutdown([r] { SDL_DestroyRenderer(r); });
    EXPECT_TRUE(host.RunFrame());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(host.RunFrame());
    EXPECT_TRUE(Engine::Get().quitRequested());
    // The quit request is still in force, so Run returns without a single frame.
    EXPECT_EQ(host.Run(), 0);
    host.Shutdown();
    EXPECT_EQ(host.window(), nullptr);
  }
  unsetenv("DISPLAY");
  EXPECT_NE(Host::DisplayProblem(), "");
  Host none(o);
  EXPECT_FALSE(none.Init(&error));
  EXPECT_NE(error.find("display"), std::string::npos);
}
