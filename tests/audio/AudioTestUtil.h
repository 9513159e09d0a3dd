#pragma once
// Shared helpers of the audio suites: sox as the peer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"

namespace audiotest {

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

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Samples as sox decodes them (32-bit float, interleaved).
inline std::vector<float> SoxFloats(const std::filesystem::path& file) {
  auto raw = file.string() + ".f32";
  if (Run("sox '" + file.string() + "' -t f32 -e floating-point '" + raw + "'") != 0) return {};
  auto b = ReadBytes(raw);
  std::vector<float> out(b.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], b.data() + 4 * i, 4);
  return out;
}

// Keeps the error and warning lines while alive (stderr stays quiet).
using LogCounter = sstest::LogCapture;

}  // namespace audiotest
