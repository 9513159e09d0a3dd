// The command-line front-ends of the headless export and the demo story.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/ExportSession.h"
#include "app/ExportTools.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "recording/RecordSequence.h"
#include "story/StoryDataManager.h"

namespace app {

namespace {

// Shared by both tools. The negative defaults of story and introFrames mean "not given", which
// works because the parser accepts digits only and so cannot produce a negative number.
struct ToolArgs {
  std::filesystem::path dataDir, moviesDir, assetsDir, voice;
  int story = -1;
  std::string preset = "veryfast";
  int threads = 1;
  int width = 0, height = 0;  // --size; 0: the app's choice
  int introFrames = -1;       // --intro-frames: a shorter intro and outro (quick checks)
  double sceneSeconds = 3.0;  // --scene-seconds: how long each demo scene is recorded
  bool help = false;
};

// "WxH" with even sides within what the encoder and the memory of a child's tablet take.
bool ParseSize(const std::string& v, int& w, int& h) {
  constexpr int kMin = 64, kMaxW = 3840, kMaxH = 2160;
  const auto x = v.find('x');
  // At most four digits a side, which keeps std::stoi below from overflowing: "1280x720" passes
  // and "12800x720" does not.
  if (x == std::string::npos || x == 0 || x + 1 >= v.size() || x > 4 || v.size() - x - 1 > 4) return false;
  const std::string a = v.substr(0, x), b = v.substr(x + 1);
  // Digits only, so signs, spaces and a second x are refused before std::stoi, which would accept
  // "12x" as 12.
  if (a.find_first_not_of("0123456789") != std::string::npos || b.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // w and h are written before the range test, so they hold a usable size only when the result is
  // true.
  w = std::stoi(a);
  h = std::stoi(b);
  return w % 2 == 0 && h % 2 == 0 && w >= kMin && h >= kMin && w <= kMaxW && h <= kMaxH;
}

// Stops at the first bad option with the reason in error; a repeated option keeps its last value.
// wantStory tells the tools apart: --story is known only to export and --scene-seconds only to
// demo, and each falls through to "unknown option" in the other.
bool ParseArgs(const std::vector<std::string>& args, ToolArgs& out, std::string& error, bool wantStory) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own i forward, so the value is not read again as an option. The next
    // argument is taken whatever it looks like, even when it starts with dashes.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--data-dir" || a == "--movies-dir" || a == "--assets-dir" || a == "--voice") {
      if (!value(v)) return false;
      if (a == "--data-dir") out.dataDir = v;
      if (a == "--movies-dir") out.moviesDir = v;
      if (a == "--assets-dir") out.assetsDir = v;
      if (a == "--voice") out.voice = v;
    } else if (a == "--story" && wantStory) {
      if (!value(v)) return false;
      if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos) {
        error = "--story needs a slot number";
        return false;
      }
      out.story = std::stoi(v);
    } else if (a == "--preset") {
      if (!value(v)) return false;
      static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"};
      bool known = false;
      for (auto* p : kPresets) known = known || v == p;
      if (!known) {
        error = "unknown --preset " + v;
        return false;
      }
      out.preset = v;
    } else if (a == "--size") {
      if (!value(v)) return false;
      if (!ParseSize(v, out.width, out.height)) {
        error = "--size needs WIDTHxHEIGHT, even numbers from 64x64 to 3840x2160";
        return false;
      }
    } else if (a == "--intro-frames") {
      if (!value(v)) return false;
      // Up to 9999. Zero is allowed and leaves no intro or outro pictures.
      if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) {
        error = "--intro-frames needs a number";
        return false;
      }
      out.introFrames = std::stoi(v);
    } else if (a == "--scene-seconds" && !wantStory) {
      if (!value(v)) return false;
      char* end = nullptr;
      const double secs = std::strtod(v.c_str(), &end);
      // The range test is written as a negation so that "nan", which strtod accepts, is refused
      // too: comparisons with NaN are false. The test of *end refuses trailing text such as "3s".
      if (v.empty() || *end != '\0' || !(secs >= 0.2 && secs <= 60)) {
        error = "--scene-seconds needs a number from 0.2 to 60";
        return false;
      }
      out.sceneSeconds = secs;
    } else if (a == "--threads") {
      if (!value(v)) return false;
      // The order matters: std::stoi runs only once the text is known to be one or two digits,
      // since it throws on text that is not a number.
      if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) < 1) {
        error = "--threads needs a number from 1 to 99";
        return false;
      }
      out.threads = std::stoi(v);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // --help passes without a story, so the usage text can be asked for on its own.
  if (wantStory && out.story < 0 && !out.help) {
    error = "--story N is required";
    return false;
  }
  return true;
}

// A bar on a terminal; nothing when stderr is a file or a pipe.
std::function<void(double)> ProgressBar() {
  // An empty function, which Export tests for before calling.
  if (!isatty(2)) return {};
  // f must stay within 0 to 1, as Export keeps it; above 1, width - filled would turn negative and
  // become a huge length. At 0.5 the bar has 20 of its 40 cells filled. last starts at -1 so that
  // 0% is drawn too, and an unchanged percentage is not drawn again.
  return [last = -1](double f) mutable {
    int pct = static_cast<int>(f * 100);
    if (pct == last) return;
    last = pct;
    const int width = 40;
    int filled = pct * width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), pct);
    if (pct >= 100) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  };
}

