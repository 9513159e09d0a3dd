/*
 * Process-wide settings are made first, then the engine is reset and the stage registered and
 * loaded, so loading already sees the right screen size, directories and random seed. A test may
 * load the stage again midway: the scene is new, but files written under the data directory
 * remain. Finger helpers only queue events, so a step has to follow before the scene can react to
 * them.
 */
#pragma once
// Fixture: a fresh engine with the test stage, a temporary data directory and helpers
// that drive fingers through the engine's input queue.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "scene/ObjectUtils.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"
#include "tests/support/cast/TestAssets.h"
#include "tests/support/cast/TestStage.h"

class StageTest : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    engine::Screen::SetSize(1280, 720);
    engine::Paths::SetDataDir(dataDir_);
    engine::Prefs::SetFile(dataDir_ / "prefs.json");
    if (const char* a = std::getenv("SS_ASSETS_DIR")) engine::Paths::SetAssetsDir(a);
    // A fixed seed makes random choices in the scene the same on each run.
    ObjectUtils::SeedRandom(7);
    LoadStage();
  }
  // A fresh scene over the same data directory (as after restarting the app).
  void LoadStage(bool voice = false) {
    // Resetting drops the old scene, so asset pointers taken from the earlier stage must not be
    // used afterwards.
    sstest::ResetEngine();
    TestStage::Register(std::filesystem::path(SS_SOURCE_DIR) / "assets/catalogue/assets.json", voice);
    stage = TestStage::Load();
  }

  static void step(double dt = 0.02) { engine::Engine::Get().Step(dt); }
  static void queue(engine::InputFrame::Kind k, int id, engine::Vec2 px) { sstest::Queue(k, id, px); }
  void down(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerDown, id, px); }
  void move(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerMove, id, px); }
  void up(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerUp, id, px); }
  engine::Vec2 screenOf(const SpawnableAsset* a) const { return stage.ScreenOf(a->transform().position()); }

  TestStage stage;
  sstest::TempDir data_{"ss_rec"};
  // This refers into data_, so data_ must be declared before it.
  const std::filesystem::path& dataDir_ = data_.path;
};
