#pragma once
// One app per data directory. The running app holds an advisory lock on <data>/storystage.lock
// (flock: the kernel drops it when the process ends, even after kill -9) with its process id
// written inside. A second start finds the lock held, asks the holder to bring its window to
// the front (SIGUSR1) and leaves. A lock file whose process is gone is simply taken over.
#include <filesystem>
#include <string>

namespace engine::SingleInstance {

enum class Outcome {
  Acquired,        // we are the app
  TookOverStale,   // as Acquired; an earlier run ended without releasing (crash, kill -9)
  AlreadyRunning,  // another app holds the lock; it was asked to raise its window
  Failed,          // the lock file cannot be made; run anyway, without the guard
};

struct Result {
  Outcome outcome = Outcome::Failed;
  long otherPid = 0;  // the holder (AlreadyRunning) or the run that left the lock (TookOverStale)
};

Result Acquire(const std::filesystem::path& dataDir);
// Empties and unlocks the file; idempotent. Also run at exit.
void Release();

// True once since the last call when another start asked us to come to the front.
bool TakeRaiseRequest();

constexpr const char* kLockName = "storystage.lock";

}  // namespace engine::SingleInstance
