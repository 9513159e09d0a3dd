#pragma once
// The app's log on disk: every engine log line, stamped, appended to <dir>/storystage.log.
// The file is rotated when it passes a size (storystage.log.1 ... .N, oldest dropped), so
// the logs of a family computer never grow without bound. Only our own log files are ever
// renamed or removed.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine::LogFile {

struct Limits {
  std::uintmax_t maxBytes = 512 * 1024;  // one file
  int keep = 3;                          // rotated files kept beside the live one
};

// Starts writing (rotating first when the live file is already full). False, with a line
// on stderr only, when the file cannot be opened: the app then runs without a log file.
bool Open(const std::filesystem::path& dir, Limits limits = {});
// Stops writing; idempotent.
void Close();
std::filesystem::path Path();

// The name of the live file and of rotated file n (1 = the newest rotated).
constexpr const char* kFileName = "storystage.log";
std::filesystem::path RotatedPath(const std::filesystem::path& dir, int n);

}  // namespace engine::LogFile
