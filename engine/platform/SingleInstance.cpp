#include "engine/platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

namespace engine::SingleInstance {
namespace {
int g_fd = -1;
std::atomic<bool> g_raise{false};
bool g_handlerInstalled = false;

extern "C" void onRaiseSignal(int) { g_raise.store(true); }

long readPid(int fd) {
  char buf[32] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(buf, nullptr, 10);
}
}  // namespace

Result Acquire(const std::filesystem::path& dataDir) {
  Result r;
  if (g_fd >= 0) {
    r.outcome = Outcome::Acquired;
    return r;
  }
  if (!g_handlerInstalled) {
    struct sigaction sa {};
    sa.sa_handler = onRaiseSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &sa, nullptr);
    g_handlerInstalled = true;
    std::atexit(Release);
  }
  int fd = ::open((dataDir / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return r;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    r.outcome = Outcome::AlreadyRunning;
    r.otherPid = readPid(fd);
    ::close(fd);
    // The holder may not have written its id yet; without one there is nobody to ask.
    if (r.otherPid > 0 && r.otherPid != ::getpid()) ::kill(static_cast<pid_t>(r.otherPid), SIGUSR1);
    return r;
  }
  const long left = readPid(fd);
  r.outcome = left > 0 ? Outcome::TookOverStale : Outcome::Acquired;
  r.otherPid = left;
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Should the write fail we still hold the lock; a second start then finds no id to signal
  // and only leaves.
  const bool written =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  if (written) ::fsync(fd);
  g_fd = fd;
  return r;
}

void Release() {
  if (g_fd < 0) return;
  // Empty first: an empty file after the lock goes means a clean exit.
  const bool emptied = ::ftruncate(g_fd, 0) == 0;
  (void)emptied;
  ::flock(g_fd, LOCK_UN);
  ::close(g_fd);
  g_fd = -1;
}

bool TakeRaiseRequest() { return g_raise.exchange(false); }

}  // namespace engine::SingleInstance
