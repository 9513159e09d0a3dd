#pragma once
// The app's stage (recorder, asset handler, pointer, bridge, whole-story player, offline
// video recorder) with the menu screens on an overlay canvas and a screen handler; taps go
// through the engine's input queue to the real widgets.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ExportSession.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Ui.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/MenuScreens.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"
#include "tests/support/cast/TestStage.h"

namespace menutest {

namespace fs = std::filesystem;

using sstest::TempDir;

struct MenuStage {
  std::unique_ptr<app::ExportSession> session;
  MenuScreenSet screens;
  UI_ScreenHandler* handler = nullptr;
  engine::SceneObject* canvas = nullptr;

  // Panels animate only where asked: the animated road is the journey's, the edge cases
  // switch at once.
  MenuStage(const fs::path& data, const fs::path& movies, MenuBuildOptions options = {}, bool animated = false,
            int width = 960, int height = 540) {
    options.animated = animated;
    settleFrames = animated ? 12 : 2;
    engine::Prefs::SetFile(data / "prefs.json");
    ResetMenuLinks();
    app::ExportOptions o;
    o.dataDir = data;
    o.moviesDir = movies;
    o.screenWidth = width;
    o.screenHeight = height;
    // The test cast's stage with short title cards: the menus are what these tests drive.
    o.stageScene = [] {
      TestStage::RegisterFilmed(engine::Paths::AssetsDir() / "catalogue/assets.json", 0.3, 0.3);
      return std::string("filmed-stage");
    };
    session = std::make_unique<app::ExportSession>(o);
    canvas = engine::ui::Build::Canvas("Menus", engine::ui::RenderMode::ScreenSpaceOverlay, nullptr, 10);
    engine::ui::Build::EventSystem();
    screens = BuildMenuScreens(*canvas, options);
    auto* hobj = engine::Engine::Get().CreateObject("ScreenHandler");
    hobj->SetActive(false);
    handler = hobj->AddComponent<UI_ScreenHandler>();
    for (auto* s : {screens.home, screens.myStories, screens.naming, screens.share, screens.editor})
      handler->m_Screens.emplace_back(s);
    handler->m_firstScrren = 0;
    hobj->SetActive(true);
    ConnectMenuScreens(screens);
    Step(2);
  }
  ~MenuStage() {
    session.reset();
    ResetMenuLinks();
  }

  // Frames after a tap for the panels' in and out animations to end.
  int settleFrames = 2;
  void Step(int frames = 1) { session->Step(frames); }

  // Screen pixels (origin bottom-left) of the middle of a UI object.
  static engine::Vec2 Centre(engine::SceneObject* o) {
    engine::Vec3 c[4];
    engine::ui::RectOf(*o).SyncUp();
    engine::ui::RectOf(*o).GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  void Tap(engine::SceneObject* o) {
    engine::Vec2 p = Centre(o);
    sstest::Queue(engine::InputFrame::Kind::FingerDown, 0, p);
    Step(1);
    sstest::Queue(engine::InputFrame::Kind::FingerUp, 0, p);
    Step(settleFrames);
  }
  void Tap(engine::Component* c) { Tap(&c->object()); }
  void Type(const std::string& text) {
    sstest::QueueKey(engine::InputFrame::Kind::Text, text);
    Step(1);
  }
  // Steps until `done` holds or the frame budget runs out; false on timeout.
  template <class F>
  bool StepUntil(F done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step(1);
    }
    return done();
  }

  // The frame as a PNG next to the test's build outputs; with SS_UPDATE_SCREENS set also
  // into docs/screens of the source tree.
  void Shot(const std::string& name) { ShotAs("menu-" + name); }
  void ShotAs(const std::string& file) {
    Step(1);
    auto* r = engine::RenderPipeline::renderer();
    if (!r) return;
    engine::Image img = r->ReadFrame();
    engine::Unpremultiply(img);
    fs::path out = fs::path(SS_BINARY_DIR) / "menu-screens";
    std::error_code ec;
    fs::create_directories(out, ec);
    engine::SavePng(out / (file + ".png"), img);
    if (std::getenv("SS_UPDATE_SCREENS")) {
      fs::path docs = fs::path(SS_SOURCE_DIR) / "docs" / "screens";
      fs::create_directories(docs, ec);
      engine::SavePng(docs / (file + ".png"), img);
    }
  }
};

}  // namespace menutest
