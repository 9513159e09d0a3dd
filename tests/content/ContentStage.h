#pragma once
// Fixture: a fresh engine with the test stage, the whole built-in catalogue's templates and
// a temporary data directory; fingers go through the engine's input queue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "tests/support/cast/TestStage.h"
#include "scene/ContentTemplates.h"
#include "scene/ObjectUtils.h"

class ContentStage : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::ResetInput();
    engine::Screen::SetSize(1280, 720);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dataDir_ = std::filesystem::temp_directory_path() / ("ss_content_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    engine::Paths::SetDataDir(dataDir_);
    engine::Prefs::SetFile(dataDir_ / "prefs.json");
    if (const char* a = std::getenv("SS_ASSETS_DIR")) engine::Paths::SetAssetsDir(a);
    ObjectUtils::SeedRandom(11);
    LoadStage();
  }
  void TearDown() override {
    engine::ResetInput();
    engine::Engine::Get().Reset();
    std::filesystem::remove_all(dataDir_);
  }
  void LoadStage() {
    engine::Engine::Get().Reset();
    engine::ResetInput();
    TestStage::Register(engine::Paths::AssetsDir() / "catalogue" / "assets.json");
    ContentTemplates::RegisterDefault();
    stage = TestStage::Load();
  }

  static void step(double dt = 1.0 / 30) { engine::Engine::Get().Step(dt); }
  static void queue(engine::InputFrame::Kind k, int id, engine::Vec2 px) { engine::QueueInput({k, id, px, {}}); }
  static void down(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerDown, id, px); }
  static void move(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerMove, id, px); }
  static void up(int id, engine::Vec2 px) { queue(engine::InputFrame::Kind::FingerUp, id, px); }

  TestStage stage;
  std::filesystem::path dataDir_;
};
