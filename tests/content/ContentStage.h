/*
 * Gives content tests a loaded stage and simulated fingers. SetUp fixes screen size, folders and
 * random seed, then calls LoadStage, which a test may call again to go on with a fresh engine and
 * the same data folder. The finger helpers queue input and step() advances the engine, so a
 * gesture is a series of both.
 */
#pragma once
// Fixture: a fresh engine with the test stage, the whole built-in catalogue's templates and
// a temporary data directory; fingers go through the engine's input queue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "scene/ContentTemplates.h"
#include "scene/ObjectUtils.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"
#include "tests/support/cast/TestStage.h"

class ContentStage : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    engine::Screen::SetSize(1280, 720);
    engine::Paths::SetDataDir(dataDir_);
    engine::Prefs::SetFile(dataDir_ / "prefs.json");
    if (const char* a = std::getenv("SS_ASSETS_DIR")) engine::Paths::SetAssetsDir(a);
    // A fixed seed lets each run draw the same random numbers.
    ObjectUtils::SeedRandom(11);
    LoadStage();
  }
  // The reset comes first because the templates are registered with the new engine. It replaces
  // stage, so pointers obtained from the old one end here.
  void LoadStage() {
    sstest::ResetEngine();
    TestStage::Register(engine::Paths::AssetsDir() / "catalogue" / "assets.json");
    scene::content_templates::RegisterDefault();
    stage = TestStage::Load();
  }

  static void step(double dt = 1.0 / 30) { engine::Engine::Get().Step(dt); }
  static void queue(engine::InputFrame::Kind k, int id, engine::Vec2 px) { sstest::Queue(k, id, px); }
  static void down(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerDown, id, px); }
  static void move(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerMove, id, px); }
  static void up(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerUp, id, px); }

  TestStage stage;
  sstest::TempDir data_{"ss_content"};
  const std::filesystem::path& dataDir_ = data_.path;
};
