// A touch screen in a real window on a private X server: SDL finger events pushed into SDL's
// own queue travel through the window's input source, the engine's touches and the gesture
// hub, as a touch screen's would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/platform/Host.h"
#include "tests/platform/Xvfb.h"
#include "tests/recording/StageTest.h"

namespace {

using engine::Vec2;

constexpr int kW = 640, kH = 360;

class TouchScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!x_.Start(error)) GTEST_SKIP() << error;
    const char* old = std::getenv("DISPLAY");
    saved_ = old ? old : "";
    setenv("DISPLAY", x_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    engine::HostOptions o;
    o.width = kW;
    o.height = kH;
    o.title = "storystage-touch-xvfb";
    host_ = std::make_unique<engine::Host>(o);
    ASSERT_TRUE(host_->Init(&error)) << error;
    window_ = SDL_GetWindowID(host_->window());
    sstest::ResetEngine();
    engine::Paths::SetDataDir(data_.path);
    engine::Prefs::SetFile(data_.path / "prefs.json");
    if (const char* a = std::getenv("SS_ASSETS_DIR")) engine::Paths::SetAssetsDir(a);
    TestStage::Register(std::filesystem::path(SS_SOURCE_DIR) / "assets/catalogue/assets.json");
    stage = TestStage::Load();
    step();
  }
  void TearDown() override {
    if (host_) host_->Shutdown();
    host_.reset();
    sstest::ResetEngine();
    if (saved_.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", saved_.c_str(), 1);
  }

  static void step() { engine::Engine::Get().Step(0.02); }
  // One finger event of touch device `device` at window pixels `px` (origin bottom-left).
  void finger(Uint32 type, int id, Vec2 px, SDL_TouchID device = 77) const {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = 1000 + id;  // SDL's ids are large and arbitrary
    e.tfinger.x = px.x / kW;
    e.tfinger.y = 1.0f - px.y / kH;
    e.tfinger.pressure = 1;
    e.tfinger.windowID = window_;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // What SDL makes of a touch for programs that want clicks.
  void touchMouse(Uint32 type, Vec2 px) const {
    SDL_Event e{};
    e.type = type;
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(px.x);
    e.button.y = kH - 1 - static_cast<int>(px.y);
    e.button.windowID = window_;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  Vec2 screenOf(const SpawnableAsset* a) const { return stage.ScreenOf(a->transform().position()); }
  static float turn(const SpawnableAsset* a) {
    const float z = a->transform().eulerAngles().z;
    return z > 180 ? z - 360 : z;
  }

  TestStage stage;

 private:
  sstest::Xvfb x_;
  std::string saved_;
  std::unique_ptr<engine::Host> host_;
  Uint32 window_ = 0;
  sstest::TempDir data_{"ss_touch"};
};

TEST_F(TouchScreen, TapPinchAndTwistWithoutDoubledEvents) {
  SpawnableAsset* fox = stage.Spawn(0, {0, 0, 10});
  auto* face = dynamic_cast<TestEmoteDisplay*>(fox->m_emote.get());
  ASSERT_NE(face, nullptr);
  Vec2 c = screenOf(fox);

  // A tap, with the clicks SDL would make of it and a touch it would make of the mouse.
  finger(SDL_FINGERDOWN, 0, c);
  touchMouse(SDL_MOUSEBUTTONDOWN, c);
  finger(SDL_FINGERDOWN, 5, c + Vec2{1, 1}, SDL_MOUSE_TOUCHID);
  step();
  EXPECT_EQ(engine::Input::touchCount(), 1);
  EXPECT_TRUE(stage.pointer->m_isTouch());
  finger(SDL_FINGERUP, 0, c);
  touchMouse(SDL_MOUSEBUTTONUP, c);
  finger(SDL_FINGERUP, 5, c + Vec2{1, 1}, SDL_MOUSE_TOUCHID);
  step();
  step();
  EXPECT_TRUE(face->menuOpen);
  EXPECT_EQ(face->spawnCount, 1);
  EXPECT_FALSE(engine::Input::GetMouseButton(0));

  // Pinch: the second finger spreads from 50 to 70 pixels away, a change of 0.4.
  c = screenOf(fox);
  finger(SDL_FINGERDOWN, 0, c);
  finger(SDL_FINGERDOWN, 1, c + Vec2{50, 0});
  step();
  EXPECT_EQ(engine::Input::touchCount(), 2);
  EXPECT_FALSE(face->menuOpen);  // two fingers close the chooser
  for (int i = 1; i <= 4; ++i) {
    finger(SDL_FINGERMOTION, 1, c + Vec2{50.0f + 5 * i, 0});
    step();
  }
  EXPECT_NEAR(fox->transform().localScale().x, 1.4f, 0.02f);
  // A third finger changes nothing; the twist goes on with the first two.
  finger(SDL_FINGERDOWN, 2, c + Vec2{-60, -40});
  step();
  EXPECT_EQ(engine::Input::touchCount(), 3);
  for (int i = 1; i <= 6; ++i) {
    const float a = 45 * engine::kDeg2Rad * static_cast<float>(i) / 6;
    finger(SDL_FINGERMOTION, 1, c + Vec2{70 * std::cos(a), 70 * std::sin(a)});
    finger(SDL_FINGERMOTION, 2, c + Vec2{-60.0f - 3 * i, -40});
    step();
  }
  EXPECT_NEAR(turn(fox), 45, 0.5f);
  EXPECT_NEAR(fox->transform().localScale().x, 1.4f, 0.02f);
  for (int id : {0, 1, 2}) finger(SDL_FINGERUP, id, c);
  step();
  step();
  EXPECT_EQ(engine::Input::touchCount(), 0);
  EXPECT_FALSE(stage.handler->m_currentSelection);
}

}  // namespace
