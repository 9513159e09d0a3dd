/*
 * Runs the app headless on a fixed 30 fps clock, to record demo scenes and to film a stored story
 * into a movie. The constructor resets the engine, installs the software renderer and loads a
 * stage; the ExportStage pointers are then looked up and the other methods work through them. The
 * session advances the engine only in Step, so recording and filming are loops that queue input or
 * poll state between steps. A stop request is one flag for the whole process, which Export polls.
 * The destructor clears the recorder's settings and takes the engine down.
 */
#include "app/ExportSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "device/AndroidUtils.h"
#include "device/RecorderActivity.h"
#include "editor_ui/EditorScreen.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "input/Pointer.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "recording/SpawnableAsset.h"
#include "recording/voice/SavWav.h"
#include "scene/BackgroundManager.h"
#include "scene/ImageSequencePlayer.h"

namespace app {

using device::RecorderActivity;

namespace {
// The catalogue entries the build can place of a type, in catalogue order. The app's own
// templates come first; the test cast's ("test_*") only when nothing else can be placed.
std::vector<int32_t> PlaceableOfType(const SceneObjectHandler* h, assetType type) {
  std::vector<int32_t> real, cast;
  if (!h || !h->m_currentList) return real;
  for (const auto& e : h->m_currentList->m_objects) {
    if (!e || e->m_type != type || !e->Template()) continue;
    (e->m_template.rfind("test_", 0) == 0 ? cast : real).push_back(e->m_id);
  }
  return real.empty() ? cast : real;
}

// The demo story's scenes: a background and a cast picked by template, so a new catalogue
// entry does not change the film. Missing templates fall back to catalogue order.
struct DemoPlan {
  int32_t background;
  const char* hero;
  const char* pal;
  const char* prop;
};
constexpr DemoPlan kDemoPlan[] = {
    {0, "char_bear", "char_bunny", "prop_tree"},
    {2, "char_cat", "char_penguin", "prop_kite"},
};

// The first usable entry with that template wins. Otherwise fallbackIndex wraps around the
// fallback list, so index 3 of two entries gives entry 1. Returns -1 when the list is empty too.
int32_t PickByTemplate(const SceneObjectHandler* h, const char* name, const std::vector<int32_t>& fallback,
                       size_t fallbackIndex) {
  if (h && h->m_currentList)
    for (const auto& e : h->m_currentList->m_objects)
      if (e && e->m_template == name && e->Template()) return e->m_id;
  return fallback.empty() ? -1 : fallback[fallbackIndex % fallback.size()];
}
}  // namespace

// Null when there is no handler, the id cannot be spawned or the object has no SpawnableAsset.
// RecordDemoScene gives up on a null only for the hero; the pal and the prop are optional.
SpawnableAsset* ExportStage::Spawn(int32_t id, engine::Vec3 position) const {
  engine::SceneObject* o = handler ? handler->SpawnAssetByID(id) : nullptr;
  if (!o) return nullptr;
  o->transform().setPosition(position);
  auto* asset = o->GetComponent<SpawnableAsset>();
  if (!asset) return nullptr;
  asset->Initialise(id, handler->GetAssetByID(id), false);
  handler->AddAsset(asset);
  return asset;
}

engine::Vec2 ExportStage::ScreenOf(engine::Vec3 world) const { return camera->WorldToScreenPoint(world).xy(); }

namespace {
// volatile sig_atomic_t is the type a signal handler may write while the main code reads it. The
// flag stays set until ClearExportStop, so a new export started without clearing it would end at
// once.
volatile std::sig_atomic_t g_exportStop = 0;
}  // namespace

void RequestExportStop() { g_exportStop = 1; }
void ClearExportStop() { g_exportStop = 0; }
bool ExportStopRequested() { return g_exportStop != 0; }

struct ExportSession::Impl {
  ExportStage stage;
  EditorScreen editor;
  ImageSequencePlayer* player = nullptr;
};

ExportSession::ExportSession(const ExportOptions& options) : impl_(std::make_unique<Impl>()), options_(options) {
  auto& e = engine::Engine::Get();
  // Engine and input are shared by the whole process, so what an earlier run left is reset first.
  // Paths, screen, renderer, audio and clock are then set before a scene loads and its components
  // can ask for them.
  e.Reset();
  engine::ResetInput();
  if (!options.dataDir.empty()) engine::Paths::SetDataDir(options.dataDir);
  if (!options.moviesDir.empty()) engine::Paths::SetMoviesDir(options.moviesDir);
  if (!options.assetsDir.empty()) engine::Paths::SetAssetsDir(options.assetsDir);
  engine::Screen::SetSize(options.screenWidth, options.screenHeight);
  engine::RenderPipeline::Install(
      engine::MakeSoftwareRenderer(options.screenWidth, options.screenHeight, options.renderThreads));
  engine::Microphone::Reset();
  engine::Audio::Init(engine::Audio::Output::Null);
  e.SetClock(engine::MakeFixedClock(30));

  if (!options.stageScene) {
    // The app's stage and editor, as the main scene builds them (without the menus).
    editor_ui::editor_scene::RegisterShared();
    EditorSceneOptions editorOptions;
    editorOptions.loadMusic = options.music;
    // The scene builder keeps a raw pointer to Impl. That holds because Impl lives on the heap
    // under impl_ and keeps its address for the whole life of the session.
    Impl* impl = impl_.get();
    e.RegisterScene("Export", [impl, editorOptions](engine::Scene&) {
      impl->editor = editor_ui::editor_scene::Build(editorOptions);
    });
    e.LoadSceneNow("Export");
  } else {
    e.LoadSceneNow(options.stageScene());
  }
  // These can be looked up only after the scene has loaded, since the scene creates them. The
  // stage borrows them and does not own them; the recorder may be null, and the methods that use
  // it test for that.
  impl_->stage.camera = engine::Camera::main();
  impl_->stage.recorder = RecordSequence::instance();
  impl_->stage.handler = SceneObjectHandler::instance();
  impl_->stage.pointer = Pointer::instance();

  auto* bridgeObj = e.CreateObject(AndroidUtils::kObjectName);
  bridge_ = bridgeObj->AddComponent<AndroidUtils>();
  full_ = RecordFullStory::instance();
  if (!full_) full_ = e.CreateObject("RecordFullStory")->AddComponent<RecordFullStory>();
  if (!full_->sequencePlayer) full_->sequencePlayer = e.FindObjectOfType<ImageSequencePlayer>(true);
  impl_->player = full_->sequencePlayer.get();
  // The size test means a sequence is only ever shortened. With introFrames at 4, a run of 90
  // pictures keeps its first 4 and a run of 3 is left alone; 0 keeps none and -1 skips the step.
  if (options.introFrames >= 0 && impl_->player) {
    for (auto* seq : {impl_->player->m_top.get(), impl_->player->m_tail.get()})
      if (seq && seq->m_sprites.size() > static_cast<size_t>(options.introFrames))
        seq->m_sprites.resize(static_cast<size_t>(options.introFrames));
  }
  // The film size, offline mode and encoder tuning belong to the process and not to this session,
  // so the destructor has to undo each of them. A setting added here needs its counterpart there.
  AndroidUtils::SetFixedFilmSize(options.filmWidth, options.filmHeight);
  auto& rec = RecorderActivity::Current();
  rec.setOffline(true);
  const std::string preset = options.preset;
  rec.setEncoderTuning([preset](engine::video::VideoSettings& s) { s.preset = preset; });
  Step(1);  // components start; the bridge configures the recorder
}

ExportSession::~ExportSession() {
  AndroidUtils::SetFixedFilmSize(0, 0);
  // The recorder is cleaned up while the engine is still running, and the engine is reset before
  // audio and the renderer are taken away.
  RecorderActivity::Current().cleanUpRecorder();
  RecorderActivity::Current().setEncoderTuning({});
  RecorderActivity::Current().setOffline(false);
  engine::Microphone::Reset();
  engine::Engine::Get().Reset();
  engine::Audio::Shutdown();
  engine::RenderPipeline::Uninstall();
}

ExportStage& ExportSession::stage() { return impl_->stage; }

void ExportSession::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0 / 30);
}

