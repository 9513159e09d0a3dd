#include "device/RecorderActivity.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"

extern char** environ;

namespace device {

namespace {
constexpr const char* kAndroidPermissionPrefix = "android.permission.";
}

RecorderActivity::RecorderActivity() : opener_(OpenFolder) {}

RecorderActivity::~RecorderActivity() {
  // At exit the engine and the mixer may already be gone: only the file is dealt with.
  if (encoder_) encoder_->Abort();
  waitForFinish();
}

RecorderActivity& RecorderActivity::Current() {
  static RecorderActivity activity;
  return activity;
}

void RecorderActivity::send(const std::string& message) {
  engine::Engine::Get().SendMessage(callbackObject_, callbackMethod_, message);
}

void RecorderActivity::setupVideo(int width, int height, int bitRate, int frameRate) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || bitRate <= 0 || frameRate <= 0 || frameRate > 240) {
    engine::Log::Error("recorder: bad video settings " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  width_ = width;
  height_ = height;
  bitRate_ = bitRate;
  frameRate_ = frameRate;
}

void RecorderActivity::setCallback(const std::string& receiverObject, const std::string& method) {
  callbackObject_ = receiverObject;
  callbackMethod_ = method;
}

void RecorderActivity::setFileName(const std::string& name) {
  // The name becomes a file in the data directory: a plain name only.
  if (!engine::Paths::IsPlainFileName(name + ".mp4")) {
    engine::Log::Error("recorder: refusing file name '" + name + "'");
    return;
  }
  fileName_ = name;
}

namespace {
std::filesystem::path FallbackRecordingDir() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec) / ("storystage-" + std::to_string(::getuid()));
  return dir;
}

void RemoveQuietly(const std::filesystem::path& p) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(p, ec)) && std::filesystem::remove(p, ec))
    engine::Log::Info("removed the leftover " + p.filename().string());
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::filesystem::path RecorderActivity::RecordingDir() {
  const auto& data = engine::Paths::DataDir();
  if (engine::Paths::IsWritableDir(data)) return data;
  auto dir = FallbackRecordingDir();
  ::mkdir(dir.c_str(), 0700);
  // Only a directory of our own, never one another user prepared.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    return data;
  static bool told = false;
  if (!told) {
    told = true;
    engine::Log::Error("the data directory " + data.string() + " is read-only; videos are filmed in " + dir.string());
  }
  return dir;
}

void RecorderActivity::RemoveLeftovers() {
  for (const auto& dir : {engine::Paths::DataDir(), FallbackRecordingDir()}) {
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name == "Record.mp4" || EndsWith(name, ".part")) stale.push_back(it->path());
    }
    for (const auto& p : stale) RemoveQuietly(p);
  }
  // A copy into the Movies folder that was stopped leaves "<story video>.part" there.
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  const auto& movies = engine::Paths::MoviesDir();
  for (std::filesystem::directory_iterator it(movies, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("story_", 0) == 0 && EndsWith(name, ".mp4.part")) stale.push_back(it->path());
  }
  for (const auto& p : stale) RemoveQuietly(p);
}

std::filesystem::path RecorderActivity::recordingPath() const { return RecordingDir() / (fileName_ + ".mp4"); }

void RecorderActivity::prepareRecorder() {
  // Removes what an earlier run may have left: a finished file of another recording or
  // a partial file of a run that was killed while filming.
  waitForFinish();
  std::error_code ec;
  auto target = recordingPath();
  std::filesystem::remove(target, ec);
  auto partial = target;
  partial += ".part";
  std::filesystem::remove(partial, ec);
  prepared_ = std::filesystem::is_directory(target.parent_path(), ec);
  send(prepared_ ? "init_record_success" : "init_record_error");
}

