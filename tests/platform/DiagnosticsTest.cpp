// The log file on disk, crash reports and the saved window place: bounded, private, and
// never touching anything but their own files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/CrashReport.h"
#include "engine/platform/LogFile.h"
#include "engine/platform/WindowState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using sstest::TempDir;

namespace {
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Keeps only the permission bits of the mode, so a private file reads as 0600. When stat fails the
// result is 0, which a check for 0600 also rejects.
unsigned mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}
}  // namespace

TEST(LogFile, RotatesWithinItsCapKeepsWholeLinesInOrderAndTouchesNothingElse) {
  TempDir d("ss_logfile");
  writeFile(d / "story_1.story", "a child's story");
  writeFile(d / "storystage.log.9", "not ours to rotate");
  sstest::LogCapture quiet;
  ASSERT_TRUE(engine::LogFile::Open(d.path, {2048, 2}));
  // The messages are 66 to 68 characters long, 13490 in total before any prefix, while three files
  // of 2048 bytes hold 6144. The oldest lines must therefore be dropped, not just moved.
  for (int i = 0; i < 200; ++i) engine::Log::Info("line " + std::to_string(i) + std::string(60, '.'));
  engine::LogFile::Close();
  engine::Log::Info("after close");

  // The live file and two rotated ones, each within the cap; the third never appears.
  const fs::path files[] = {engine::LogFile::RotatedPath(d.path, 2), engine::LogFile::RotatedPath(d.path, 1),
                            d / engine::LogFile::kFileName};
  EXPECT_FALSE(fs::exists(engine::LogFile::RotatedPath(d.path, 3)));
  std::string all;
  for (const auto& f : files) {
    ASSERT_TRUE(fs::exists(f)) << f;
    EXPECT_LE(fs::file_size(f), 2048u) << f;
    EXPECT_EQ(mode(f), 0600u) << f;
    all += readAll(f);
  }
  // Oldest to newest, the kept lines run on without a gap and end with the last one written.
  std::istringstream lines(all);
  // -1 means no line has been read yet. The first surviving number depends on how much was
  // dropped, so it only sets the starting point.
  int expected = -1;
  for (std::string line; std::getline(lines, line);) {
    // Besides catching a line that lost its start with a dropped file, the assert keeps npos out
    // of the offset below, where adding 11 would wrap round to 10.
    auto at = line.find("info: line ");
    ASSERT_NE(at, std::string::npos) << line;
    int n = std::stoi(line.substr(at + 11));
    if (expected >= 0) EXPECT_EQ(n, expected) << line;
    expected = n + 1;
  }
  // The last message is number 199, which leaves 200 here. Had no line been read, the value would
  // still be -1.
  EXPECT_EQ(expected, 200);
  EXPECT_EQ(all.find("after close"), std::string::npos);
  EXPECT_EQ(readAll(d / "story_1.story"), "a child's story");
  EXPECT_EQ(readAll(d / "storystage.log.9"), "not ours to rotate");

  // A full log from an earlier run is rotated when the next one opens it.
  writeFile(d / engine::LogFile::kFileName, std::string(4096, 'x'));
  ASSERT_TRUE(engine::LogFile::Open(d.path, {2048, 2}));
  engine::Log::Info("new run");
  engine::LogFile::Close();
  EXPECT_EQ(fs::file_size(engine::LogFile::RotatedPath(d.path, 1)), 4096u);
  EXPECT_NE(readAll(d / engine::LogFile::kFileName).find("new run"), std::string::npos);
}