// Scenes must be recorded in order from 0: index 0 starts a new story and a higher index appends a
// sequence to the current one. False means that the scene was not recorded, though the story may
// already have been created or extended.
bool ExportSession::RecordDemoScene(int index, double seconds, const std::filesystem::path& voiceWav) {
  auto& st = impl_->stage;
  RecordSequence* rs = st.recorder;
  if (!rs) return false;
  if (index == 0) {
    rs->CreateNewStory();
  } else {
    auto seq = rs->AddNewStorySequence();
    if (!seq) return false;
    rs->LoadSequence(seq, false);
  }
  const DemoPlan& plan = kDemoPlan[static_cast<size_t>(index) % std::size(kDemoPlan)];
  if (BackgroundManager* bg = BackgroundManager::instance();
      bg && bg->m_library && bg->m_library->Find(plan.background)) {
    bg->SetBackground(plan.background, false);
    if (rs->currentSequence) rs->currentSequence->backgroundId = plan.background;
  }
  const auto characters = PlaceableOfType(st.handler, assetType::character);
  const auto props = PlaceableOfType(st.handler, assetType::prop);
  if (characters.empty()) return false;
  const size_t i = static_cast<size_t>(index);
  // When both templates are missing, hero and pal take neighbouring fallback entries: 0 and 1 for
  // the first scene, 2 and 3 for the second. They therefore differ whenever at least two
  // characters can be placed.
  SpawnableAsset* hero = st.Spawn(PickByTemplate(st.handler, plan.hero, characters, 2 * i), {-3, 0, 10});
  const int32_t palId = PickByTemplate(st.handler, plan.pal, characters, 2 * i + 1);
  if (palId >= 0) st.Spawn(palId, {0.5f, -0.5f, 10});
  if (!props.empty()) st.Spawn(PickByTemplate(st.handler, plan.prop, props, i), {3.5f, -1, 10});
  if (!hero) return false;
  engine::Microphone::SetFileSource(voiceWav);
  // As in the constructor, one step lets the new components start before recording begins and
  // before the hero's position is read.
  Step(1);
  rs->Record();
  // At least two, because finger down and finger up take a step each. For 3 seconds this gives 90
  // frames: one down, 88 moves and one up.
  const int frames = std::max(2, static_cast<int>(seconds * 30));
  engine::Vec2 start = st.ScreenOf(hero->transform().position());
  engine::QueueInput({engine::InputFrame::Kind::FingerDown, 0, start, {}});
  Step(1);
  const float sx = options_.screenWidth / 6.0f, sy = options_.screenHeight / 6.0f;
  // The finger follows a closed oval to the right of the start. On a 720x405 screen it reaches 360
  // pixels across at the half-way point and about 67 pixels up and down, and comes back close to
  // the start before the finger lifts.
  for (int f = 1; f < frames - 1; ++f) {
    float a = static_cast<float>(f) / frames * 6.2831853f;
    engine::Vec2 p{start.x + sx * (1 - std::cos(a)) * 1.5f, start.y + sy * std::sin(a)};
    engine::QueueInput({engine::InputFrame::Kind::FingerMove, 0, p, {}});
    Step(1);
  }
  engine::QueueInput({engine::InputFrame::Kind::FingerUp, 0, start, {}});
  Step(1);
  rs->StopRecord();
  // The bound ends the wait even if playing never turns false: 90 recorded frames allow at most
  // 330 steps.
  for (int i = 0; i < frames * 3 + 60 && rs->playing; ++i) Step(1);
  // The file source is set on the shared Microphone, so it is removed before the next scene picks
  // its own.
  engine::Microphone::SetFileSource({});
  return true;
}

