#pragma once
// A fresh engine, data directory and preference file per test; built-in assets from the
// source tree. Frames are stepped with a fixed clock; downloads run against TestServer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/net/Reachability.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "tests/support/EngineReset.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace sstest {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root / "data");
    engine::Paths::SetDataDir(root / "data");
    // The built-in texts from the source tree, the fonts as the build copies them.
    std::filesystem::create_directories(root / "assets");
    for (const char* d : {"localisation", "texts"})
      std::filesystem::create_directory_symlink(std::filesystem::path(SS_SOURCE_DIR) / "assets" / d,
                                                root / "assets" / d);
    if (std::filesystem::exists(std::filesystem::path(SS_BINARY_DIR) / "assets/fonts"))
      std::filesystem::create_directory_symlink(std::filesystem::path(SS_BINARY_DIR) / "assets/fonts",
                                                root / "assets/fonts");
    engine::Paths::SetAssetsDir(root / "assets");
    engine::Prefs::SetFile(root / "data" / "prefs.json");
    engine::Reachability::SetOverride(engine::NetworkReachability::NotReachable);
    sstest::ResetEngine();
    engine::Engine::Get().SetClock(engine::MakeFixedClock(60));
  }
  void TearDown() override {
    sstest::ResetEngine();
    engine::Reachability::SetOverride(std::nullopt);
    engine::Paths::SetDataDir({});
    engine::Paths::SetAssetsDir({});
  }
  void Online() { engine::Reachability::SetOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork); }
  void Offline() { engine::Reachability::SetOverride(engine::NetworkReachability::NotReachable); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step();
  }
  // Steps frames (with a short real pause so loopback transfers progress) until `done`.
  bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      engine::Engine::Get().Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::string Read(const std::filesystem::path& p) {
    std::string s;
    engine::Paths::ReadFile(p, s);
    return s;
  }
  std::filesystem::path Data(const std::string& name) { return root / "data" / name; }

  sstest::QuietLog quiet_;
  sstest::TempDir tmp_{"ss_app"};
  const std::filesystem::path root = tmp_.path;
};

}  // namespace sstest