TEST(CrashReport, ACrashWritesSignalAndBacktraceAndStillDiesOfIt) {
  TempDir d("ss_crash");
  writeFile(d / "story_1.story", "a child's story");
  // The crash happens in a child process, which also keeps the installed handler out of the test
  // runner. The parent looks at how the child died and what it left on disk.
  pid_t pid = fork();
  if (pid == 0) {
    engine::CrashReport::Install(d.path, "storystage 9.9");
    std::raise(SIGSEGV);
    _exit(0);  // not reached: the handler hands the signal on
  }
  int status = 0;
  // The wait comes before the directory scan, so the report is read only after its writer has
  // ended.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(d.path))
    if (e.path().filename().string().rfind("crash-", 0) == 0) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string text = readAll(reports[0]);
  EXPECT_EQ(text.rfind("storystage 9.9 crashed\nsignal: 11 SIGSEGV", 0), 0u) << text;
  const auto bt = text.find("backtrace:\n");
  ASSERT_NE(bt, std::string::npos);
  // The count starts at the header, whose own newline is included, so more than 3 means at least
  // three lines of backtrace after it.
  EXPECT_GT(std::count(text.begin() + bt, text.end(), '\n'), 3) << text;
  EXPECT_EQ(mode(reports[0]), 0600u);
  EXPECT_EQ(readAll(d / "story_1.story"), "a child's story");
}

TEST(CrashReport, NewReportsAreAnnouncedOnceAndOnlyTheNewestAreKept) {
  TempDir d("ss_crash_seen");
  // Six reports already marked as seen, numbered 1700000000 to 1700000005. The new one below makes
  // seven, two more than the limit of 5 passed to AnnouncePrevious.
  for (int i = 0; i < 6; ++i) writeFile(d / ("crash-170000000" + std::to_string(i) + "-1.seen.txt"), "old");
  writeFile(d / "crash-1800000000-42.txt", "storystage crashed\nsignal: 6 SIGABRT (aborted)\n");
  writeFile(d / "story_1.story", "a child's story");
  {
    sstest::LogCapture log;
    // Announcing renames the report from .txt to .seen.txt, which leaves no unmarked report for
    // the second call below.
    auto announced = engine::CrashReport::AnnouncePrevious(d.path, 5);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].filename(), "crash-1800000000-42.seen.txt");
    EXPECT_EQ(log.warnings(), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "crash (6 SIGABRT (aborted))"));
  }
  {
    sstest::LogCapture log;
    EXPECT_TRUE(engine::CrashReport::AnnouncePrevious(d.path, 5).empty());
    EXPECT_EQ(log.lines().size(), 0u);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(d.path)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // The seen reports ending in 0 and 1 were the oldest and are gone. The newly announced one
  // counts towards the five, the story file does not.
  EXPECT_EQ(left, (std::vector<std::string>{"crash-1700000002-1.seen.txt", "crash-1700000003-1.seen.txt",
                                            "crash-1700000004-1.seen.txt", "crash-1700000005-1.seen.txt",
                                            "crash-1800000000-42.seen.txt", "story_1.story"}));
}

TEST(WindowState, RoundTripsAndReadsDamageAsNothing) {
  TempDir d("ss_window_state");
  const fs::path f = d / engine::WindowState::kFileName;
  engine::WindowState s{-20, 35, 900, 600, true};
  ASSERT_TRUE(s.Save(f));
  auto back = engine::WindowState::Load(f);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 35);
  EXPECT_EQ(back->width, 900);
  EXPECT_EQ(back->height, 600);
  EXPECT_TRUE(back->fullscreen);

  // Each entry pairs a label for the failure message with the file's text. The last one is valid
  // JSON behind 100000 spaces, with the same values a normal window could have, so only its length
  // can get it refused.
  const std::pair<const char*, std::string> damaged[] = {
      {"not json", "{\"x\": 1,"},
      {"not an object", "[1, 2, 3]"},
      {"size missing", R"({"x": 0, "y": 0, "width": 800})"},
      {"size as text", R"({"x": 0, "y": 0, "width": "800", "height": 600})"},
      {"too small", R"({"x": 0, "y": 0, "width": 4, "height": 600})"},
      {"too large", R"({"x": 0, "y": 0, "width": 800, "height": 99999999})"},
      {"far away", R"({"x": 5000000, "y": 0, "width": 800, "height": 600})"},
      {"huge file", std::string(100000, ' ') + R"({"x": 0, "y": 0, "width": 800, "height": 600})"},
  };
  for (const auto& [what, text] : damaged) {
    writeFile(f, text);
    EXPECT_FALSE(engine::WindowState::Load(f)) << what;
  }
  EXPECT_FALSE(engine::WindowState::Load(d / "missing.json"));
}
