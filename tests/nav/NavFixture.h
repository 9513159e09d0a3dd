#pragma once
// A fresh engine with a software renderer, a canvas and an event system; preferences in a
// temporary directory; animator controllers from the source tree's assets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>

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

namespace navtest {

using namespace engine;

class NavFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Get().Reset();
    ResetInput();
    Screen::SetSize(1280, 720);
    RenderPipeline::Install(MakeSoftwareRenderer(1280, 720));
    char tmpl[] = "/tmp/ss_nav_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    Paths::SetDataDir(dir / "data");
    Prefs::SetFile(dir / "prefs.json");
    Paths::SetAssetsDir(std::filesystem::path(SS_SOURCE_DIR) / "assets");
    AnimatorControllers::Clear();
    ui::RegisterUiAnimProperties();
    RegisterMenuNavBehaviours();
    UI_TransitionHandler::s_isTransitioning = false;
    UI_BGAnimationHandler::s_isTransitioning = false;
    canvas = ui::Build::Canvas("Canvas", ui::RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
    events = ui::Build::EventSystem();
  }
  void TearDown() override {
    Engine::Get().Reset();
    ResetInput();
    RenderPipeline::Uninstall();
    AnimatorControllers::Clear();
    Paths::SetAssetsDir({});
    Paths::SetDataDir({});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static constexpr double kFrame = 1.0 / 60;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }

  // Canvas units (1920 x 1080 reference) to screen pixels on 1280 x 720.
  static Vec2 Px(Vec2 canvasPos) { return {640 + canvasPos.x * (2.0f / 3), 360 + canvasPos.y * (2.0f / 3)}; }
  void Down(Vec2 px) {
    QueueInput({InputFrame::Kind::FingerDown, 0, px, {}});
    Frames(1);
  }
  void Up(Vec2 px) {
    QueueInput({InputFrame::Kind::FingerUp, 0, px, {}});
    Frames(1);
  }
  void Tap(Vec2 px) {
    Down(px);
    Up(px);
  }

  std::filesystem::path dir;
  SceneObject* canvas = nullptr;
  ui::EventSystem* events = nullptr;
};

}  // namespace navtest
