#pragma once
// Helpers of the voice suites; the shell and sox helpers are the audio suites' own.
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/TempDir.h"

namespace voicetest {

using audiotest::Capture;
using audiotest::ReadBytes;
using audiotest::Run;

// A fresh data directory per test, one level down in a TempDir so that paths which
// escape it land in the test's own directory too.
class DataDirFixture {
  sstest::TempDir tmp_{"ss_voice"};  // first: `dir` is made from it

 public:
  DataDirFixture() {
    std::filesystem::create_directories(dir);
    engine::Paths::SetDataDir(dir);
    engine::Prefs::SetFile(dir / "prefs.json");
  }
  ~DataDirFixture() { engine::Paths::SetDataDir({}); }
  const std::filesystem::path dir = tmp_ / "data";
};

// One number from `sox FILE -n stat` (e.g. "Maximum amplitude").
inline double SoxStat(const std::filesystem::path& f, const std::string& key) {
  std::string out = Capture("sox '" + f.string() + "' -n stat");
  auto at = out.find(key);
  if (at == std::string::npos) return -1e9;
  at = out.find(':', at);
  return std::stod(out.substr(at + 1));
}

inline std::string Soxi(const std::filesystem::path& f, const std::string& opt) {
  std::string s = Capture("soxi " + opt + " '" + f.string() + "'");
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace voicetest
