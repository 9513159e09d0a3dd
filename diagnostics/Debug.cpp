/*
 * Passes messages to the engine log, putting a tag before those that share the plain Log type;
 * everything but Log goes through devOnly, which writes nothing in release builds.
 */
#include "diagnostics/Debug.h"

#include <string>

#include "engine/core/Log.h"

namespace Debug {
namespace {
void devOnly(engine::LogType type, std::string_view prefix, std::string_view log) {
  // The caller has already built its message, so a release build saves only this write and the
  // joining.
  if constexpr (kDebugBuild) engine::Log::Write(type, std::string(prefix) + std::string(log));
}
}  // namespace

void Log(std::string_view log) { engine::Log::Write(engine::LogType::Log, log); }
void LogSpam(std::string_view log) { devOnly(engine::LogType::Log, "[spam] ", log); }
void LogError(std::string_view log) { devOnly(engine::LogType::Error, "", log); }
void LogWarning(std::string_view log) { devOnly(engine::LogType::Warning, "", log); }
void LogCheck(std::string_view log) { devOnly(engine::LogType::Log, "[check] ", log); }
void LogLoad(std::string_view log) { devOnly(engine::LogType::Log, "[load] ", log); }
void LogTODO(std::string_view log) { devOnly(engine::LogType::Log, "[todo] ", log); }
void LogException(std::string_view log) { devOnly(engine::LogType::Exception, "", log); }

}  // namespace Debug
