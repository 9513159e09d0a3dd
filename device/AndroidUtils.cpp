/*
 * Connects the app to the device's recorder, permissions, gallery and toasts. Start fetches the
 * recorder and gives it a film size and a callback name; until then the recording calls return
 * without doing anything. Work that needs a permission either runs at once or is parked in static
 * callbacks, which the device's answer reaches through OnMessage. Saving a film runs as a routine
 * over several frames: it waits for the recording's file, copies it into the gallery folder under
 * a free name and then refreshes the gallery.
 */
#include "device/AndroidUtils.h"

#include <fstream>
#include <system_error>

#include "device/Sharing.h"
#include "device/Toast.h"
#include "diagnostics/Debug.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"

// One set of callbacks serves the whole program, so one permission request can be pending at a
// time.
std::function<void()> AndroidUtils::onAllowCallback;
std::function<void()> AndroidUtils::onDenyCallback;
std::function<void()> AndroidUtils::onDenyAndNeverAskAgainCallback;

namespace {

// Built at first use, so a toast shown during static initialization still finds its list.
std::vector<std::string>& ToastList() {
  static std::vector<std::string> list;
  return list;
}
std::function<void(const std::string&)>& ToastPresenter() {
  static std::function<void(const std::string&)> p;
  return p;
}

// Copies through a temporary name so the gallery never indexes a half-copied video and a
// full disk leaves nothing behind.
bool CopyComplete(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto tmp = to;
  tmp += ".part";
  std::error_code ec;
  {
    // The inner block closes both streams before the sizes are compared and the file is renamed.
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
      std::filesystem::remove(tmp, ec);
      return false;
    }
    out << in.rdbuf();
    out.flush();
    // An empty source fails here too: streaming a buffer that yields no characters sets failbit on
    // the output.
    if (!out || in.bad()) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  // A file_size that fails returns the largest value. If both calls fail the sizes look equal, so
  // ec is tested as well.
  if (std::filesystem::file_size(tmp, ec) != std::filesystem::file_size(from, ec) || ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  // The temporary file lies in the target's own folder, so the rename stays on one file system and
  // the full name appears in a single step.
  std::filesystem::rename(tmp, to, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

// A screen wider than SCREEN_WIDTH is scaled down in proportion: at twice that width, the height
// is halved. Fractions are cut off, not rounded.
AndroidUtils::VideoSize AndroidUtils::VideoSizeForScreen(int sw, int sh) {
  VideoSize v{};
  if (sw <= SCREEN_WIDTH) {
    v.width = sw;
    v.height = sh;
  } else {
    v.width = static_cast<int>(SCREEN_WIDTH);
    v.height = static_cast<int>(static_cast<double>(sh) * SCREEN_WIDTH / sw);
  }
  v.bitRate = static_cast<int>(static_cast<double>(v.width) * v.height / 100.0 * 240.0 * 7.0);
  return v;
}

namespace {
AndroidUtils::VideoSize& FixedFilmSize() {
  static AndroidUtils::VideoSize v{0, 0, 0};
  return v;
}
// Gives 16.8 bits per pixel: 1280 x 720 makes 921,600 pixels and a rate of 15,482,880.
int BitRateFor(int w, int h) { return static_cast<int>(static_cast<double>(w) * h / 100.0 * 240.0 * 7.0); }
}  // namespace

bool AndroidUtils::FilmHD() { return engine::Prefs::GetInt(kFilmHDPref, 0) != 0; }

// Stores the choice only; the recorder keeps its present size until ApplyFilmSize runs.
void AndroidUtils::SetFilmHD(bool hd) {
  engine::Prefs::SetInt(kFilmHDPref, hd ? 1 : 0);
  engine::Prefs::Save();
}

// Sizes of 0 x 0 lift the fixed size again, since FilmSize tests for a width above zero.
void AndroidUtils::SetFixedFilmSize(int width, int height) {
  FixedFilmSize() = {width, height, width > 0 && height > 0 ? BitRateFor(width, height) : 0};
}

// The fixed size wins over the HD preference, and the size taken from the screen in Start is the
// fallback.
AndroidUtils::VideoSize AndroidUtils::FilmSize() const {
  if (FixedFilmSize().width > 0) return FixedFilmSize();
  if (FilmHD()) return {kHDWidth, kHDHeight, BitRateFor(kHDWidth, kHDHeight)};
  return screenSize_;
}

void AndroidUtils::ApplyFilmSize() {
  if (!androidRecorder) return;
  VideoSize v = FilmSize();
  androidRecorder->setupVideo(v.width, v.height, v.bitRate, 30);
}

void AndroidUtils::Start() {
  if (!object().parent()) object().DontDestroyOnLoad();
  androidRecorder = &device::RecorderActivity::Current();
  VideoSize v = VideoSizeForScreen(engine::Screen::width(), engine::Screen::height());
  screenSize_ = v;
  androidRecorder->setupVideo(v.width, v.height, v.bitRate, 30);
  // The recorder reports to this object and method name, and OnMessage matches the same method
  // name.
  androidRecorder->setCallback(kObjectName, "VideoRecorderCallback");
}

void AndroidUtils::OnDestroy() {
  if (androidRecorder) androidRecorder->cleanUpRecorder();
}

// Returns false for a method it does not know, so the caller can tell that nothing handled the
// message.
bool AndroidUtils::OnMessage(const std::string& method, const std::string& arg) {
  if (method == "VideoRecorderCallback") {
    VideoRecorderCallback(arg);
  } else if (method == "OnAllow") {
    OnAllow();
  } else if (method == "OnDeny") {
    OnDeny();
  } else if (method == "OnDenyAndNeverAskAgain") {
    OnDenyAndNeverAskAgain();
  } else {
    return false;
  }
  return true;
}

// The file name is set before preparing on both paths. When permission is missing this returns at
// once, and the recorder is prepared only if the user allows it.
void AndroidUtils::PrepareRecorder() {
  if (!androidRecorder) return;
  auto* rec = androidRecorder;
  if (IsPermitted(AndroidPermission::RECORD_AUDIO)) {
    rec->setFileName(VIDEO_NAME);
    rec->prepareRecorder();
    return;
  }
  RequestPermission(
      AndroidPermission::RECORD_AUDIO,
      [rec] {
        rec->setFileName(VIDEO_NAME);
        rec->prepareRecorder();
      },
      [] { ShowToast("Need microphone to record voice"); }, [] { ShowToast("Need microphone to record voice"); });
}

// A failure to start is only logged; the caller gets no sign of it.
void AndroidUtils::StartRecording() {
  if (!androidRecorder) return;
  try {
    androidRecorder->startRecording();
  } catch (const std::exception& e) {
    Debug::Log(std::string("startRecording: ") + e.what());
  }
}

void AndroidUtils::StopRecording() {
  if (!androidRecorder) return;
  try {
    androidRecorder->stopRecording();
  } catch (const std::exception& e) {
    Debug::Log(std::string("stopRecording: ") + e.what());
  }
}

void AndroidUtils::SaveVideoToGallery(const std::string& outputFileName) {
  if (IsPermitted(AndroidPermission::WRITE_EXTERNAL_STORAGE)) {
    StartRoutine(SaveRoutine(outputFileName));
    return;
  }
  // The answer can come after this component is destroyed, so the callback holds a Ref and checks
  // it before starting the routine.
  engine::Ref<AndroidUtils> self(this);
  RequestPermission(
      AndroidPermission::WRITE_EXTERNAL_STORAGE,
      [self, outputFileName] {
        if (auto* s = self.get()) s->StartRoutine(s->SaveRoutine(outputFileName));
      },
      [] { ShowToast("Need WRITE_EXTERNAL_STORAGE to save video"); },
      [] { ShowToast("Need WRITE_EXTERNAL_STORAGE to save video"); });
}

engine::Routine AndroidUtils::SaveRoutine(std::string outputFileName) {
  ++savesRunning_;
  // Lowers the count on each co_return, and also when the routine is destroyed while it waits.
  struct Count {
    int& n;
    ~Count() { --n; }
  } count{savesRunning_};
  engine::Wait frame = engine::NextFrame();
  co_await frame;
  std::string folder = Sharing::GetAndroidExternalStoragePath();
  if (folder.empty()) co_return;
  // The name becomes a file in the Movies folder: a plain name only.
  if (!engine::Paths::IsPlainFileName(outputFileName)) {
    engine::Log::Error("save video: refusing the name '" + outputFileName + "'");
    co_return;
  }
  // Saving works before Start has run, by falling back to the current recorder.
  auto* rec = androidRecorder ? androidRecorder : &device::RecorderActivity::Current();
  // The serial and path are taken before the wait, so a recording begun meanwhile shows up as a
  // changed serial.
  const long long serial = rec->recordingSerial();
  const auto source = rec->recordingPath();
  std::error_code ec;
  // Looks once per frame, so the app keeps running while the recorder finishes.
  while (!std::filesystem::exists(source, ec)) {
    // A failed recording never produces its file, and a newer one would not be ours.
    if ((!rec->isFinishing() && !rec->isRecording() && rec->lastRecordingFailed()) ||
        rec->recordingSerial() != serial) {
      engine::Log::Error("save video: the recording did not complete; nothing saved");
      co_return;
    }
    engine::Wait next = engine::NextFrame();
    co_await next;
  }
  std::filesystem::create_directories(folder, ec);
  std::string name = outputFileName;
  const std::string base = std::filesystem::path(outputFileName).stem().string();
  // With "clip.mp4" taken, the next tries are "clip (1).mp4" and "clip (2).mp4"; an existing film
  // is not overwritten.
  for (int n = 1; std::filesystem::exists(std::filesystem::path(folder) / name, ec); ++n)
    name = base + " (" + std::to_string(n) + ").mp4";
  const auto target = std::filesystem::path(folder) / name;
  if (!CopyComplete(source, target)) {
    engine::Log::Error("save video: copying into the Movies folder failed");
    co_return;
  }
  // Listed only after the copy is complete, one frame before the gallery is told.
  saved_.push_back(target.string());
  engine::Wait last = engine::NextFrame();
  co_await last;
  RefreshGallery(target.string());
}

void AndroidUtils::VideoRecorderCallback(const std::string& message) {
  // These messages are only logged; other texts are dropped.
  if (message == "init_record_error" || message == "init_record_success" || message == "start_record" ||
      message == "stop_record")
    Debug::Log("VideoRecorderCallback: " + message);
}

void AndroidUtils::OnAllow() {
  // The callback is copied and the set cleared before it runs. It can then request another
  // permission without having its new callbacks wiped on return.
  auto cb = onAllowCallback;
  ResetAllCallBacks();
  if (cb) cb();
}

void AndroidUtils::OnDeny() {
  auto cb = onDenyCallback;
  ResetAllCallBacks();
  if (cb) cb();
}

void AndroidUtils::OnDenyAndNeverAskAgain() {
  auto cb = onDenyAndNeverAskAgainCallback;
  ResetAllCallBacks();
  if (cb) cb();
}

void AndroidUtils::ResetAllCallBacks() {
  onAllowCallback = nullptr;
  onDenyCallback = nullptr;
  onDenyAndNeverAskAgainCallback = nullptr;
}

bool AndroidUtils::IsPermitted(AndroidPermission p) {
  return device::RecorderActivity::Current().hasPermission(GetPermissionStrr(p));
}

// A new request replaces callbacks still waiting for an answer. They are stored before the device
// is asked, so an answer given during the call finds them.
void AndroidUtils::RequestPermission(AndroidPermission p, std::function<void()> onAllow, std::function<void()> onDeny,
                                     std::function<void()> onDenyAndNeverAskAgain) {
  onAllowCallback = std::move(onAllow);
  onDenyCallback = std::move(onDeny);
  onDenyAndNeverAskAgainCallback = std::move(onDenyAndNeverAskAgain);
  device::RecorderActivity::Current().requestPermission(GetPermissionStrr(p));
}

std::string AndroidUtils::GetPermissionStrr(AndroidPermission p) {
  return std::string("android.permission.") + AndroidPermissionName(p);
}

void AndroidUtils::RefreshGallery(const std::string& path) { device::RecorderActivity::Current().refreshGallery(path); }

void AndroidUtils::OpenGallery() { device::RecorderActivity::Current().openGallery(); }

void AndroidUtils::ShowToast(const std::string& message) {
  Debug::Log("Toast: " + message);
  ToastList().push_back(message);
  // Keeps the latest 32 messages; the 33rd pushes out the oldest.
  if (ToastList().size() > 32) ToastList().erase(ToastList().begin());
  // A presenter, when set, takes the place of the device's toast; the list is filled either way.
  if (ToastPresenter())
    ToastPresenter()(message);
  else
    device::Toast::Show(message);
}

// Returns the live list, so a reference held by the caller changes with later toasts.
const std::vector<std::string>& AndroidUtils::Toasts() { return ToastList(); }
void AndroidUtils::ClearToasts() { ToastList().clear(); }
void AndroidUtils::SetToastPresenter(std::function<void(const std::string&)> presenter) {
  ToastPresenter() = std::move(presenter);
}

void AndroidUtils::ShareAndroid(const std::string& body, const std::string& subject, const std::string& url,
                                const std::string& filePath, const std::string& mimeType, bool chooser,
                                const std::string& chooserText) {
  (void)body;
  (void)subject;
  (void)mimeType;
  (void)chooser;
  (void)chooserText;
  // No send intent here: the file's folder opens so the user can pick the video up.
  std::string file;
  if (!url.empty()) {
    if (url.rfind("file://", 0) == 0) {
      file = url.substr(7);
    } else {
      engine::Log::Warning("share: only local files can be shared here");
      return;
    }
  } else {
    file = filePath;
  }
  if (file.empty()) return;
  std::error_code ec;
  std::filesystem::path p(file);
  // A path that is not an existing directory, a missing file included, is replaced by its parent.
  if (!std::filesystem::is_directory(p, ec)) p = p.parent_path();
  device::RecorderActivity::Current().openFolder(p);
}
