#pragma once
// Free space where videos are written. The probe can be replaced (tests inject a size).
#include <functional>

class DiskSpace {
 public:
  static constexpr long long kMinimumFreeMegabytes = 30;

  // Free megabytes of the Movies folder's file system (statvfs); -1 when unknown.
  static long long FreeMegabytes();
  // At least 30 MB free.
  static bool SufficientFreeSpaceExists();
  static void LogDiskSpaceAmount() {}

  // Replaces the probe; an empty function restores statvfs.
  static void SetProbe(std::function<long long()> probe);
};
