#pragma once
// A fresh engine with the editor scene built in code: software renderer at 1280 x 720, the
// null audio output with the file microphone, a temporary data directory, the source
// tree's assets, a fixed 30 fps clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "editor_ui/EditorScreen.h"
#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GSRecordingLine.h"
#include "editor_ui/UI_GSTopBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/BackgroundAnimationHandler.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"

namespace editortest {
using namespace engine;

// A private data directory with its preferences, and the build's assets (generated art and
// fonts) when the test runner names them; the animator controllers are read afresh.
inline void OpenSandbox(std::optional<sstest::TempDir>& sandbox, std::filesystem::path& dir) {
  sandbox.emplace("ss_editor");
  dir = sandbox->path;
  std::filesystem::create_directories(dir / "data");
  Paths::SetDataDir(dir / "data");
  Prefs::SetFile(dir / "prefs.json");
  // A returning parent who has read and accepted the agreements: no legal scene, no terms popup.
  Prefs::SetInt("SEEN_GDPR", 1);
  Prefs::SetString("first_use_new", "done");
  Prefs::SetString("gdpr_accepted", "done");
  const char* built = std::getenv("SS_ASSETS_DIR");
  Paths::SetAssetsDir(built ? std::filesystem::path(built) : std::filesystem::path(SS_SOURCE_DIR) / "assets");
  AnimatorControllers::Clear();
}

inline void CloseSandbox(std::optional<sstest::TempDir>& sandbox) {
  AnimatorControllers::Clear();
  Paths::SetAssetsDir({});
  Paths::SetDataDir({});
  sandbox.reset();
}

// The main scene's tests: a fresh data directory and no services left from the last test.
class SandboxTest : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    OpenSandbox(sandbox_, dir);
    UI_GameScreenHandler::s_services = {};
  }
  void TearDown() override {
    sstest::EngineTest::TearDown();
    CloseSandbox(sandbox_);
  }

  std::optional<sstest::TempDir> sandbox_;
  std::filesystem::path dir;
};

class EditorFixture : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Screen::SetSize(width_, height_);
    // Frames are not drawn (software drawing of every frame is slow); a picture installs
    // the renderer for one frame.
    Mixer::Get().Reset();
    Microphone::Reset();
    Audio::Init(Audio::Output::Null);
    OpenSandbox(sandbox_, dir);
    UI_TransitionHandler::s_isTransitioning = false;
    UI_BGAnimationHandler::s_isTransitioning = false;
    UI_GameScreenHandler::s_services = {};
    UI_GameScreenHandler::s_PlayingCountdown = false;
    StartupQuality::m_lowQuality = false;
    editor_ui::editor_scene::RegisterShared();
    Engine::Get().RegisterScene("EditorTest", [this](Scene&) { s = editor_ui::editor_scene::Build(); });
    Engine::Get().LoadSceneNow("EditorTest");
    Frames(2);
    config = Config::instance();
    recorder = RecordSequence::instance();
    assets = SceneObjectHandler::instance();
    config->m_maxSequenceTime = 2;
    config->m_autoScrollTime = 0;
  }
  void TearDown() override {
    sstest::EngineTest::TearDown();
    Microphone::Reset();
    Audio::Shutdown();
    RenderPipeline::Uninstall();
    StartupQuality::m_lowQuality = false;
    UI_GameScreenHandler::s_services = {};
    CloseSandbox(sandbox_);
  }

  static constexpr double kFrame = 1.0 / 30;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(kFrame);
  }
  void Seconds(double sec) { Frames(static_cast<int>(std::lround(sec * 30))); }
  // Runs frames until `done` or `limit` seconds passed; true when done.
  template <class F>
  bool Until(F done, double limit = 20) {
    for (int i = 0; i < static_cast<int>(limit * 30); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }

  // Screen pixels of a UI object's centre.
  static Vec2 Centre(SceneObject* o) {
    ui::Canvas::UpdateAll();  // this frame's layout, as the event system will see it
    auto* rt = o->GetComponent<ui::RectTransform>();
    Affine2D a;
    if (!rt || !rt->PixelAffine(a)) return {-1, -1};
    const Vec2 p = a.Apply(rt->rect().center());
    return {p.x, static_cast<float>(Screen::height()) - p.y};  // pixel rows run down, input counts up
  }
  static Vec2 Centre(Component* c) { return Centre(&c->object()); }
  void Down(Vec2 px) { touch.Down(px); }
  void Move(Vec2 px) { touch.Move(px); }
  void Up(Vec2 px) { touch.Up(px); }
  // A frame more after the release, for what the tap starts.
  void Tap(Vec2 px) {
    touch.Tap(px);
    Frames(1);
  }
  void Tap(Component* c) { Tap(Centre(c)); }
  // A slow drag in steps.
  void Drag(Vec2 from, Vec2 to, int steps = 12) {
    touch.Drag(from, to, steps);
    Frames(1);
  }
  Vec2 ScreenOf(Vec3 world) const { return Camera::main()->WorldToScreenPoint(world).xy(); }

  bool Shot(const std::string& name) {
    if (!render_) return false;
    RenderPipeline::Install(MakeSoftwareRenderer(width_, height_));
    Frames(1);
    Image img = RenderPipeline::renderer()->ReadPixels(RectI{0, 0, width_, height_});
    RenderPipeline::Uninstall();
    auto outDir = std::filesystem::path(SS_SOURCE_DIR) / "docs/screens";
    if (!std::getenv("SS_WRITE_SCREENS")) outDir = dir;
    std::filesystem::create_directories(outDir);
    return SavePng(outDir / ("editor-" + name + ".png"), img);
  }

  UI_GameScreenHandler* gs() const { return s.handler; }
  currentPhase phase() const { return s.handler->m_phase; }
  bool open(UI_SwitchableScreen* p) const { return p && p->object().activeInHierarchy() && p->m_isOpen; }

  int width_ = 1280, height_ = 720;
  bool render_ = false;
  sstest::Touch touch{[this] { Frames(1); }};
  std::optional<sstest::TempDir> sandbox_;
  std::filesystem::path dir;
  EditorScreen s;
  Config* config = nullptr;
  RecordSequence* recorder = nullptr;
  SceneObjectHandler* assets = nullptr;
};

}  // namespace editortest
