#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/Commands.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "story/EasySerializer.h"
#include "tests/platform/Xvfb.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
struct RunResult {
  int code = -1;
  std::string out, err;
};

// Runs the built storystage with `args`; `env` entries override (empty value: unset). With
// `user` set the run drops to that user id first (a root test run cannot see read-only
// directories otherwise).
RunResult runApp(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                 int user = -1) {
  std::string exe = std::string(SS_BINARY_DIR) + "/app/storystage";
  int outp[2], errp[2];
  RunResult r;
  if (pipe(outp) != 0 || pipe(errp) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outp[1], 1);
    dup2(errp[1], 2);
    close(outp[0]);
    close(errp[0]);
    // The app's log goes to the build tree, not into the home of whoever runs the tests.
    setenv("XDG_STATE_HOME", SS_BINARY_DIR "/test-state", 0);
    for (auto& [k, v] : env) {
      if (v.empty()) {
        unsetenv(k.c_str());
      } else {
        setenv(k.c_str(), v.c_str(), 1);
      }
    }
    if (user >= 0 && (setgid(static_cast<gid_t>(user)) != 0 || setuid(static_cast<uid_t>(user)) != 0)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(outp[1]);
  close(errp[1]);
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && poll(fds, 2, 60000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

const std::map<std::string, std::string> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};

using sstest::TempDir;
}  // namespace

TEST(CommandLine, OptionsParseOrExplain) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {{"--headless", "--frames", "300", "--fps", "30"}, true},
           {{"--window", "320x240", "--scene", "Demo"}, true},
           {{"--window=640x480", "--frames=5", "--data-dir=d"}, true},
           {{"--script", "in.txt", "--assets-dir", "a", "--movies-dir", "m"}, true},
           {{"--frames"}, false},
           {{"--frames", "0"}, false},
           {{"--frames", "12x"}, false},
           {{"--fps", "-3"}, false},
           {{"--window", "320"}, false},
           {{"--window", "5x5"}, false},
           {{"--headless=yes"}, false},
           {{"--data-dir", ""}, false},
           {{"--nope"}, false},
       }) {
    app::AppOptions o;
    std::string error;
    EXPECT_EQ(app::ParseAppOptions(c.args, o, error), c.ok) << c.args[0] << " " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
  app::AppOptions o;
  std::string error;
  ASSERT_TRUE(app::ParseAppOptions({"--window=640x480", "--frames", "7", "--fps", "25", "--headless"}, o, error));
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 480);
  EXPECT_EQ(o.frames, 7);
  EXPECT_EQ(o.fps, 25);
  EXPECT_TRUE(o.headless);
}

TEST(AppBinary, HelpVersionAndBadUse) {
  RunResult help = runApp({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: storystage"), std::string::npos);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  RunResult version = runApp({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("storystage ", 0), 0u);
  RunResult bad = runApp({"--frames", "x"});
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.err.find("--frames"), std::string::npos);
  RunResult unknownCommand = runApp({"frobnicate"});
  EXPECT_NE(unknownCommand.code, 0);
  RunResult unknownScene = runApp({"--headless", "--scene", "Nowhere", "--frames", "1"});
  EXPECT_NE(unknownScene.code, 0);
}

TEST(AppBinary, HeadlessDemoRunsAndExitsZero) {
  TempDir d;
  RunResult r = runApp({"--headless", "--scene", "Demo", "--frames", "300", "--fps", "30", "--data-dir",
                        (d.path / "data").string(), "--movies-dir", (d.path / "movies").string()},
                       kNoDisplay);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("demo: 300 frames, 10.00 s"), std::string::npos) << r.err;
}

TEST(AppBinary, TheAppStartsInTheLegalSceneAndRunsTheMainSceneHeadless) {
  TempDir d;
  const fs::path shot = d.path / "home.png";
  // A later start: the first start's language grid was answered.
  fs::create_directories(d.path / "data");
  std::ofstream(d.path / "data" / "prefs.json") << R"({"language_Set": {"t": "s", "v": "English"}})";
  // A first start: continue on the agreements (legal scene), then continue and "let's go" on
  // the terms popup that follows the intro video.
  fs::path script = d.path / "input.txt";
  std::ofstream(script) << "frame 5 tap 0 640 173\nframe 220 tap 0 840 187\nframe 235 tap 0 640 280\n";
  RunResult r =
      runApp({"--headless", "--frames", "300", "--fps", "30", "--offline", "--data-dir", (d.path / "data").string(),
              "--movies-dir", (d.path / "movies").string(), "--screenshot", shot.string(), "--script", script.string()},
             kNoDisplay);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("MainScene"), std::string::npos) << r.err;
  std::string prefs;
  ASSERT_TRUE(engine::Paths::ReadFile(d.path / "data/prefs.json", prefs));
  EXPECT_NE(prefs.find("SEEN_GDPR"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("gdpr_accepted"), std::string::npos) << prefs;
  // After the intro the home screen is shown, not faded away: its green New story button is drawn.
  engine::Image img;
  ASSERT_TRUE(engine::LoadPng(shot, img));
  ASSERT_EQ(img.width, 1280);
  // Below the button's word and right of its picture: the green of the button itself.
  const uint8_t* p = img.at(420, 640);
  EXPECT_GT(p[1], p[0] + 60) << "r " << int(p[0]) << " g " << int(p[1]) << " b " << int(p[2]);
  EXPECT_GT(p[1], p[2] + 40);
}

