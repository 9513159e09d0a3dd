#pragma once
// The engine's log: every message goes to stderr (and to any hooks, e.g. a log view).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Log, Warning, Error, Exception, Assert };

namespace Log {
void Write(LogType type, std::string_view message);
inline void Info(std::string_view m) { Write(LogType::Log, m); }
inline void Warning(std::string_view m) { Write(LogType::Warning, m); }
inline void Error(std::string_view m) { Write(LogType::Error, m); }

using Hook = std::function<void(const std::string& message, const std::string& stack, LogType type)>;
// Returns an id for RemoveHook.
int AddHook(Hook hook);
void RemoveHook(int id);
// Silences stderr (tests that provoke errors on purpose keep their output short).
void SetQuiet(bool quiet);
}  // namespace Log

}  // namespace engine
