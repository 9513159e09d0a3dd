// Soak: cycles of record -> save -> reload -> play -> delete on the app's stage in a fresh data
// directory, in worker processes that are killed with SIGKILL at random moments, with the
// preferences file damaged at random between workers. Each worker starts as the app starts
// (incomplete stories and leftovers removed). Every 200th story is kept, every 25th is also
// filmed. At the end a last start runs, then: every story reported saved (and not deleted)
// is listed and loads with its name; nothing else is listed; no temporary file is left.
//
//   build/<dir>/bench/soak/soak_bench                  # 1,000 cycles
//   build/<dir>/bench/soak/soak_bench --cycles 50 --seed 7
//   build/<dir>/bench/soak/soak_bench --peer build/<dir>/tests/story/peer/storypeer.exe
//
// Prints the figures and exits 1 when a check fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ExportSession.h"
#include "device/RecorderActivity.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "story/StoryDataManager.h"

namespace fs = std::filesystem;

namespace {

struct Books {
  int next = 0;                      // first cycle not completed
  std::map<std::string, int> saved;  // story path -> cycle, reported saved and not deleted
  std::set<std::string> kept;        // saved stories the cycles keep
  std::set<std::string> toDelete;    // saved or half-deleted stories a worker must delete
  std::string current;               // path of the story of the cycle in progress
};

bool KeepCycle(int i) { return i % 200 == 0; }
bool FilmCycle(int i) { return i % 25 == 12; }
std::string StoryName(int i) { return "Soak " + std::to_string(i); }

void Say(int fd, const std::string& line) {
  const std::string l = line + "\n";
  [[maybe_unused]] ssize_t n = ::write(fd, l.data(), l.size());
}

void StartLikeTheApp() {
  StoryDataManager slots;
  slots.RemoveIncompleteStories();
  device::RecorderActivity::RemoveLeftovers();
}

// One worker: starts like the app, deletes what it is told, then runs cycles from `first`
// until `last` (exclusive), reporting each step on `fd`.
[[noreturn]] void Worker(const fs::path& data, const fs::path& movies, const fs::path& voice, const Books& books,
                         int last, int fd) {
  engine::Log::SetQuiet(true);
  engine::Paths::SetDataDir(data);
  engine::Prefs::SetFile(data / "prefs.json");
  StartLikeTheApp();
  for (const std::string& p : books.toDelete) {
    StoryDataManager().DeleteStory(p);
    Say(fd, "D " + p);
  }
  app::ExportOptions o;
  o.dataDir = data;
  o.moviesDir = movies;
  o.screenWidth = 320;
  o.screenHeight = 180;
  o.introFrames = 2;
  o.music = false;
  app::ExportSession s(o);
  auto* rs = s.stage().recorder;
  auto* full = s.player();
  for (int i = books.next; i < last; ++i) {
    Say(fd, "B " + std::to_string(i));
    if (s.stage().handler) s.stage().handler->ClearGame();
    // Record (the recorder saves the scene and its voice into a new slot), then name it.
    if (!s.RecordDemoScene(0, 0.3, voice) || !rs->currentStoryFilepath) {
      Say(fd, "F record " + std::to_string(i));
      std::_Exit(3);
    }
    const std::string path = *rs->currentStoryFilepath;
    Say(fd, "P " + path);
    if (!rs->currentStoryMetadata) rs->currentStoryMetadata = std::make_shared<StoryMetadata>();
    rs->currentStoryMetadata->completed = true;
    rs->SaveStoryName(StoryName(i));
    Say(fd, "S " + path);
    // Reload and play it whole.
    if (!StoryDataManager().LoadStory(path)) {
      Say(fd, "F reload " + path);
      std::_Exit(3);
    }
    rs->BeginStoryLoad(path, false);
    full->PlayBackEntireStory(false, false, RecordFullStory::PostRecordDestination::stories);
    for (int f = 0; f < 3000 && full->busy(); ++f) s.Step(1);
    if (full->busy()) {
      Say(fd, "F play " + path);
      std::_Exit(3);
    }
    if (FilmCycle(i) && !s.Export(path).ok) {
      Say(fd, "F film " + path);
      std::_Exit(3);
    }
    if (KeepCycle(i)) {
      Say(fd, "K " + path);
    } else {
      Say(fd, "X " + path);
      StoryDataManager().DeleteStory(path);
      Say(fd, "D " + path);
    }
    Say(fd, "C " + std::to_string(i));
  }
  std::_Exit(0);
}

// Damages the preferences file one of four ways.
std::string DamagePrefs(const fs::path& prefs, std::mt19937& rng) {
  std::error_code ec;
  switch (rng() % 4) {
    case 0: fs::remove(prefs, ec); return "removed";
    case 1: std::ofstream(prefs, std::ios::trunc) << "{\"last_story_number\": {\"t\": \"i\", \"v"; return "cut";
    case 2:
      std::ofstream(prefs, std::ios::trunc) << R"({"last_story_number": {"t": "i", "v": 0}})";
      return "counter lowered";
    default: std::ofstream(prefs, std::ios::trunc) << "\x01\x02 garbage"; return "garbage";
  }
}

// Files that are not a listed story's own: temporaries, partial files, recordings, orphans.
std::vector<std::string> Leftovers(const fs::path& data, const fs::path& movies, const std::set<std::string>& listed) {
  std::vector<std::string> out;
  std::set<std::string> own = {"prefs.json", "prefs.json.damaged"};
  for (const std::string& p : listed) {
    const std::string n = fs::path(p).filename().string();
    for (const std::string& f : {n, n + ".meta", n + ".mp4", n + "_audio_0.wav"}) own.insert(f);
  }
  for (const auto& e : fs::directory_iterator(data))
    if (!own.count(e.path().filename().string())) out.push_back(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(movies)) {
    const std::string n = e.path().filename().string();
    if (n.size() < 4 || n.substr(n.size() - 4) != ".mp4") out.push_back("movies/" + n);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  double meanLife = 2.0;  // seconds a worker lives on average before its kill
  std::string peer;       // the Mono story peer (storypeer.exe): it reads the kept files too
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--cycles")) cycles = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--seed")) seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    if (!std::strcmp(argv[i], "--mean-life")) meanLife = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--peer")) peer = argv[i + 1];
  }
  std::mt19937 rng(seed);
  std::string tmpl = (fs::temp_directory_path() / "ss_soak_XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 2;
  const fs::path root = tmpl, data = root / "data", movies = root / "movies", voice = root / "voice.wav";
  fs::create_directories(data);
  fs::create_directories(movies);
  if (!app::WriteDemoVoice(voice, 1.0)) return 2;
  std::printf("soak: %d cycles, seed %u, data %s\n", cycles, seed, data.c_str());
  std::fflush(stdout);

  Books books;
  int kills = 0, damages = 0, workers = 0, reportedSaves = 0, failures = 0;
  std::map<std::string, int> damageKinds;
  std::exponential_distribution<double> life(1.0 / meanLife);
  const auto t0 = std::chrono::steady_clock::now();
  // The last worker has no cycles: it is the final start.
  for (bool finalStart = false;;) {
    finalStart = books.next >= cycles;
    int pipefd[2];
    if (::pipe(pipefd) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipefd[0]);
      Worker(data, movies, voice, books, finalStart ? books.next : cycles, pipefd[1]);
    }
    ++workers;
    ::close(pipefd[1]);
    const auto killAt =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(life(rng)));
    std::string pending;
    bool killed = false;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
      if (!finalStart && left.count() <= 0) {
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
      pollfd p{pipefd[0], POLLIN, 0};
      if (::poll(&p, 1, finalStart ? 60000 : static_cast<int>(left.count()) + 1) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
      if (n <= 0) break;  // the worker ended
      pending.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
        const std::string line = pending.substr(0, nl);
        const char kind = line[0];
        const std::string arg = line.size() > 2 ? line.substr(2) : "";
        switch (kind) {
          case 'B': books.current.clear(); break;
          case 'P': books.current = arg; break;
          case 'S':
            books.saved[arg] = books.next;
            ++reportedSaves;
            break;
          case 'K': books.kept.insert(arg); break;
          case 'X': books.toDelete.insert(arg); break;
          case 'D':
            books.saved.erase(arg);
            books.toDelete.erase(arg);
            break;
          case 'C':
            books.next = std::atoi(arg.c_str()) + 1;
            books.current.clear();
            break;
          case 'F':
            std::printf("worker failed: %s\n", arg.c_str());
            ++failures;
            break;
        }
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipefd[0]);
    if (killed) ++kills;
    // A cycle stopped once its story had a slot (saved, or maybe saved and not yet reported):
    // the next worker deletes that story and the cycle runs again.
    if (!books.current.empty() && !books.kept.count(books.current)) books.toDelete.insert(books.current);
    books.current.clear();
    if (finalStart) break;
    if (!killed && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      std::printf("worker exited with %d\n", WEXITSTATUS(status));
      if (++failures > 20) break;
    }
    if (rng() % 10 < 3) {
      ++damages;
      ++damageKinds[DamagePrefs(data / "prefs.json", rng)];
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // The checks, with our reader and the listing the app makes.
  engine::Log::SetQuiet(true);
  engine::Paths::SetDataDir(data);
  engine::Prefs::SetFile(data / "prefs.json");
  StoryDataManager slots;
  std::set<std::string> listed(slots.GetFiles().begin(), slots.GetFiles().end());
  int loads = 0, lost = 0, extra = 0;
  for (const auto& [path, cycle] : books.saved) {
    auto meta = slots.LoadStoryMetadataForStorypath(path);
    if (!listed.count(path) || !slots.LoadStory(path) || !meta || !meta->completed || !meta->name) {
      std::printf("LOST: %s\n", path.c_str());
      ++lost;
      continue;
    }
    ++loads;
  }
  for (const std::string& p : listed)
    if (!books.saved.count(p)) {
      std::printf("listed but not reported saved: %s\n", p.c_str());
      ++extra;
    }
  const auto leftovers = Leftovers(data, movies, listed);
  for (const auto& f : leftovers) std::printf("leftover: %s\n", f.c_str());
  // Mono's BinaryFormatter reads every kept story and side file.
  int peerRead = 0, peerRefused = 0;
  if (!peer.empty() && !listed.empty()) {
    std::string cmd = "mono '" + peer + "' dump";
    for (const std::string& p : listed) cmd += " '" + p + "' '" + p + ".meta'";
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
      char line[4096];
      while (std::fgets(line, sizeof line, f)) {
        if (!std::strncmp(line, "== ", 3)) ++peerRead;
        if (!std::strncmp(line, "!! ", 3)) {
          ++peerRefused;
          std::printf("peer refused: %s", line);
        }
      }
      if (::pclose(f) != 0) ++peerRefused;
    } else {
      ++peerRefused;
    }
    std::printf("Mono peer read %d files, refused %d\n", peerRead - peerRefused, peerRefused);
  }
  int films = 0;
  for (const auto& e : fs::directory_iterator(movies)) films += e.path().extension() == ".mp4";

  std::printf("cycles %d, workers %d, kills %d, prefs damaged %d (", books.next, workers, kills, damages);
  for (const auto& [k, v] : damageKinds) std::printf(" %s %d", k.c_str(), v);
  std::printf(" ), saves reported %d, films %d, %.0f s\n", reportedSaves, films, seconds);
  std::printf("stories saved and kept %zu = stories listed %zu (loading %d, lost %d, unexpected %d), leftovers %zu\n",
              books.saved.size(), listed.size(), loads, lost, extra, leftovers.size());
  const bool ok = books.next >= cycles && lost == 0 && extra == 0 && leftovers.empty() && failures == 0 &&
                  peerRefused == 0 && books.saved.size() == listed.size();
  std::printf("%s\n", ok ? "soak: OK" : "soak: FAILED");
  std::error_code ec;
  if (ok) fs::remove_all(root, ec);
  return ok ? 0 : 1;
}
