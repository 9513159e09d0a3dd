/*
 * Copies engine log lines into an append-only file that rotates by size. Open fills the shared
 * State and then adds a Log hook, so a log call reaches writeLine, which stamps the line, rotates
 * if it would not fit, and writes it. One mutex guards the descriptor, size and paths; an fd of -1
 * means closed and makes writeLine drop the line.
 */
#include "engine/platform/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace engine::LogFile {
namespace {
struct State {
  std::mutex mutex;
  fs::path dir;
  Limits limits;
  int fd = -1;
  std::uintmax_t size = 0;
  int hook = 0;
};

State& S() {
  static State s;
  return s;
}

const char* label(LogType t) {
  switch (t) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
    case LogType::Assert: return "assert";
  }
  return "info";
}

int openLive(const fs::path& dir) {
  // Owner-only: a log line may carry a story's name.
  return ::open((dir / kFileName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// Shifts .1 -> .2 ... and the live file to .1; the oldest beyond `keep` goes. Called with the
// mutex held; the live file is reopened empty.
void rotate(State& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  std::error_code ec;
  fs::remove(RotatedPath(s.dir, s.limits.keep), ec);
  // Highest number first, so no rename lands on a file still needed: with keep 3, .3 is removed,
  // .2 becomes .3, .1 becomes .2, then the live file becomes .1.
  for (int n = s.limits.keep - 1; n >= 1; --n) fs::rename(RotatedPath(s.dir, n), RotatedPath(s.dir, n + 1), ec);
  if (s.limits.keep >= 1)
    fs::rename(s.dir / kFileName, RotatedPath(s.dir, 1), ec);
  else
    fs::remove(s.dir / kFileName, ec);
  s.fd = openLive(s.dir);
  s.size = 0;
}

void writeLine(LogType type, const std::string& message) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.fd < 0) return;
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string line = std::string(stamp) + " " + label(type) + ": " + message + "\n";
  // An empty file takes a line of any length, since rotating would not help it fit. Otherwise,
  // with maxBytes 1024, size 1000 and a 30-byte line give 1030, so rotation comes first.
  if (s.size > 0 && s.size + line.size() > s.limits.maxBytes) rotate(s);
  if (s.fd < 0) return;
  // One write per line, so lines of two runs never interleave mid-line.
  if (::write(s.fd, line.data(), line.size()) > 0) s.size += line.size();
}
}  // namespace

fs::path RotatedPath(const fs::path& dir, int n) { return dir / (std::string(kFileName) + "." + std::to_string(n)); }

bool Open(const fs::path& dir, Limits limits) {
  Close();
  State& s = S();
  {
    std::lock_guard lock(s.mutex);
    s.dir = dir;
    s.limits = limits;
    if (s.limits.maxBytes < 1024) s.limits.maxBytes = 1024;
    if (s.limits.keep < 0) s.limits.keep = 0;
    s.fd = openLive(dir);
    if (s.fd < 0) {
      std::fprintf(stderr, "warning: cannot write the log file in %s\n", dir.c_str());
      return false;
    }
    std::error_code ec;
    // The file may hold lines from an earlier run, so counting starts at its present length.
    s.size = fs::file_size(dir / kFileName, ec);
    if (ec) s.size = 0;
    if (s.size >= s.limits.maxBytes) rotate(s);
  }
  // The lock is released by now; writeLine takes the same mutex, which is not recursive.
  s.hook = Log::AddHook([](const std::string& m, const std::string&, LogType t) { writeLine(t, m); });
  return true;
}

void Close() {
  State& s = S();
  if (s.hook) Log::RemoveHook(s.hook);
  s.hook = 0;
  std::lock_guard lock(s.mutex);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

fs::path Path() {
  std::lock_guard lock(S().mutex);
  return S().dir.empty() ? fs::path() : S().dir / kFileName;
}

}  // namespace engine::LogFile
