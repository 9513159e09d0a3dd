#pragma once
// Guards for the engine's log and for event subscriptions, scoped to a block.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace sstest {

// Keeps every log line written while it lives; `quiet` also keeps stderr short for tests
// that provoke errors on purpose.
class LogCapture {
 public:
  struct Line {
    std::string message;
    engine::LogType type;
  };
  explicit LogCapture(bool quiet = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  std::vector<std::string> messages(engine::LogType type) const;
  int count(engine::LogType type) const;
  // Whether some line of `type` holds `part`.
  bool Contains(engine::LogType type, std::string_view part) const;
  // Whether any line holds `part`.
  bool Contains(std::string_view part) const;
  int errors() const { return count(engine::LogType::Error); }
  int warnings() const { return count(engine::LogType::Warning); }
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int hook_ = 0;
  bool quiet_ = false;
};

// Only silences stderr while it lives.
class QuietLog {
 public:
  QuietLog() { engine::Log::SetQuiet(true); }
  ~QuietLog() { engine::Log::SetQuiet(false); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
};

// How many handlers an event gained since the guard was made, to check that what
// subscribes in a scope also unsubscribes.
template <class E>
class SubscriptionCount {
 public:
  explicit SubscriptionCount(const E& event) : event_(event), before_(event.size()) {}
  long added() const { return static_cast<long>(event_.size()) - static_cast<long>(before_); }

 private:
  const E& event_;
  std::size_t before_;
};

}  // namespace sstest
