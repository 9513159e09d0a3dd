#pragma once
// The desktop stand-in for the native recorder activity: the same operations the Android
// bridge sends to the phone's recorder, answered the same way (state messages to the named
// receiver, permission answers as OnAllow / OnDeny / OnDenyAndNeverAskAgain sent to it).
//
// While recording it films a picture of the setupVideo size each frame and taps the mixer's
// output, and hands both to the video encoder. The picture comes from the film source (the
// stage camera drawn into a texture of the video's size, so no window control is filmed);
// without one it is the window's frame read back. The recording
// is written under a temporary name in the data directory and appears as "<name>.mp4"
// only when complete; a new recording first removes any earlier file of that name, so a
// gallery save that waits for the file only ever sees this recording's finished file.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/render/Renderer.h"
#include "engine/video/VideoEncoder.h"

namespace device {

enum class PermissionAnswer { Allow, Deny, DenyAndNeverAskAgain };

class RecorderActivity {
 public:
  RecorderActivity();
  ~RecorderActivity();
  RecorderActivity(const RecorderActivity&) = delete;
  RecorderActivity& operator=(const RecorderActivity&) = delete;

  // The running activity (created on first use).
  static RecorderActivity& Current();

  // The operations of the native recorder.
  void setupVideo(int width, int height, int bitRate, int frameRate);
  void setCallback(const std::string& receiverObject, const std::string& method);
  void setFileName(const std::string& name);
  void prepareRecorder();
  void startRecording();
  void stopRecording();
  void cleanUpRecorder();
  bool hasPermission(const std::string& permission);
  void requestPermission(const std::string& permission);
  void refreshGallery(const std::string& path);  // the desktop gallery indexes by itself
  void openGallery();

  // Desktop side.
  // Offline (headless export): frames wait for the encoder instead of being dropped.
  void setOffline(bool offline) { offline_ = offline; }
  bool offline() const { return offline_; }
  // Permissions: granted unless a test sets an answer. requestPermission answers on the next frame.
  void setPermissionAnswer(const std::string& permission, PermissionAnswer answer);
  void clearPermissionAnswers();
  // Extra encoder settings (preset, queue, injected faults in tests).
  void setEncoderTuning(std::function<void(engine::video::VideoSettings&)> tune) { tune_ = std::move(tune); }
  // Opens the Movies folder; replaceable (tests).
  void setFolderOpener(std::function<bool(const std::filesystem::path&)> opener) { opener_ = std::move(opener); }

  // Draws the filmed picture: `film` is the video-sized target to draw into; the source
  // sets and leaves the renderer's target itself. Empty: the window's frame is filmed.
  using FilmSource = std::function<void(engine::Renderer&, const engine::TexturePtr& film)>;
  void setFilmSource(FilmSource source) { filmSource_ = std::move(source); }
  bool hasFilmSource() const { return static_cast<bool>(filmSource_); }

  bool isRecording() const { return recording_; }
  // True while the last recording is still being finished on the worker.
  bool isFinishing() const;
  // The last recording ended with an error (no file will appear).
  bool lastRecordingFailed() const { return lastFailed_; }
  // Path the finished recording appears at.
  std::filesystem::path recordingPath() const;
  // Where recordings are written: the data directory, or a private temporary directory when
  // the data directory is read-only (the video still reaches the Movies folder).
  static std::filesystem::path RecordingDir();
  // Removes what an earlier run left: a finished recording already copied, and any partial
  // file (".part") of a recording or a copy that was stopped. Run at start-up.
  static void RemoveLeftovers();
  int width() const { return width_; }
  int height() const { return height_; }
  int bitRate() const { return bitRate_; }
  int frameRate() const { return frameRate_; }
  engine::video::EncoderStats lastStats() const;
  const std::string& callbackObject() const { return callbackObject_; }
  // Waits until a finishing recording is done (tools, shutdown).
  void waitForFinish();
  long long framesCaptured() const { return framesCaptured_; }
  // Rises with every recording started; a save waiting for a file checks it is still the one.
  long long recordingSerial() const { return serial_; }
  bool openFolder(const std::filesystem::path& folder) { return opener_ && opener_(folder); }

 private:
  void send(const std::string& message);
  void captureFrame();
  void filmFrame(engine::Renderer& r);
  void deliverAnswers();
  void installSystems();
  void removeSystems();

  int width_ = 720, height_ = 405, bitRate_ = 4898880, frameRate_ = 30;
  std::string callbackObject_ = "AndroidUtils";
  std::string callbackMethod_ = "VideoRecorderCallback";
  std::string fileName_ = "Record";
  bool prepared_ = false;
  bool recording_ = false;
  bool offline_ = false;
  std::atomic<bool> lastFailed_{false};
  long long framesCaptured_ = 0;
  double startTime_ = 0;  // frame clock at the first captured picture
  long long serial_ = 0;
  std::unique_ptr<engine::video::VideoEncoder> encoder_;
  std::thread finisher_;
  std::atomic<bool> finishing_{false};
  mutable std::mutex statsMu_;
  engine::video::EncoderStats lastStats_;
  std::map<std::string, PermissionAnswer> answers_;
  std::vector<std::string> pendingAnswers_;  // method names to deliver next frame
  std::function<void(engine::video::VideoSettings&)> tune_;
  std::function<bool(const std::filesystem::path&)> opener_;
  int captureSystem_ = -1;
  int answerSystem_ = -1;
  int tap_ = -1;
  int filmPass_ = -1;
  FilmSource filmSource_;
  engine::TexturePtr film_;
  bool filmReady_ = false;
  std::vector<uint8_t> black_;
};

// Opens a folder with the desktop's opener (xdg-open), without a shell: the path is one argument.
bool OpenFolder(const std::filesystem::path& folder);

}  // namespace device