// The story slot, the voice and the scene length are not passed on, because the tools use them
// directly. The screen size and the frame cap keep the defaults of ExportOptions.
ExportOptions OptionsFrom(const ToolArgs& t) {
  ExportOptions o;
  o.dataDir = t.dataDir;
  o.moviesDir = t.moviesDir;
  o.assetsDir = t.assetsDir;
  o.preset = t.preset;
  o.renderThreads = t.threads;
  o.filmWidth = t.width;
  o.filmHeight = t.height;
  o.introFrames = t.introFrames;
  return o;
}

// Only sets the flag, since little else may be done in a signal handler; the export loop does the
// cleaning up.
void OnSignal(int) { RequestExportStop(); }

// Routes SIGINT and SIGTERM to the stop flag for as long as it lives, then puts the former
// handlers back. Both tools declare it before the session, so it is destroyed after it and the
// handlers still apply while the session shuts down.
struct SignalGuard {
  struct sigaction oldInt {
  }, oldTerm{};
  SignalGuard() {
    // Cleared before the handlers go in, so a signal that arrives once they are installed is not
    // lost.
    ClearExportStop();
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
  }
  ~SignalGuard() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
  }
};

// Only the movie's path goes to stdout, so a script can capture it; errors go to stderr. 130 is
// the shell's usual code for an interrupted program and is used here for SIGTERM as well.
int Finish(const ExportResult& r, const char* tool) {
  if (!r.ok) {
    std::cerr << "storystage " << tool << ": " << r.error << "\n";
    return ExportStopRequested() ? 130 : 1;
  }
  std::cout << r.moviePath << "\n";
  return 0;
}

}  // namespace

int ExportToolMain(const std::vector<std::string>& args) {
  ToolArgs t;
  std::string error;
  if (!ParseArgs(args, t, error, true)) {
    std::cerr << "storystage export: " << error << "\n";
    return 2;
  }
  if (t.help) {
    std::cout << "usage: storystage export --story N [--data-dir D] [--movies-dir M] [--assets-dir A]"
                 " [--preset P] [--threads T] [--size WxH] [--intro-frames N]\n  films story slot N into the Movies "
                 "folder and prints the "
                 "path\n";
    return 0;
  }
  SignalGuard guard;
  engine::Log::SetQuiet(true);
  ExportSession session(OptionsFrom(t));
  const std::string path = StoryDataManager().GenerateFilepathForIndex(t.story);
  std::error_code ec;
  // The error_code overload returns false for a path that cannot be examined instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    engine::Log::SetQuiet(false);
    std::cerr << "storystage export: no story in slot " << t.story << "\n";
    return 1;
  }
  ExportResult r = session.Export(path, ProgressBar());
  engine::Log::SetQuiet(false);
  return Finish(r, "export");
}

int DemoToolMain(const std::vector<std::string>& args) {
  ToolArgs t;
  std::string error;
  if (!ParseArgs(args, t, error, false)) {
    std::cerr << "storystage demo: " << error << "\n";
    return 2;
  }
  if (t.help) {
    std::cout << "usage: storystage demo [--voice WAV] [--data-dir D] [--movies-dir M] [--assets-dir A] [--size WxH]"
                 " [--intro-frames N] [--scene-seconds S]\n"
                 "  records a story of two scenes with the catalogue's characters, scripted touches and a spoken\n"
                 "  voice, films it and prints the path\n";
    return 0;
  }
  SignalGuard guard;
  engine::Log::SetQuiet(true);
  // Built before the directory check below, because the constructor applies --data-dir and
  // DataDir() would otherwise not reflect it.
  ExportSession session(OptionsFrom(t));
  // The demo story is saved in the data directory: say so plainly when it cannot be.
  if (!engine::Paths::IsWritableDir(engine::Paths::DataDir())) {
    engine::Log::SetQuiet(false);
    std::cerr << "storystage demo: cannot write the story: the data directory " << engine::Paths::DataDir().string()
              << " is read-only\n";
    return 1;
  }
  // The voice is spoken at build time into the assets; without it the scenes are silent.
  std::filesystem::path voice = t.voice.empty() ? engine::Paths::AssetsDir() / "sounds/demo/voice.wav" : t.voice;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(voice, ec)) {
    std::cerr << "storystage demo: no voice at " << voice.string() << ", the scenes are silent\n";
    // A missing voice is not an error: the empty path is handed to RecordDemoScene as the
    // microphone source.
    voice.clear();
  }
  // Scene 0 creates the story and scene 1 adds to it, so the order is fixed and a failed first
  // scene skips the second.
  bool ok = session.RecordDemoScene(0, t.sceneSeconds, voice) && session.RecordDemoScene(1, t.sceneSeconds, voice);
  RecordSequence* rs = session.stage().recorder;
  if (!ok || !rs || !rs->currentStoryFilepath) {
    engine::Log::SetQuiet(false);
    std::cerr << "storystage demo: the demo story could not be recorded\n";
    return 1;
  }
  // Named and finished, as the naming screen leaves a story: an unfinished one would be
  // removed the next time the app starts.
  if (!rs->currentStoryMetadata) rs->currentStoryMetadata = std::make_shared<StoryMetadata>();
  // Set before SaveStoryName, the last save made here, so that the flag is in place when the story
  // is written.
  rs->currentStoryMetadata->completed = true;
  rs->SaveStoryName("Demo");
  if (!std::filesystem::is_regular_file(*rs->currentStoryFilepath, ec)) {
    engine::Log::SetQuiet(false);
    std::cerr << "storystage demo: the story could not be saved in " << engine::Paths::DataDir().string() << "\n";
    return 1;
  }
  // The film is made from the saved file, by the same path as the export tool, not from the
  // recording still in memory.
  ExportResult r = session.Export(*rs->currentStoryFilepath, ProgressBar());
  engine::Log::SetQuiet(false);
  return Finish(r, "demo");
}

}  // namespace app
