#pragma once
// The storystage command line: `storystage [options]` runs the app; `storystage <command> ...`
// runs a tool. A tool is one line in the table in Commands.cpp.
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace app {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string summary;  // one line for --help
  CommandFn run;        // gets the arguments after the command name
};

// Tools by name, e.g. "story", "rtl", "export".
const std::map<std::string, Command>& Commands();

struct AppOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  long long frames = 0;  // 0: until quit
  double fps = 0;        // 0: the host's default
  int width = 1280;
  int height = 720;
  bool sizeGiven = false;  // --window: the remembered window size and place are not used
  std::filesystem::path dataDir, assetsDir, moviesDir, script;
  std::string scene;          // empty: the default first scene
  std::filesystem::path mic;  // a WAV file as the microphone
  std::string renderer = "auto";
  bool offline = false;
  std::filesystem::path screenshot;  // the last frame as PNG when the run ends
  std::string localisationUrl, storeConfigUrl;
  std::string analyticsUrl;  // the analytics endpoint; empty keeps the records local
};

// Parses the app's options (everything after the program name). False with a one-line
// reason in `error` on a bad or unknown option.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
void PrintUsage(std::ostream& out);
std::string VersionString();

// The whole program: dispatches to a tool or runs the app. Returns the exit code.
int Main(const std::vector<std::string>& args);
// Runs the app with parsed options.
int RunApp(const AppOptions& options);

}  // namespace app