long long ExportSession::EstimateFrames() const {
  double n = 0;
  // Zero without a player; Export raises it to 1 before dividing by it.
  if (!impl_->player) return 0;
  if (impl_->player->m_top) n += static_cast<double>(impl_->player->m_top->FrameCount()) + 15;
  if (impl_->player->m_tail) n += static_cast<double>(impl_->player->m_tail->FrameCount());
  auto* rs = impl_->stage.recorder;
  if (rs && rs->currentStory && rs->currentStory->objects) {
    int i = 0;
    // A scene whose last keyframe is at 3 seconds counts 15 + 90 + 2 = 107 frames when it is
    // first, and 15 more when it follows another.
    for (const auto& scene : *rs->currentStory->objects) {
      // A null scene ends the count, so the scenes after it add nothing.
      if (!scene) break;
      // Playback runs each scene to its last keyframe, so that is its length, whatever the
      // stored length says.
      n += 15 + (i > 0 ? 15 : 0) + std::floor(ScenePlaySeconds(*scene) * 30) + 2;
      ++i;
    }
  }
  // Counted in floating point: a damaged story's keyframe times can be far beyond any integer.
  constexpr double kBound = 1e15;
  // The bound is applied before the cast because converting a double beyond the range of long long
  // is undefined. 1e15 fits and is far above the default maxFrames, so Export still refuses such a
  // story.
  return static_cast<long long>(std::min(n, kBound));
}

