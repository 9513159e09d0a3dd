#pragma once
// The export and demo tools of the command line.
#include <string>
#include <vector>

namespace app {

// `storystage export --story N [--data-dir D] [--movies-dir M]`
int ExportToolMain(const std::vector<std::string>& args);
// `storystage demo [--voice WAV] [--data-dir D] [--movies-dir M]`: two scenes, then an export.
int DemoToolMain(const std::vector<std::string>& args);

}  // namespace app
