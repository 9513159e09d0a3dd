// A long editor session in real time: new story, pick a background, place a character,
// record, watch the replay, keep it, finish the story and watch it whole (intro and
// outro), then start again. Software renderer at 1280 x 720, no window, 30 frames a
// second paced by the clock. Prints CPU (% of one core) per second of run and resident
// memory at 1, 5 and 10 minutes, and a line per story with the live textures.
//
//   build/<dir>/bench/session/session_bench              # 10 minutes
//   build/<dir>/bench/session/session_bench --minutes 1  # a quick check
//
// Use a Release build for figures.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "editor_ui/EditorScreen.h"
#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_GSBackgroundHandler.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "localisation/LocalisationManager.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "startup/config/Config.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr double kFrame = 1.0 / 30;

double RssMiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

class Session {
 public:
  explicit Session(double minutes) : limit_(minutes * 60), touch_([this] { Frames(1); }) {}

  int Run() {
    Log::SetQuiet(true);
    Engine::Get().Reset();
    Screen::SetSize(kW, kH);
    Audio::Init(Audio::Output::Null);
    sstest::TempDir scratch("ss_session_bench");
    Paths::SetDataDir(scratch.path / "data");
    std::filesystem::create_directories(scratch.path / "data");
    Prefs::SetFile(scratch.path / "prefs.json");
    Paths::SetAssetsDir(SS_ASSETS_BUILD);
    AnimatorControllers::Clear();
    editor_ui::editor_scene::RegisterShared();
    Engine::Get().RegisterScene("SessionBench", [&](Scene&) {
      Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>()->LoadFromDisk();
      EditorSceneOptions options;
      options.loadMusic = true;
      s_ = editor_ui::editor_scene::Build(options);
    });
    RenderPipeline::Install(MakeSoftwareRenderer(kW, kH));
    start_ = Clock::now();
    cpu0_ = CpuSeconds();
    std::printf("start rss_mib=%.1f\n", RssMiB());
    Engine::Get().LoadSceneNow("SessionBench");
    Frames(2);
    std::printf("scene built rss_mib=%.1f\n", RssMiB());
    if (Config* c = Config::instance()) c->m_maxSequenceTime = 6;
    recorder_ = RecordSequence::instance();
    int stories = 0;
    while (!done_) {
      if (!Story(stories)) {
        std::printf("story %d: stuck in phase %d at step %d\n", stories, static_cast<int>(s_.handler->m_phase),
                    failedStep_);
        RenderPipeline::Uninstall();
        return 1;
      }
      ++stories;
      const auto live = Texture::Live();
      std::printf("story %d t=%.0fs rss_mib=%.1f textures=%zu texture_mib=%.1f\n", stories, Elapsed(), RssMiB(),
                  live.count, live.bytes / (1024.0 * 1024.0));
      std::fflush(stdout);
    }
    const double wall = Elapsed();
    std::printf("done stories=%d wall_s=%.0f cpu_pct=%.1f\n", stories, wall, 100 * (CpuSeconds() - cpu0_) / wall);
    RenderPipeline::Uninstall();
    Engine::Get().Reset();
    Audio::Shutdown();
    return 0;
  }

