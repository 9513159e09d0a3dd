/*
 * Reads the command line and decides what the process does. Main treats a first argument without a
 * leading dash as a command and hands the remaining arguments to its entry in the command table.
 * Anything else goes through ParseAppOptions, which fills an AppOptions or explains the first
 * problem it meets; then help, version or the application itself runs. Mistakes found here are
 * reported on the error stream and give exit code 2.
 */
#include <charconv>
#include <cstdlib>
#include <iostream>

#include "app/Commands.h"

#ifndef SS_VERSION
// Fallback for builds that don't define the version themselves.
#define SS_VERSION "0.0.0"
#endif

namespace app {
namespace {
// Accepts a whole decimal number within lo and hi, both included. The parse must use up the entire
// string, so "12x", "+5", an empty string and a number too big for long long all fail. The output
// is written only on success.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Splits at the first lower-case x: "1280x720" gives 1280 and 720, while "1280x" and "1280x720x2"
// fail because the second part is not a plain number. Both parts are checked before either output
// changes, so a bad size leaves the defaults in place.
bool parseSize(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  long long a, b;
  if (!parseInt(s.substr(0, x), 16, 16384, a) || !parseInt(s.substr(x + 1), 16, 16384, b)) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}
}  // namespace

std::string VersionString() { return std::string("storystage ") + SS_VERSION; }

void PrintUsage(std::ostream& out) {
  out << "usage: storystage [options]\n"
         "       storystage <command> [arguments]\n"
         "\n"
         "options:\n"
         "  --help               show this help and exit\n"
         "  --version            show the version and exit\n"
         "  --headless           run without a window: fixed frame clock, scripted input\n"
         "  --frames N           stop after N frames\n"
         "  --fps N              frames per second (the fixed clock headless, the frame cap in a window)\n"
         "  --window WxH         window or frame size in pixels (default: as the window was last time, else\n"
         "                       1280x720); F11 switches full screen\n"
         "  --script FILE        play scripted input from FILE\n"
         "  --scene NAME         start in scene NAME\n"
         "  --data-dir DIR       private data directory\n"
         "  --assets-dir DIR     built-in assets directory\n"
         "  --movies-dir DIR     folder where videos are saved\n"
         "  --mic FILE           use a WAV file as the microphone\n"
         "  --renderer NAME      auto, sdl or software\n"
         "  --offline            behave as if there were no network\n"
         "  --screenshot FILE    save the last frame as PNG when the run ends\n"
         "  --localisation-url URL, --store-config-url URL   content-server addresses\n"
         "  --analytics-url URL  send the usage records there (https; none by default)\n";
  const auto& cmds = Commands();
  if (!cmds.empty()) {
    out << "\ncommands:\n";
    // Summaries line up 19 characters after the start of the name: a name of 9 letters is followed
    // by 10 spaces. Names of 19 or more still get one space.
    for (const auto& [name, c] : cmds)
      out << "  " << name << std::string(name.size() < 19 ? 19 - name.size() : 1, ' ') << c.summary << "\n";
  }
}

// Options are applied as they are read, so a repeated one takes its last value, and after a
// failure the struct may be partly filled and should not be used.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i], value;
    bool hasInline = false;
    // Splits "--fps=30" into the name "--fps" and the value "30". Only the first equals sign
    // counts, so a URL value may contain more of them.
    if (arg.rfind("--", 0) == 0) {
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    // Uses the inline value if there is one, otherwise takes the next argument and moves i past
    // it, so that the loop doesn't read it as an option. It must therefore be called just once per
    // option.
    auto needValue = [&]() -> bool {
      if (hasInline) return true;
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    // Refuses "--headless=no" instead of quietly switching the flag on.
    auto flag = [&](bool& f) -> bool {
      if (hasInline) {
        error = "option " + arg + " takes no value";
        return false;
      }
      f = true;
      return true;
    };
    long long n = 0;
    if (arg == "--help" || arg == "-h") {
      if (!flag(o.help)) return false;
    } else if (arg == "--version") {
      if (!flag(o.version)) return false;
    } else if (arg == "--headless") {
      if (!flag(o.headless)) return false;
    } else if (arg == "--frames") {
      if (!needValue()) return false;
      if (!parseInt(value, 1, 1000000000LL, n)) {
        error = "--frames needs a whole number of at least 1, not '" + value + "'";
        return false;
      }
      o.frames = n;
    } else if (arg == "--fps") {
      if (!needValue()) return false;
      if (!parseInt(value, 1, 1000, n)) {
        error = "--fps needs a whole number from 1 to 1000, not '" + value + "'";
        return false;
      }
      o.fps = static_cast<double>(n);
    } else if (arg == "--window") {
      if (!needValue()) return false;
      if (!parseSize(value, o.width, o.height)) {
        error = "--window needs WIDTHxHEIGHT (16 to 16384 each), not '" + value + "'";
        return false;
      }
      o.sizeGiven = true;
    } else if (arg == "--offline") {
      if (!flag(o.offline)) return false;
    } else if (arg == "--script" || arg == "--scene" || arg == "--data-dir" || arg == "--assets-dir" ||
               arg == "--movies-dir" || arg == "--mic" || arg == "--renderer" || arg == "--localisation-url" ||
               arg == "--store-config-url" || arg == "--screenshot" || arg == "--analytics-url") {
      if (!needValue()) return false;
      // needValue accepts an inline value even when it is empty, as in "--scene=", so that case is
      // caught here.
      if (value.empty()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      if (arg == "--script") o.script = value;
      if (arg == "--scene") o.scene = value;
      if (arg == "--data-dir") o.dataDir = value;
      if (arg == "--assets-dir") o.assetsDir = value;
      if (arg == "--movies-dir") o.moviesDir = value;
      if (arg == "--mic") o.mic = value;
      if (arg == "--screenshot") o.screenshot = value;
      if (arg == "--renderer") o.renderer = value;
      if (arg == "--localisation-url") o.localisationUrl = value;
      if (arg == "--store-config-url") o.storeConfigUrl = value;
      if (arg == "--analytics-url") o.analyticsUrl = value;
    } else {
      // Quotes the argument as it was typed, since arg may have lost its inline value by now.
      // Stray words after the options also end up here.
      error = "unknown option '" + args[i] + "' (see --help)";
      return false;
    }
  }
  return true;
}

int Main(const std::vector<std::string>& args) {
  // An empty first argument is not taken for a command; it falls through to the option parser,
  // which rejects it as unknown.
  if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
    const auto& cmds = Commands();
    auto it = cmds.find(args[0]);
    if (it == cmds.end()) {
      std::cerr << "storystage: unknown command '" << args[0] << "' (see --help)\n";
      return 2;
    }
    // The command gets only what follows its name, and its result becomes the result of Main.
    return it->second.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  AppOptions o;
  std::string error;
  if (!ParseAppOptions(args, o, error)) {
    std::cerr << "storystage: " << error << "\n";
    return 2;
  }
  // Help and version are answered before RunApp, so no window, log or data directory is touched.
  // Help wins if both are given.
  if (o.help) {
    PrintUsage(std::cout);
    return 0;
  }
  if (o.version) {
    std::cout << VersionString() << "\n";
    return 0;
  }
  return RunApp(o);
}

}  // namespace app
