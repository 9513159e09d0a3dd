/*
 * Measures the free space where videos go, through an injected probe if one is set and statvfs
 * otherwise.
 */
#include "device/DiskSpace.h"

#include <sys/statvfs.h>

#include <system_error>

#include "engine/platform/Paths.h"

namespace {
std::function<long long()>& Probe() {
  static std::function<long long()> p;
  return p;
}
}  // namespace

long long DiskSpace::FreeMegabytes() {
  if (Probe()) return Probe()();
  std::error_code ec;
  const auto& dir = engine::Paths::MoviesDir();
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return -1;
  // f_bavail counts blocks open to ordinary users; widening it first keeps the product in 64 bits.
  unsigned long long bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
  return static_cast<long long>(bytes / (1024ull * 1024ull));
}

// An unknown size, -1, counts as not enough.
bool DiskSpace::SufficientFreeSpaceExists() { return FreeMegabytes() >= kMinimumFreeMegabytes; }

void DiskSpace::SetProbe(std::function<long long()> probe) { Probe() = std::move(probe); }
