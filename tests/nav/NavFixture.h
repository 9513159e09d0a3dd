/*
 * Prepares the engine for navigation tests with a 1280 x 720 software renderer, an overlay canvas
 * and an event system. SetUp runs the base fixture first, then points data, preferences and assets
 * at the test's locations before any controller is looked up. Tests move time with Frames and
 * Seconds and send input through the touch helper, which steps frames by way of the same fixture.
 */
#pragma once
// A fresh engine with a software renderer, a canvas and an event system; preferences in a
// temporary directory; animator controllers from the source tree's assets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Ui.h"
#include "menu_ui/NavBehaviours.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "scene/BackgroundAnimationHandler.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"

namespace navtest {

using namespace engine;

class NavFixture : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Screen::SetSize(1280, 720);
    RenderPipeline::Install(MakeSoftwareRenderer(1280, 720));
    sandbox_.emplace("ss_nav");
    dir = sandbox_->path;
    Paths::SetDataDir(dir / "data");
    Prefs::SetFile(dir / "prefs.json");
    Paths::SetAssetsDir(std::filesystem::path(SS_SOURCE_DIR) / "assets");
    AnimatorControllers::Clear();
    ui::RegisterUiAnimProperties();
    RegisterMenuNavBehaviours();
    // These flags are static and outlive the engine's objects; a test that ended in mid-transition
    // would otherwise pass its raised flag on to the next.
    UI_TransitionHandler::s_isTransitioning = false;
    UI_BGAnimationHandler::s_isTransitioning = false;
    canvas = ui::Build::Canvas("Canvas", ui::RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
    events = ui::Build::EventSystem();
  }
  void TearDown() override {
    sstest::EngineTest::TearDown();
    RenderPipeline::Uninstall();
    AnimatorControllers::Clear();
    Paths::SetAssetsDir({});
    Paths::SetDataDir({});
    sandbox_.reset();
  }

  static constexpr double kFrame = 1.0 / 60;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(kFrame);
  }
  // Rounds to whole frames: 0.15 s is 9 frames, 0.04 s is 2.
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }

  // Canvas units (1920 x 1080 reference) to screen pixels on 1280 x 720.
  static Vec2 Px(Vec2 canvasPos) { return {640 + canvasPos.x * (2.0f / 3), 360 + canvasPos.y * (2.0f / 3)}; }
  // These take screen pixels, so canvas positions go through Px first: {300, 150} becomes {840,
  // 460}.
  void Down(Vec2 px) { touch.Down(px); }
  void Up(Vec2 px) { touch.Up(px); }
  void Tap(Vec2 px) { touch.Tap(px); }

  sstest::Touch touch{[this] { Frames(1); }};
  std::optional<sstest::TempDir> sandbox_;
  std::filesystem::path dir;
  SceneObject* canvas = nullptr;
  ui::EventSystem* events = nullptr;
};

}  // namespace navtest
