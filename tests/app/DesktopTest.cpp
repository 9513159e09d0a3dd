// The app as a desktop window under Xvfb: one app per data directory (a second start raises
// the first, a lock left by kill -9 is taken over) and the window's place, size and full
// screen kept across runs. Driven with xdotool, as a person's window manager would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/Xvfb.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
const std::string kExe = std::string(SS_BINARY_DIR) + "/app/storystage";

std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits until `text` shows in the file (a running app's output); false after `seconds`.
bool waitFor(const fs::path& file, const std::string& text, int seconds = 60) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    if (readAll(file).find(text) != std::string::npos) return true;
  }
  return false;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One desktop session: a private X server, a data and a state directory of its own.
struct Desktop {
  sstest::Xvfb x;
  sstest::TempDir dir{"ss_desktop"};
  sstest::ProcessOptions opts;

  bool Start(std::string& error) {
    if (!x.Start(error)) return false;
    opts.env = {{"DISPLAY", x.display()},
                {"WAYLAND_DISPLAY", ""},
                {"SDL_VIDEODRIVER", ""},
                {"SDL_AUDIODRIVER", "dummy"},
                {"XDG_STATE_HOME", (dir / "state").string()}};
    return true;
  }
  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> a{
        kExe, "--offline", "--data-dir", (dir / "data").string(), "--movies-dir", (dir / "movies").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  pid_t Launch(const std::string& logName, std::vector<std::string> extra = {}) {
    return sstest::StartProcess(Args(std::move(extra)), dir / logName, opts);
  }
  std::string Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> a{"xdotool"};
    a.insert(a.end(), args.begin(), args.end());
    return sstest::RunProcess(a, opts).out;
  }
  // The app's windows, once there is one (the log line comes a moment before it is mapped).
  std::vector<std::string> AppWindows() const {
    std::vector<std::string> ids;
    for (int tries = 0; tries < 100 && ids.empty(); ++tries) {
      if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::stringstream ss(Xdotool({"search", "--class", "storystage"}));
      for (std::string line; std::getline(ss, line);)
        if (!line.empty()) ids.push_back(line);
    }
    return ids;
  }
};
}  // namespace

TEST(Desktop, SecondStartRaisesTheFirstAndAStaleLockIsTakenOver) {
  Desktop d;
  std::string error;
  ASSERT_TRUE(d.Start(error)) << error;
  pid_t first = d.Launch("first.log");
  ASSERT_TRUE(waitFor(d.dir / "first.log", "window: ")) << readAll(d.dir / "first.log");
  const std::string firstPid = std::to_string(first);
  EXPECT_EQ(readAll(d.dir / "data" / "storystage.lock"), firstPid + "\n");

  // Two starts, one app: the second leaves at once and the first comes to the front.
  auto second = sstest::RunProcess(d.Args(), d.opts);
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.err.find("already running (process " + firstPid + ")"), std::string::npos) << second.err;
  EXPECT_TRUE(waitFor(d.dir / "first.log", "asked for the window: raised it", 20)) << readAll(d.dir / "first.log");
  EXPECT_EQ(d.AppWindows().size(), 1u);

  // Killed outright, the first leaves its id in the lock; the next start takes it over.
  kill(first, SIGKILL);
  waitExit(first);
  EXPECT_EQ(readAll(d.dir / "data" / "storystage.lock"), firstPid + "\n");
  pid_t third = d.Launch("third.log");
  EXPECT_TRUE(waitFor(d.dir / "third.log", "window: ")) << readAll(d.dir / "third.log");
  EXPECT_NE(readAll(d.dir / "third.log").find("took over the lock left by process " + firstPid), std::string::npos);
  kill(third, SIGTERM);
  EXPECT_EQ(waitExit(third), 0);
  // A clean exit releases the lock: nobody's id is left in it.
  EXPECT_EQ(readAll(d.dir / "data" / "storystage.lock"), "");
}