 private:
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  // One frame, paced to the clock; reports at the marks and ends the run at the limit.
  void Frames(int n) {
    for (int i = 0; i < n && !done_; ++i) {
      Engine::Get().Step(kFrame);
      ++frame_;
      const auto due =
          start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame_ * kFrame));
      std::this_thread::sleep_until(due);
      const double t = Elapsed();
      if (t >= next_ * 1.0) {
        const double cpu = CpuSeconds();
        cpuWindow_ = 100 * (cpu - lastCpu_) / (t - lastT_);
        lastCpu_ = cpu;
        lastT_ = t;
        ++next_;
      }
      for (double mark : {60.0, 300.0, 600.0})
        if (t >= mark && reported_ < mark && mark <= limit_) {
          reported_ = mark;
          std::printf("minute %.0f rss_mib=%.1f cpu_pct_last_s=%.1f cpu_pct_run=%.1f\n", mark / 60, RssMiB(),
                      cpuWindow_, 100 * (CpuSeconds() - cpu0_) / t);
          std::fflush(stdout);
        }
      if (t >= limit_) done_ = true;
    }
  }
  template <class F>
  bool Until(F ok, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30) && !done_; ++i) {
      if (ok()) return true;
      Frames(1);
    }
    return ok() || done_;
  }
  static Vec2 Centre(SceneObject* o) {
    ui::Canvas::UpdateAll();
    auto* rt = o->GetComponent<ui::RectTransform>();
    Affine2D a;
    if (!rt || !rt->PixelAffine(a)) return {-1, -1};
    const Vec2 p = a.Apply(rt->rect().center());
    return {p.x, static_cast<float>(Screen::height()) - p.y};
  }
  void Tap(SceneObject* o) {
    touch_.Tap(Centre(o));
    Frames(1);
  }
  void Tap(Component* c) { Tap(&c->object()); }
  currentPhase Phase() const { return s_.handler->m_phase; }

  bool Fail(int step) {
    failedStep_ = step;
    return false;
  }
  bool Story(int n) {
    recorder_->CreateNewStory();
    s_.handler->Initialise(LoadType::newGame);
    if (!Until([&] { return Phase() == currentPhase::backgrounds && s_.picker->m_buttons.has_value(); }, 5))
      return Fail(1);
    const auto& buttons = *s_.picker->m_buttons;
    // The first five are on screen without scrolling at 1280 x 720.
    Tap(buttons[static_cast<size_t>(n) % std::min<size_t>(5, buttons.size())].get());
    Frames(5);
    Tap(s_.pickerAccept);
    if (!Until([&] { return Phase() == currentPhase::objects; }, 5)) return Fail(2);
    // A character from the first tab.
    Tap(s_.bottom->m_filterButton.get());
    Frames(10);
    Tap(s_.filterTabs[1]);
    auto chars = s_.bottom->Buttons();
    if (chars.empty()) return Fail(7);
    // The new list slides in under the filter button; a tap before it settles lands on that
    // button and places nothing.
    float lastX = -1;
    if (!Until(
            [&] {
              const float x = Centre(&chars.front()->object()).x;
              const bool still = x == lastX;
              lastX = x;
              return still;
            },
            3))
      return Fail(7);
    // Only the first few buttons of the bar are on screen without scrolling.
    const size_t placed = SceneObjectHandler::instance()->SpawnedAssets().size();
    Tap(chars[static_cast<size_t>(n) % std::min<size_t>(4, chars.size())]);
    if (!Until([&] { return SceneObjectHandler::instance()->SpawnedAssets().size() > placed; }, 2)) return Fail(8);
    Frames(20);
    // Record, replay, keep.
    Tap(s_.bottom->m_completeButton.get());
    Frames(12);
    Tap(s_.recordStart);
    if (!Until([&] { return Phase() == currentPhase::confirm; }, 20)) return Fail(3);
    Frames(12);
    Tap(s_.confirmPlay);
    Frames(5);
    if (!Until([&] { return !recorder_->playing && Phase() == currentPhase::confirm; }, 20)) return Fail(4);
    Frames(12);
    Tap(s_.confirmContinue);
    if (!Until([&] { return s_.addSceneDecline->object().activeInHierarchy(); }, 5)) return Fail(5);
    Frames(30);
    // Finish and play the whole story, then back to a new one.
    Tap(s_.addSceneDecline);
    Frames(12);
    Tap(s_.finishContinue);
    Frames(12);
    Tap(s_.readyFinish);
    Frames(5);
    if (!Until([&] { return !RecordFullStory::instance()->busy(); }, 40)) return Fail(6);
    Frames(40);
    return true;
  }

  double limit_;
  EditorScreen s_;
  RecordSequence* recorder_ = nullptr;
  sstest::Touch touch_;
  Clock::time_point start_;
  long long frame_ = 0;
  double cpu0_ = 0, lastCpu_ = 0, lastT_ = 0, cpuWindow_ = 0, reported_ = 0;
  int next_ = 1;
  bool done_ = false;
  int failedStep_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) minutes = std::atof(argv[++i]);
  if (!(minutes > 0)) {
    std::fprintf(stderr, "usage: session_bench [--minutes N]\n");
    return 2;
  }
  return Session(minutes).Run();
}
