#pragma once
// The app's logging facade. Log always reaches the engine log; the other levels
// are for development and do nothing in release builds.
#include <string_view>

namespace Debug {

#ifdef NDEBUG
inline constexpr bool kDebugBuild = false;
#else
inline constexpr bool kDebugBuild = true;
#endif

enum class logLevel { low = 0, mid = 1, high = 2 };

inline bool isDebugBuild() { return kDebugBuild; }

void Log(std::string_view log);
void LogSpam(std::string_view log);
void LogError(std::string_view log);
void LogWarning(std::string_view log);
void LogCheck(std::string_view log);
void LogLoad(std::string_view log);
void LogTODO(std::string_view log);
void LogException(std::string_view log);

}  // namespace Debug
