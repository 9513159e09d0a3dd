// Preferences file reader under hostile input: no crash; a damaged file is moved aside and
// reads as empty; an accepted file keeps its values through a write and a fresh read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

namespace fs = std::filesystem;

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

fs::path g_dir;

void RemoveDir() {
  std::error_code ec;
  if (!g_dir.empty()) fs::remove_all(g_dir, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  // Every run writes the file durably; tmpfs keeps the flushes cheap.
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "ss_fuzz_prefs_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_dir = tmpl;
  std::atexit(RemoveDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = g_dir / "prefs.json";
  const fs::path aside = g_dir / "prefs.json.damaged";
  std::error_code ec;
  fs::remove(aside, ec);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  engine::Prefs::SetFile(file);

  const int i = engine::Prefs::GetInt("a", -7);
  const float f = engine::Prefs::GetFloat("b", -7.5f);
  const std::string s = engine::Prefs::GetString("c", "none");
  const bool hasA = engine::Prefs::HasKey("a");
  if (fs::exists(aside, ec)) {
    // Damaged: nothing was kept.
    if (hasA || i != -7 || f != -7.5f || s != "none") Fail("a damaged file still gave values");
    if (fs::exists(file, ec)) Fail("damaged file not moved aside");
    return 0;
  }
  // Accepted: a write persists everything; a fresh read gives the same answers.
  engine::Prefs::SetString("fuzz_marker", "x");
  engine::Prefs::Reload();
  if (engine::Prefs::GetInt("a", -7) != i) Fail("int changed through a write");
  const float f2 = engine::Prefs::GetFloat("b", -7.5f);
  if (!(f2 == f || (f2 != f2 && f != f))) Fail("float changed through a write");
  if (engine::Prefs::GetString("c", "none") != s) Fail("string changed through a write");
  if (engine::Prefs::HasKey("a") != hasA) Fail("key set changed through a write");
  if (engine::Prefs::GetString("fuzz_marker") != "x") Fail("written value lost");
  if (fs::exists(aside, ec)) Fail("own output judged damaged");
  return 0;
}