// Blocks until the film is saved, refused or stopped. ok stays false on each early return, with
// the reason in error.
ExportResult ExportSession::Export(const std::string& storyPath, const std::function<void(double)>& progress) {
  ExportResult r;
  const auto t0 = std::chrono::steady_clock::now();
  auto* rs = impl_->stage.recorder;
  auto& rec = RecorderActivity::Current();
  if (!rs || !full_ || !bridge_) {
    r.error = "no recorder in the stage";
    return r;
  }
  rs->BeginStoryLoad(storyPath, false);
  if (!rs->currentStory) {
    r.error = "the story could not be read";
    return r;
  }
  const long long estimate = std::max<long long>(1, EstimateFrames());
  // The length is known before filming: a story over the cap is refused before it starts.
  if (estimate > options_.maxFrames) {
    r.error = "the story is too long";
    return r;
  }
  // Success is judged by this list growing, so the count must be taken before playback starts.
  const size_t savedBefore = bridge_->savedVideos().size();
  full_->PlayBackEntireStory(true, false, RecordFullStory::PostRecordDestination::stories);
  // A player that is not busy right after the call has not started, and this is reported as a lack
  // of space.
  if (!full_->busy()) {
    r.error = "not enough free space for a video (30 MB needed)";
    return r;
  }
  long long frames = 0;
  while (full_->busy()) {
    // Tested before each step, so a stop takes effect within one frame. The frame count is checked
    // as well because the estimate may be lower than what playback really takes.
    if (g_exportStop || frames > options_.maxFrames) {
      rec.cleanUpRecorder();  // nothing partial stays behind
      r.error = g_exportStop ? "stopped" : "the story is too long";
      return r;
    }
    Step(1);
    ++frames;
    // Held at 0.99 because the estimate can be short and the file is not saved yet: frame 210 of
    // an estimated 200 still reports 0.99. Only a saved movie reports 1.0.
    if (progress) progress(std::min(0.99, static_cast<double>(frames) / estimate));
  }
  r.frames = rec.framesCaptured();
  // The encoder drains on its worker; the bridge's save copies the file once it exists.
  for (int i = 0; i < 20 * 60 * 100 && (bridge_->savesRunning() > 0 || rec.isFinishing()); ++i) {
    // A stop here only ends the waiting. The checks below still run, so a movie that has already
    // been saved counts as a success.
    if (g_exportStop) break;
    Step(1);
    // Without the pause the loop could spend its 120000 turns while the worker is still encoding.
    // At 2 ms each they last at least four minutes.
    if (rec.isFinishing()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The statistics and the failure flag are read only after the recorder has finished.
  rec.waitForFinish();
  r.stats = rec.lastStats();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (bridge_->savedVideos().size() > savedBefore) {
    r.ok = true;
    r.moviePath = bridge_->savedVideos().back();
    if (progress) progress(1.0);
  } else {
    r.error = rec.lastRecordingFailed() ? "the video could not be written" : "the video was not saved";
  }
  return r;
}

// Three seconds give 48000 samples at 16 kHz. The syllable factor runs from 0 to 1 and is halved,
// so the samples stay within -0.5 to 0.5. A length below one sample returns false and writes
// nothing.
bool WriteDemoVoice(const std::filesystem::path& path, double seconds) {
  const int n = static_cast<int>(seconds * 16000);
  if (n <= 0) return false;
  std::vector<float> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double t = i / 16000.0;
    double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);  // three "syllables" a second
    double pitch = 180 + 40 * std::sin(2 * M_PI * 0.7 * t);
    s[static_cast<size_t>(i)] = static_cast<float>(0.5 * syllable * std::sin(2 * M_PI * pitch * t));
  }
  auto clip = engine::AudioClip::FromSamples("voice", std::move(s), 1, 16000);
  auto bytes = SavWav::Encode(*clip);
  return engine::Paths::WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace app
