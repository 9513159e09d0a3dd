#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::SetFile(file); }
  void TearDown() override { Prefs::SetFile({}); }
  static std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  sstest::TempDir tmp{"ss_prefs"};
  const fs::path dir = tmp.path;
  const fs::path file = dir / "prefs.json";
};
}  // namespace

TEST_F(PrefsTest, ValuesSurviveAReloadAndKeysCanGo) {
  Prefs::SetInt("last_story_number", 7);
  Prefs::SetFloat("volume", 0.25f);
  Prefs::SetString("language_Set", "Arabic");
  Prefs::SetString("odd", std::string("a\0b\xff", 4));
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("last_story_number"), 7);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.25f);
  EXPECT_EQ(Prefs::GetString("language_Set"), "Arabic");
  EXPECT_EQ(Prefs::GetString("missing"), "");
  EXPECT_EQ(Prefs::GetInt("missing", -1), -1);
  EXPECT_EQ(Prefs::GetInt("language_Set", 3), 3) << "a key of another type reads as the default";
  EXPECT_TRUE(Prefs::HasKey("volume"));
  Prefs::DeleteKey("volume");
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("volume"));
  EXPECT_TRUE(Prefs::HasKey("last_story_number"));
  Prefs::DeleteAll();
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("last_story_number"));
  EXPECT_TRUE(nlohmann::json::accept(slurp(file)));
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndReadsAsEmpty) {
  const char* damages[] = {"not json at all", "{\"a\":{\"t\":\"i\",\"v\":", "[1,2]",
                           "{\"a\":{\"t\":\"i\",\"v\":\"x\"}}", "{\"a\":{\"t\":\"q\",\"v\":1}}", "{\"a\":5}", "",
                           // numbers a type cannot hold: read as damage, never converted by chance
                           "{\"a\":{\"t\":\"i\",\"v\":1e10}}", "{\"a\":{\"t\":\"i\",\"v\":4294967296}}",
                           "{\"a\":{\"t\":\"f\",\"v\":1e39}}"};
  for (const char* damage : damages) {
    { std::ofstream(file, std::ios::binary) << damage; }
    fs::remove(dir / "prefs.json.damaged");
    std::vector<std::string> logged;
    {
      sstest::LogCapture log;
      Prefs::Reload();
      EXPECT_EQ(Prefs::GetInt("a", 42), 42) << damage;
      logged = log.messages(LogType::Error);
    }
    ASSERT_EQ(logged.size(), 1u) << damage;
    EXPECT_NE(logged[0].find("damaged"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "prefs.json.damaged")) << damage;
    EXPECT_EQ(slurp(dir / "prefs.json.damaged"), damage);
    EXPECT_FALSE(fs::exists(file));
    Prefs::SetInt("a", 1);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("a"), 1);
  }
}

// A non-finite float would be written as null and damage every other preference on the next read.
TEST_F(PrefsTest, NonFiniteFloatIsRefusedAndTheOthersSurvive) {
  Prefs::SetInt("kept", 7);
  {
    sstest::QuietLog quiet;
    Prefs::SetFloat("f", std::numeric_limits<float>::infinity());
    Prefs::SetFloat("g", std::numeric_limits<float>::quiet_NaN());
  }
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("kept"), 7);
  EXPECT_FALSE(Prefs::HasKey("f"));
  EXPECT_FALSE(Prefs::HasKey("g"));
  EXPECT_FALSE(fs::exists(dir / "prefs.json.damaged"));
}

// A writer killed at any moment leaves a file that parses and holds its last completed write
// (or the one it was in the middle of).
TEST_F(PrefsTest, SurvivesKillNineOfAWriterInALoop) {
  std::mt19937 rng(12345);
  int lastReported = 0;  // the last write a child said it completed
  int lastStored = 0;    // what the file held after the previous kill
  for (int round = 0; round < 15; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      sstest::QuietLog quiet;  // killed, never unwound
      Prefs::SetFile(file);
      for (int v = Prefs::GetInt("counter") + 1;; ++v) {
        Prefs::SetString("text", "value " + std::to_string(v));
        Prefs::SetInt("counter", v);
        if (write(fds[1], &v, sizeof v) != sizeof v) _exit(1);
      }
    }
    close(fds[1]);
    // Let it write a few times, then kill it at a random moment.
    usleep(std::uniform_int_distribution<int>(2000, 30000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    int v = 0;
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) lastReported = v;
    close(fds[0]);

    if (!fs::exists(file)) {
      EXPECT_EQ(lastReported, 0) << "killed before its first write";
      continue;
    }
    std::string text = slurp(file);
    ASSERT_TRUE(nlohmann::json::accept(text)) << "round " << round;
    Prefs::Reload();
    int stored = Prefs::GetInt("counter");
    EXPECT_GE(stored, lastReported) << "round " << round;
    EXPECT_GE(stored, lastStored) << "round " << round;
    // At most the write in flight beyond what was known: each child starts from the file.
    EXPECT_LE(stored, std::max(lastReported, lastStored) + 1) << "round " << round;
    // The text is written just before the counter: it is the same write or the next one.
    const std::string t = Prefs::GetString("text");
    EXPECT_TRUE(t == "value " + std::to_string(stored) || t == "value " + std::to_string(stored + 1)) << t;
    lastStored = stored;
    EXPECT_FALSE(fs::exists(dir / "prefs.json.damaged"));
  }
  EXPECT_GT(lastReported, 0);
  // Temporary files of killed writers are cleared when the preferences are next read.
  Prefs::Reload();
  (void)Prefs::GetInt("counter");
  for (auto& entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".prefs.json.tmp"), std::string::npos) << entry.path();
  }
}