void RecorderActivity::startRecording() {
  if (recording_) return;
  waitForFinish();
  auto target = recordingPath();
  std::error_code ec;
  std::filesystem::remove(target, ec);  // never let an older file pass for this recording
  engine::video::VideoSettings s;
  s.width = width_;
  s.height = height_;
  s.bitRate = bitRate_;
  s.fps = frameRate_;
  s.realTime = !offline_;
  if (tune_) tune_(s);
  encoder_ = std::make_unique<engine::video::VideoEncoder>();
  if (!encoder_->Open(target, s)) {
    lastFailed_ = true;
    encoder_.reset();
    send("init_record_error");
    return;
  }
  lastFailed_ = false;
  recording_ = true;
  ++serial_;
  framesCaptured_ = 0;
  black_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  for (size_t i = 3; i < black_.size(); i += 4) black_[i] = 255;
  installSystems();
  send("start_record");
}

void RecorderActivity::installSystems() {
  auto& e = engine::Engine::Get();
  captureSystem_ = e.AddSystem(engine::SystemPhase::EndOfFrame, [this] { captureFrame(); });
  // The film is drawn inside the frame, before any overlay, into its own target.
  filmReady_ = false;
  filmPass_ = engine::RenderPipeline::AddOverlay(std::numeric_limits<int>::min(),
                                                 [this](engine::Renderer& r) { filmFrame(r); });
  auto* enc = encoder_.get();
  tap_ = engine::Mixer::Get().AddTap([enc](const float* block, size_t frames) { enc->PushAudio(block, frames); });
}

void RecorderActivity::removeSystems() {
  if (captureSystem_ >= 0) engine::Engine::Get().RemoveSystem(captureSystem_);
  captureSystem_ = -1;
  if (tap_ >= 0) engine::Mixer::Get().RemoveTap(tap_);
  tap_ = -1;
  if (filmPass_ >= 0) engine::RenderPipeline::Remove(filmPass_);
  filmPass_ = -1;
  film_.reset();
  filmReady_ = false;
}

void RecorderActivity::filmFrame(engine::Renderer& r) {
  filmReady_ = false;
  if (!recording_ || !filmSource_) return;
  if (!film_ || film_->width() != width_ || film_->height() != height_)
    film_ = engine::Texture::CreateTarget(width_, height_, "film");
  if (!film_) return;
  filmSource_(r, film_);
  r.SetRenderTarget(nullptr);
  filmReady_ = true;
}

void RecorderActivity::captureFrame() {
  if (!recording_ || !encoder_) return;
  // The picture's place on the video's clock comes from the frame clock: a window faster
  // than the video rate gives some frames no picture, a stall skips (and counts) pictures,
  // and sound and picture stay together either way.
  const double now = engine::Time::realtimeSinceStartup();
  if (framesCaptured_ == 0) startTime_ = now;
  // The small allowance keeps a fixed clock's k / fps on picture k despite rounding.
  const long long index = static_cast<long long>(std::floor((now - startTime_) * frameRate_ + 1e-4));
  if (index < encoder_->nextIndex()) return;
  engine::Renderer* r = engine::RenderPipeline::renderer();
  if (filmSource_) {
    const engine::Image* img = filmReady_ && film_ ? &film_->image() : nullptr;
    const bool fits = img && img->width == width_ && img->height == height_;
    encoder_->PushFrame(fits ? img->rgba.data() : black_.data(), 0, index);
  } else if (r && r->width() > 0 && r->height() > 0) {
    engine::Image img = r->ReadFrame(width_, height_);
    if (img.width == width_ && img.height == height_) {
      encoder_->PushFrame(img.rgba.data(), 0, index);
    } else {
      encoder_->PushFrame(black_.data(), 0, index);
    }
  } else {
    encoder_->PushFrame(black_.data(), 0, index);  // keeps the picture clock in step with the sound
  }
  ++framesCaptured_;
}

