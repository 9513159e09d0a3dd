/*
 * Records log messages through a hook for as long as the object lives, so tests can ask what was
 * logged. The hook appends message and type to one list, and the queries scan that list.
 */
#include "tests/support/LogCapture.h"

namespace sstest {

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
  if (quiet_) engine::Log::SetQuiet(true);
  hook_ = engine::Log::AddHook([this](const std::string& m, const std::string&, engine::LogType t) {
    lines_.push_back({m, t});
  });
}

LogCapture::~LogCapture() {
  // The hook holds this object's address, so it has to go before lines_ is destroyed.
  engine::Log::RemoveHook(hook_);
  if (quiet_) engine::Log::SetQuiet(false);
}

std::vector<std::string> LogCapture::messages(engine::LogType type) const {
  std::vector<std::string> out;
  for (const Line& l : lines_) {
    if (l.type == type) out.push_back(l.message);
  }
  return out;
}

int LogCapture::count(engine::LogType type) const {
  int n = 0;
  for (const Line& l : lines_) n += l.type == type;
  return n;
}

bool LogCapture::Contains(engine::LogType type, std::string_view part) const {
  for (const Line& l : lines_) {
    if (l.type == type && l.message.find(part) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::Contains(std::string_view part) const {
  for (const Line& l : lines_) {
    if (l.message.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace sstest
