#pragma once
// Shared fixture: a fresh engine with a software renderer and an event system, and helpers
// that script touches and mouse input frame by frame.
#include <gtest/gtest.h>

#include "engine/anim/AnimProperties.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/UiAnim.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Touch.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

class UiTest : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Screen::SetSize(1280, 720);
    RenderPipeline::Install(MakeSoftwareRenderer(1280, 720));
    canvas = Build::Canvas("Canvas", RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
    events = Build::EventSystem();
  }
  void TearDown() override {
    sstest::EngineTest::TearDown();
    RenderPipeline::Uninstall();
  }
  // Canvas units to screen pixels (1920 x 1080 reference on 1280 x 720).
  static Vec2 Px(Vec2 canvasPos) { return {640 + canvasPos.x * (2.0f / 3), 360 + canvasPos.y * (2.0f / 3)}; }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(1.0 / 60);
  }
  void Touch(InputFrame::Kind k, Vec2 p, int finger = 0) { touch.Send(k, p, finger); }
  void Down(Vec2 p, int finger = 0) { touch.Down(p, finger); }
  void Move(Vec2 p, int finger = 0) { touch.Move(p, finger); }
  void Up(Vec2 p, int finger = 0) { touch.Up(p, finger); }
  // Down at a, moves in `steps` frames to b, up at b.
  void Drag(Vec2 a, Vec2 b, int steps) { touch.Drag(a, b, steps); }
  sstest::Touch touch{[this] { Frame(); }};
  SceneObject* canvas = nullptr;
  ui::EventSystem* events = nullptr;
};

}  // namespace uitest