void RecorderActivity::stopRecording() {
  if (!recording_) return;
  recording_ = false;
  removeSystems();
  // Sound shorter than the picture (no mixer running) is filled with silence.
  const auto st = encoder_->stats();
  const long long want = encoder_->nextIndex() * engine::video::VideoEncoder::kSampleRate / frameRate_;
  if (st.audioSamples < want) {
    std::vector<float> silence(static_cast<size_t>(want - st.audioSamples) * 2, 0.0f);
    encoder_->PushAudio(silence.data(), static_cast<size_t>(want - st.audioSamples));
  }
  // Finishing drains the queue and writes the trailer; the frame loop goes on meanwhile.
  finishing_ = true;
  finisher_ = std::thread([this, enc = std::move(encoder_)]() mutable {
    bool ok = enc->Finish();
    {
      std::lock_guard lock(statsMu_);
      lastStats_ = enc->stats();
    }
    if (!ok) engine::Log::Error("recorder: the recording failed: " + enc->error());
    lastFailed_ = !ok;
    finishing_ = false;
  });
  send("stop_record");
}

bool RecorderActivity::isFinishing() const { return finishing_; }

engine::video::EncoderStats RecorderActivity::lastStats() const {
  std::lock_guard lock(statsMu_);
  return lastStats_;
}

void RecorderActivity::waitForFinish() {
  if (finisher_.joinable()) finisher_.join();
}

void RecorderActivity::cleanUpRecorder() {
  if (recording_) {
    // Released while filming: the partial file goes, nothing can pass for a finished one.
    recording_ = false;
    removeSystems();
    encoder_->Abort();
    encoder_.reset();
    lastFailed_ = true;
  }
  waitForFinish();
  prepared_ = false;
}

bool RecorderActivity::hasPermission(const std::string& permission) {
  auto it = answers_.find(permission);
  return it == answers_.end() || it->second == PermissionAnswer::Allow;
}

void RecorderActivity::setPermissionAnswer(const std::string& permission, PermissionAnswer answer) {
  answers_[permission] = answer;
}

void RecorderActivity::clearPermissionAnswers() {
  answers_.clear();
  pendingAnswers_.clear();
}

void RecorderActivity::requestPermission(const std::string& permission) {
  if (permission.rfind(kAndroidPermissionPrefix, 0) != 0)
    engine::Log::Warning("recorder: odd permission " + permission);
  auto it = answers_.find(permission);
  PermissionAnswer a = it == answers_.end() ? PermissionAnswer::Allow : it->second;
  pendingAnswers_.push_back(a == PermissionAnswer::Allow  ? "OnAllow"
                            : a == PermissionAnswer::Deny ? "OnDeny"
                                                          : "OnDenyAndNeverAskAgain");
  if (answerSystem_ < 0)
    answerSystem_ = engine::Engine::Get().AddSystem(engine::SystemPhase::Input, [this] { deliverAnswers(); });
}

void RecorderActivity::deliverAnswers() {
  if (pendingAnswers_.empty()) return;
  auto answers = std::move(pendingAnswers_);
  pendingAnswers_.clear();
  for (auto& m : answers) engine::Engine::Get().SendMessage(callbackObject_, m, "");
}

void RecorderActivity::refreshGallery(const std::string& path) {
  engine::Log::Info("recorder: new video " + std::filesystem::path(path).filename().string());
}

void RecorderActivity::openGallery() {
  if (opener_) opener_(engine::Paths::MoviesDir());
}

bool OpenFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(folder, ec);
  if (ec || !std::filesystem::is_directory(abs, ec)) {
    engine::Log::Warning("open folder: not a folder");
    return false;
  }
  // No shell: the program and the folder are separate arguments; an absolute path never
  // starts with '-', so the opener cannot read it as an option.
  std::string p = abs.string();
  char prog[] = "xdg-open";
  char* argv[] = {prog, p.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    engine::Log::Warning("open folder: xdg-open is not available");
    return false;
  }
  // Reap it without waiting for the file manager: xdg-open returns once it handed over.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace device
