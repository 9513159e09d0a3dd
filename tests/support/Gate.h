#pragma once
// Holds a worker thread at one point until the test lets it through, one pass per token:
// a stand-in for work slower than its caller, without clocks. Every wait is bounded so a
// broken test ends instead of hanging; timedOut() tells it happened.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sstest {

class Gate {
 public:
  static constexpr std::chrono::seconds kLimit{20};

  // Worker side: counts the arrival and waits for a token (or an open gate).
  void Pass() {
    std::unique_lock lock(mu_);
    ++arrivals_;
    cv_.notify_all();
    if (!cv_.wait_for(lock, kLimit, [&] { return open_ || tokens_ > 0; })) {
      timedOut_ = true;
      return;
    }
    if (!open_) --tokens_;
  }
  // Test side.
  void Release(int n = 1) {
    std::lock_guard lock(mu_);
    tokens_ += n;
    cv_.notify_all();
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Waits until the worker has arrived `n` times in all; false if it did not.
  bool WaitArrivals(int n) {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, kLimit, [&] { return arrivals_ >= n; })) timedOut_ = true;
    return arrivals_ >= n;
  }
  int arrivals() const {
    std::lock_guard lock(mu_);
    return arrivals_;
  }
  bool timedOut() const {
    std::lock_guard lock(mu_);
    return timedOut_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int arrivals_ = 0;
  int tokens_ = 0;
  bool open_ = false;
  bool timedOut_ = false;
};

}  // namespace sstest