TEST(AppBinary, DemoCommandRunsHeadless) {
  TempDir d;
  RunResult r = runApp({"demo-scene", "--frames", "60", "--data-dir", (d.path / "data").string()}, kNoDisplay);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("demo: 60 frames, 2.000 s"), std::string::npos) << r.err;
  RunResult help = runApp({"--help"});
  EXPECT_NE(help.out.find("demo"), std::string::npos);
}

TEST(AppBinary, ScriptedKeyEndsTheDemo) {
  TempDir d;
  fs::path script = d.path / "input.txt";
  std::ofstream(script) << "frame 3 tap 0 100 100\nframe 10 key Escape\n";
  RunResult r = runApp({"--headless", "--scene", "Demo", "--frames", "1000", "--script", script.string()}, kNoDisplay);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("demo: 10 frames"), std::string::npos) << r.err;
}

// A 2 MB file at 1 Hz as the microphone once aborted the app with std::bad_alloc.
TEST(AppBinary, AMicrophoneFileAtOneHertzIsRefusedInOneLine) {
  TempDir d;
  const uint32_t bytes = 2u << 20;
  std::string wav = "RIFF";
  auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  u32(36 + bytes);
  wav += "WAVEfmt ";
  u32(16);
  wav.append("\x01\x00\x01\x00", 4);  // PCM, one channel
  u32(1), u32(2);                     // 1 Hz, 2 bytes a second
  wav.append("\x02\x00\x10\x00", 4);  // 2-byte frames of 16 bits
  wav += "data";
  u32(bytes);
  wav.append(bytes, '\x11');
  std::ofstream(d.path / "slow.wav", std::ios::binary) << wav;
  RunResult r = runApp({"--headless", "--offline", "--frames", "3", "--data-dir", (d.path / "data").string(), "--mic",
                        (d.path / "slow.wav").string()},
                       kNoDisplay);
  EXPECT_EQ(r.code, 2) << r.err;
  // One line about the file (the start-up line names the version and the assets).
  size_t lines = 0;
  for (size_t at = r.err.find("slow.wav"); at != std::string::npos; at = r.err.find("slow.wav", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << r.err;
  EXPECT_EQ(r.err.find("error:", r.err.find("error:") + 1), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 Hz"), std::string::npos) << r.err;
}

TEST(AppBinary, WithoutADisplaySaysSoInOneLine) {
  RunResult r = runApp({"--frames", "3"}, kNoDisplay);
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("display"), std::string::npos);
  EXPECT_NE(r.err.find("--headless"), std::string::npos);
}

TEST(AppBinary, OpensAWindowUnderXvfbAndCloses) {
  sstest::Xvfb x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  TempDir d("ss_app_window");
  RunResult r =
      runApp({"--window", "320x240", "--scene", "Demo", "--frames", "30", "--data-dir", (d.path / "data").string()},
             {{"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("demo: 30 frames"), std::string::npos) << r.err;
}

TEST(AppBinary, SigtermEndsARunCleanlyWithoutAsking) {
  TempDir d("ss_app_term");
  const std::string exe = std::string(SS_BINARY_DIR) + "/app/storystage";
  const std::string data = (d.path / "data").string();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), "--headless", "--frames", "100000000", "--data-dir", data.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  sleep(4);  // well into the main scene
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const auto& e : fs::recursive_directory_iterator(d.path))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// What an earlier run or a hand left in the data directory does not stop the start: a damaged
// server.json is one log line and offline mode; a leftover recording and partial files go.
TEST(AppBinary, StartCopesWithLeftoversAndADamagedServerFile) {
  for (const std::string server : {"{ not json", R"({"localisationDataUrl": "gopher://cdn.example/x"})", ""}) {
    SCOPED_TRACE(server.empty() ? "a FIFO" : server);
    TempDir d("ss_app_leftovers");
    const fs::path data = d.path / "data", movies = d.path / "movies";
    fs::create_directories(data);
    fs::create_directories(movies);
    if (server.empty()) {
      // FIFOs where the settings, the preferences and a story's side file belong.
      for (const char* f : {"server.json", "prefs.json", "story_1.story.meta"})
        ASSERT_EQ(mkfifo((data / f).c_str(), 0600), 0) << f;
      std::ofstream(data / "story_1.story") << "not a story";
    } else
      std::ofstream(data / "server.json") << server;
    for (const fs::path& f : {data / "Record.mp4", data / "Record.mp4.part", movies / "story_1.story.mp4.part",
                              movies / "holiday.mp4.part"})
      std::ofstream(f) << "an old film";
    RunResult r = runApp({"--headless", "--frames", "300", "--fps", "30", "--offline", "--data-dir", data.string(),
                          "--movies-dir", movies.string()},
                         kNoDisplay);
    EXPECT_EQ(r.code, 0) << r.err;
    size_t mentions = 0;
    for (size_t at = r.err.find("server.json"); at != std::string::npos; at = r.err.find("server.json", at + 1))
      ++mentions;
    EXPECT_EQ(mentions, 1u) << r.err;
    EXPECT_FALSE(fs::exists(data / "Record.mp4"));
    EXPECT_FALSE(fs::exists(data / "Record.mp4.part"));
    EXPECT_FALSE(fs::exists(movies / "story_1.story.mp4.part"));
    EXPECT_TRUE(fs::exists(movies / "holiday.mp4.part")) << "not ours";
  }
}

// A read-only data directory: the demo says it cannot write there, naming the directory;
// filming a stored story into a writable Movies folder still works.
TEST(AppBinary, AReadOnlyDataDirectoryIsNamedAndFilmingStillWorks) {
  TempDir d("ss_app_readonly");
  const fs::path data = d.path / "data", movies = d.path / "movies";
  fs::create_directories(data);
  fs::create_directories(movies);
  auto story = std::make_shared<Story>();
  (*story->objects)[0]->sequenceLength = 0.5f;
  (*story->objects)[0]->hasBeenRecorded = true;
  auto meta = std::make_shared<StoryMetadata>();
  meta->completed = true;
  meta->name = MakeText("Fox");
  ASSERT_TRUE(EasySerializer::SerializeObjectToFile(story, data / "story_1.story"));
  ASSERT_TRUE(EasySerializer::SerializeObjectToFile(meta, data / "story_1.story.meta"));
  // Read-only for the user the app runs as: root sees through permissions, so it drops to
  // "nobody" for the run.
  const int user = geteuid() == 0 ? 65534 : -1;
  if (user >= 0) {
    // That user must reach the program: a checkout under a private folder (mktemp -d) hides it.
    for (fs::path p = fs::path(SS_BINARY_DIR) / "app"; !p.empty() && p != p.root_path(); p = p.parent_path())
      if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
        GTEST_SKIP() << p << " is closed to other users, so the app cannot run as \"nobody\"";
  }
  fs::permissions(d.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(movies, fs::perms::all);
  std::map<std::string, std::string> env = kNoDisplay;
  env["HOME"] = movies.string();
  const std::vector<std::string> small = {"--data-dir",     data.string(), "--movies-dir", movies.string(),
                                          "--intro-frames", "2",           "--size",       "64x64"};

  auto demoArgs = small;
  demoArgs.insert(demoArgs.begin(), {"demo", "--scene-seconds", "0.2"});
  RunResult demo = runApp(demoArgs, env, user);
  EXPECT_EQ(demo.code, 1) << demo.err;
  EXPECT_NE(demo.err.find("read-only"), std::string::npos) << demo.err;
  EXPECT_NE(demo.err.find(data.string()), std::string::npos) << demo.err;
  EXPECT_EQ(demo.err.find("could not be read"), std::string::npos) << demo.err;

  auto exportArgs = small;
  exportArgs.insert(exportArgs.begin(), {"export", "--story", "1"});
  RunResult film = runApp(exportArgs, env, user);
  ASSERT_EQ(film.code, 0) << film.err;
  const fs::path made = film.out.substr(0, film.out.find('\n'));
  EXPECT_EQ(made, movies / "story_1.story.mp4");
  EXPECT_GT(fs::file_size(made), 0u);
  fs::permissions(data, fs::perms::owner_all);
  // The private folder the film went through goes with the test.
  if (user >= 0) {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("storystage-" + std::to_string(user)), ec);
  }
}
