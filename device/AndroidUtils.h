#pragma once
// The app's single gateway to the device: drives the recorder activity, asks for
// permissions, copies a finished video into the Movies folder, shows toasts and shares.
// Its object is named "AndroidUtils": the recorder addresses its messages there.
#include <functional>
#include <string>
#include <vector>

#include "device/AndroidPermission.h"
#include "device/RecorderActivity.h"
#include "engine/core/Singleton.h"

class AndroidUtils : public engine::Singleton<AndroidUtils> {
 public:
  static constexpr float SCREEN_WIDTH = 720.0f;
  static constexpr const char* VIDEO_NAME = "Record";
  static constexpr const char* kObjectName = "AndroidUtils";

  device::RecorderActivity* androidRecorder = nullptr;
  static std::function<void()> onAllowCallback;
  static std::function<void()> onDenyCallback;
  static std::function<void()> onDenyAndNeverAskAgainCallback;

  void Start() override;
  void OnDestroy() override;
  bool OnMessage(const std::string& method, const std::string& arg) override;

  void PrepareRecorder();
  void StartRecording();
  void StopRecording();
  void SaveVideoToGallery(const std::string& outputFileName);
  void VideoRecorderCallback(const std::string& message);
  void OnAllow();
  void OnDeny();
  void OnDenyAndNeverAskAgain();
  static void ResetAllCallBacks();

  static bool IsPermitted(AndroidPermission p);
  static void RequestPermission(AndroidPermission p, std::function<void()> onAllow, std::function<void()> onDeny,
                                std::function<void()> onDenyAndNeverAskAgain);
  static std::string GetPermissionStrr(AndroidPermission p);
  static void RefreshGallery(const std::string& path);
  static void OpenGallery();
  static void ShowToast(const std::string& message);
  // Desktop: opens the folder holding the file (or the file:// url) in the file manager.
  static void ShareAndroid(const std::string& body, const std::string& subject, const std::string& url,
                           const std::string& filePath, const std::string& mimeType, bool chooser,
                           const std::string& chooserText);

  // The recorder's size and bit rate for a screen (at most 720 wide, height in proportion).
  struct VideoSize {
    int width, height, bitRate;
  };
  static VideoSize VideoSizeForScreen(int screenWidth, int screenHeight);

  // The film's size: the screen's (as set up at start), HD when the user chose it, or a
  // size the export tool fixed. Applied when a recording is prepared.
  static constexpr const char* kFilmHDPref = "VideoHD";
  static constexpr int kHDWidth = 1280, kHDHeight = 720;
  static bool FilmHD();
  static void SetFilmHD(bool hd);
  static void SetFixedFilmSize(int width, int height);  // 0, 0: none
  VideoSize FilmSize() const;
  void ApplyFilmSize();

  // Toasts shown so far (newest last). They are drawn as an overlay unless the interface
  // installs its own presenter.
  static const std::vector<std::string>& Toasts();
  static void ClearToasts();
  static void SetToastPresenter(std::function<void(const std::string&)> presenter);

  // Save routines still running, and the paths they wrote (tests, tools).
  int savesRunning() const { return savesRunning_; }
  const std::vector<std::string>& savedVideos() const { return saved_; }

 private:
  engine::Routine SaveRoutine(std::string outputFileName);
  int savesRunning_ = 0;
  VideoSize screenSize_{720, 405, 4898880};
  std::vector<std::string> saved_;
};
