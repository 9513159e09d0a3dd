/*
 * Prints each message to stderr unless quieted, then passes it to the registered hooks; one mutex
 * guards the hook table, the id counter and the quiet flag.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine::Log {
namespace {
std::mutex g_mutex;
std::map<int, Hook>& hooks() {
  static std::map<int, Hook> h;
  return h;
}
int g_nextId = 1;
bool g_quiet = false;
const char* label(LogType t) {
  switch (t) {
    case LogType::Log: return "";
    case LogType::Warning: return "warning: ";
    case LogType::Error: return "error: ";
    case LogType::Exception: return "exception: ";
    case LogType::Assert: return "assert: ";
  }
  return "";
}
}  // namespace

void Write(LogType type, std::string_view message) {
  std::map<int, Hook> copy;
  {
    std::lock_guard lock(g_mutex);
    if (!g_quiet) {
      std::fprintf(stderr, "%s%.*s\n", label(type), static_cast<int>(message.size()), message.data());
    }
    copy = hooks();
  }
  std::string m(message);
  // Runs on the copy with the mutex released: a hook that calls AddHook or RemoveHook would
  // otherwise lock g_mutex twice. The map yields hooks in id order, which is registration order.
  for (auto& [id, hook] : copy) hook(m, std::string(), type);
}

int AddHook(Hook hook) {
  std::lock_guard lock(g_mutex);
  int id = g_nextId++;
  hooks()[id] = std::move(hook);
  return id;
}

void RemoveHook(int id) {
  std::lock_guard lock(g_mutex);
  hooks().erase(id);
}

void SetQuiet(bool quiet) {
  std::lock_guard lock(g_mutex);
  g_quiet = quiet;
}

}  // namespace engine::Log
