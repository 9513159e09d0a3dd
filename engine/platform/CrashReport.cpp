/*
 * Writes a small report file when a fatal signal arrives, and on a later start logs and renames
 * the reports it finds. Install fills fixed global buffers and saves the previous signal actions;
 * onCrash builds the file from those buffers, then passes the signal on. AnnouncePrevious tells
 * new reports from seen ones by file name and opens a file only for its signal line. A crash is
 * reported only if Install ran before it, and Uninstall puts the saved actions back.
 */
#include "engine/platform/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace engine::CrashReport {
namespace {
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr const char* kPrefix = "crash-";
constexpr const char* kNew = ".txt";
constexpr const char* kSeen = ".seen.txt";

// Everything the handler needs is prepared before a crash: no allocation inside it.
char g_dir[4096] = "";
char g_program[128] = "";
bool g_installed = false;
// Indexed in step with kSignals.
struct sigaction g_old[sizeof kSignals / sizeof kSignals[0]];
alignas(16) char g_altStack[64 * 1024];

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (bad memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
  }
  return "signal";
}

// Small async-signal-safe writers.
void put(int fd, const char* s) {
  size_t n = std::strlen(s);
  // write may take only part of the text, so the rest is tried again; an error or a zero count
  // gives up.
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Builds the digits backwards from the end of the buffer and returns the first one: 407 is stored
// as 7, 0, 4. The do loop makes 0 print as "0".
char* formatUnsigned(unsigned long long v, char* end) {
  *--end = '\0';
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

void putNumber(int fd, unsigned long long v) {
  char buf[32];
  put(fd, formatUnsigned(v, buf + sizeof buf));
}

extern "C" void onCrash(int sig) {
  // crash-<seconds since 1970>-<pid>.txt
  char path[sizeof g_dir + 64];
  char num[32];
  size_t len = std::strlen(g_dir);
  std::memcpy(path, g_dir, len);
  // A piece that would not fit along with the closing NUL is dropped whole.
  auto append = [&](const char* s) {
    size_t n = std::strlen(s);
    if (len + n + 1 < sizeof path) {
      std::memcpy(path + len, s, n);
      len += n;
    }
  };
  append("/");
  append(kPrefix);
  append(formatUnsigned(static_cast<unsigned long long>(std::time(nullptr)), num + sizeof num));
  append("-");
  append(formatUnsigned(static_cast<unsigned long long>(::getpid()), num + sizeof num));
  append(kNew);
  path[len] = '\0';
  // O_EXCL refuses a name that already exists, so an earlier report is not overwritten. If opening
  // fails, the signal is still passed on below.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    put(fd, g_program);
    put(fd, " crashed\nsignal: ");
    putNumber(fd, static_cast<unsigned long long>(sig));
    put(fd, " ");
    put(fd, signalName(sig));
    put(fd, "\ntime: ");
    putNumber(fd, static_cast<unsigned long long>(std::time(nullptr)));
    put(fd, "\nbacktrace:\n");
    void* frames[64];
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, fd);
    ::fsync(fd);
    ::close(fd);
  }
  // Then whatever handled the signal before us (a sanitizer's report), else the default: the
  // process ends with the same signal (and a core if enabled).
  struct sigaction next {};
  next.sa_handler = SIG_DFL;
  // An earlier SIG_IGN is not restored, because the raised signal would then be ignored instead of
  // ending the process. The signal is blocked while this handler runs, so the raise takes effect
  // once it returns.
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] == sig && g_old[i].sa_handler != SIG_IGN) next = g_old[i];
  }
  ::sigaction(sig, &next, nullptr);
  ::raise(sig);
}

bool isReport(const fs::path& p, const char* suffix) {
  const std::string name = p.filename().string();
  const std::string s(suffix);
  // The size test comes before the subtraction, which would otherwise wrap on a short name.
  return name.rfind(kPrefix, 0) == 0 && name.size() > s.size() &&
         name.compare(name.size() - s.size(), s.size(), s) == 0;
}

// A seen report also ends in ".txt", so the suffix alone does not make it new.
bool isNewReport(const fs::path& p) { return isReport(p, kNew) && !isReport(p, kSeen); }

std::string signalLine(const fs::path& report) {
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    // Skips the eight characters of "signal: ", leaving for example "11 SIGSEGV (bad memory
    // access)".
    if (line.rfind("signal: ", 0) == 0) return line.substr(8);
  }
  return "unknown signal";
}
}  // namespace

void Install(const fs::path& dir, const std::string& program) {
  const std::string d = dir.string();
  // A path that does not fit with its NUL leaves the handlers uninstalled, as a shortened one
  // would name another directory.
  if (d.size() + 1 > sizeof g_dir) return;
  std::memcpy(g_dir, d.c_str(), d.size() + 1);
  const size_t n = std::min(program.size(), sizeof g_program - 1);
  std::memcpy(g_program, program.data(), n);
  g_program[n] = '\0';
  // backtrace() loads libgcc on first use; do that now, not inside the handler.
  void* warm[1];
  ::backtrace(warm, 1);
  // A stack overflow still gets its report.
  stack_t ss{};
  ss.ss_sp = g_altStack;
  ss.ss_size = sizeof g_altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = onCrash;
  sigemptyset(&sa.sa_mask);
  // SA_RESETHAND puts the default action back on entry, so the same fault inside the handler ends
  // the process instead of recursing.
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  // A repeated Install must not save our own handler as the earlier action, or onCrash would hand
  // the signal back to itself.
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, g_installed ? nullptr : &g_old[i]);
  g_installed = true;
}

void Uninstall() {
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_old[i], nullptr);
  g_installed = false;
}

std::vector<fs::path> AnnouncePrevious(const fs::path& dir, int keep) {
  std::vector<fs::path> announced, all;
  std::error_code ec;
  // With the error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    if (isNewReport(e.path())) announced.push_back(e.path());
  }
  std::sort(announced.begin(), announced.end());
  std::vector<fs::path> seen;
  for (const auto& p : announced) {
    Log::Warning("the last run ended in a crash (" + signalLine(p) + "); report: " + p.string());
    std::string name = p.filename().string();
    // For example, crash-100-7.txt becomes crash-100-7.seen.txt.
    fs::path to = p.parent_path() / (name.substr(0, name.size() - std::strlen(kNew)) + kSeen);
    fs::rename(p, to, ec);
    // After a failed rename the file keeps its new-report name and will be announced again at the
    // next start.
    seen.push_back(ec ? p : to);
  }
  // Old reports go, the newest stay (names sort by time).
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file(ec) && isReport(e.path(), kSeen)) all.push_back(e.path());
  }
  std::sort(all.begin(), all.end());
  // With 7 seen reports and keep 5, indexes 0 and 1 are removed. A negative keep removes nothing,
  // and it is tested before the cast to an unsigned type.
  for (size_t i = 0; keep >= 0 && i + static_cast<size_t>(keep) < all.size(); ++i) fs::remove(all[i], ec);
  return seen;
}

}  // namespace engine::CrashReport