TEST(Desktop, WindowPlaceSizeAndFullScreenComeBackNextRun) {
  Desktop d;
  std::string error;
  ASSERT_TRUE(d.Start(error)) << error;

  pid_t run = d.Launch("1.log");
  ASSERT_TRUE(waitFor(d.dir / "1.log", "window: 1280x720")) << readAll(d.dir / "1.log");
  auto windows = d.AppWindows();
  ASSERT_EQ(windows.size(), 1u);
  // Found by its class (the desktop entry's StartupWMClass), titled with the app's name.
  EXPECT_EQ(d.Xdotool({"getwindowname", windows[0]}), "StoryStage\n");
  d.Xdotool({"windowsize", windows[0], "500", "400"});
  d.Xdotool({"windowmove", windows[0], "30", "40"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(run, SIGTERM);
  ASSERT_EQ(waitExit(run), 0);

  run = d.Launch("2.log");
  EXPECT_TRUE(waitFor(d.dir / "2.log", "window: 500x400 at 30,40, not full screen")) << readAll(d.dir / "2.log");
  windows = d.AppWindows();
  ASSERT_EQ(windows.size(), 1u);
  d.Xdotool({"key", "--window", windows[0], "F11"});
  EXPECT_TRUE(waitFor(d.dir / "2.log", "full screen on", 20)) << readAll(d.dir / "2.log");
  kill(run, SIGTERM);
  ASSERT_EQ(waitExit(run), 0);

  // Full screen comes back with the windowed size kept for when it is left; F11 leaves it.
  run = d.Launch("3.log");
  EXPECT_TRUE(waitFor(d.dir / "3.log", "window: 500x400 at")) << readAll(d.dir / "3.log");
  EXPECT_NE(readAll(d.dir / "3.log").find(", full screen\n"), std::string::npos) << readAll(d.dir / "3.log");
  windows = d.AppWindows();
  ASSERT_EQ(windows.size(), 1u);
  d.Xdotool({"key", "--window", windows[0], "F11"});
  EXPECT_TRUE(waitFor(d.dir / "3.log", "full screen off", 20)) << readAll(d.dir / "3.log");
  kill(run, SIGTERM);
  ASSERT_EQ(waitExit(run), 0);

  // A size asked for on the command line wins, and is not kept for the next run.
  auto sized = sstest::RunProcess(d.Args({"--window", "320x240", "--frames", "5"}), d.opts);
  EXPECT_NE(sized.err.find("window: 320x240"), std::string::npos) << sized.err;
  run = d.Launch("4.log");
  EXPECT_TRUE(waitFor(d.dir / "4.log", "window: 500x400 at 30,40, not full screen")) << readAll(d.dir / "4.log");
  kill(run, SIGTERM);
  EXPECT_EQ(waitExit(run), 0);
}

TEST(Desktop, ACrashLeavesAReportAndTheNextStartLogsIt) {
  sstest::TempDir dir("ss_desktop_crash");
  sstest::ProcessOptions o;
  o.env = {{"XDG_STATE_HOME", (dir / "state").string()}};
  const std::vector<std::string> args{kExe, "--headless", "--offline", "--data-dir", (dir / "data").string()};
  std::vector<std::string> longRun = args;
  longRun.insert(longRun.end(), {"--frames", "100000000"});
  pid_t pid = sstest::StartProcess(longRun, dir / "crashed.log", o);
  const fs::path log = dir / "state" / "storystage" / "storystage.log";
  ASSERT_TRUE(waitFor(log, "starting; assets in")) << readAll(dir / "crashed.log");
  kill(pid, SIGSEGV);
  EXPECT_EQ(waitExit(pid), 128 + SIGSEGV);

  std::vector<std::string> args2 = args;
  args2.insert(args2.end(), {"--frames", "3"});
  auto next = sstest::RunProcess(args2, o);
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_NE(readAll(log).find("the last run ended in a crash (11 SIGSEGV"), std::string::npos) << readAll(log);
  // Announced once: the run after that says nothing about it.
  auto third = sstest::RunProcess(args2, o);
  EXPECT_EQ(third.err.find("ended in a crash"), std::string::npos) << third.err;
}
