#pragma once
// A crash leaves a short report in the state directory: the signal, the time and a
// backtrace, written by our own handler with async-signal-safe calls only. The report holds
// no story content. The next start lists new reports in the log (never on screen) and keeps
// only the newest few.
#include <filesystem>
#include <string>
#include <vector>

namespace engine::CrashReport {

// Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT; after writing the report the signal
// takes its default course (the process still dies with it).
// `program` (name and version) heads the report.
void Install(const std::filesystem::path& dir, const std::string& program);
void Uninstall();

// Reports left by earlier runs that were not announced yet: each gets one log line and is
// marked as seen. At most `keep` reports stay on disk. Returns the announced files.
std::vector<std::filesystem::path> AnnouncePrevious(const std::filesystem::path& dir, int keep = 5);

}  // namespace engine::CrashReport
