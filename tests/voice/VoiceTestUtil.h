#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"

namespace voicetest {

inline int Run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }

inline std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh data directory per test.
class DataDirFixture {
 public:
  DataDirFixture() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("ss_voice_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    engine::Paths::SetDataDir(dir);
    engine::Prefs::SetFile(dir / "prefs.json");
  }
  ~DataDirFixture() {
    engine::Paths::SetDataDir({});
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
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
