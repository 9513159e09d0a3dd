// Records a story of about 60 s (three scenes through the real recorder) and films it
// headless; prints one line of figures for run.sh:
//   frames=<n> export_s=<wall seconds> video_s=<n/30> dropped=<n> movie=<path> maxrss_kb=<kb>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ExportSession.h"
#include "engine/core/Log.h"
#include "recording/RecordSequence.h"

int main(int argc, char** argv) {
  double seconds = 60;
  std::filesystem::path out = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    if (a == "--out-dir") out = argv[i + 1];
  }
  engine::Log::SetQuiet(true);
  app::ExportOptions o;
  o.dataDir = out / "data";
  o.moviesDir = out / "movies";
  std::filesystem::create_directories(o.dataDir);
  app::ExportSession session(o);
  // Intro 1.5 s + outro 1 s + per scene 0.5 s (plus 0.5 s after each transition).
  const int scenes = 3;
  const double perScene = (seconds - 2.5 - 0.5 * scenes - 0.5 * (scenes - 1)) / scenes;
  auto voice = o.dataDir / "voice.wav";
  app::WriteDemoVoice(voice, perScene);
  for (int i = 0; i < scenes; ++i)
    if (!session.RecordDemoScene(i, perScene, voice)) return 1;
  const std::string story = *session.stage().recorder->currentStoryFilepath;
  auto t0 = std::chrono::steady_clock::now();
  auto r = session.Export(story);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  if (!r.ok) {
    std::fprintf(stderr, "export failed: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("frames=%lld export_s=%.3f video_s=%.3f dropped=%lld movie=%s maxrss_kb=%ld\n", r.frames, s,
              r.frames / 30.0, r.stats.framesDropped, r.moviePath.c_str(), ru.ru_maxrss);
  return 0;
}
