#pragma once
// Where finished videos go: the user's Movies (Videos) folder.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/Microphone.h"

class Sharing {
 public:
  // Runs a program by its argv (no shell) and tells whether it ran and ended well.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  // Absolute path of the Movies folder, or empty when it cannot be determined.
  static std::string GetAndroidExternalStoragePath();
  // Only the iOS build copies into a camera roll; here the video is already in the folder.
  static bool CopyVideoToCameraRoll(const std::string& filepath);
  // Opens the file manager with `filepath` selected (freedesktop FileManager1 over D-Bus),
  // or else the folder holding it. A relative path is taken in the Movies folder; anything
  // that is not a file in it is refused.
  static bool ShowInFileManager(const std::string& filepath);
  // The video's file:// URI (percent-encoded), or empty when ShowInFileManager would refuse it.
  static std::string VideoUri(const std::string& filepath);
  // Puts the video's URI on the clipboard as text; false when refused.
  static bool CopyToClipboard(const std::string& filepath);
  // The commands ShowInFileManager tries, in order; empty when `filepath` is refused.
  static std::vector<std::vector<std::string>> ShowCommands(const std::string& filepath);
  // Replaces the launcher (tests); an empty one restores the real one.
  static void SetLauncher(Launcher launcher);
};

// Microphone permission questions of the recorder and the editor: on the desktop the
// permission is there when a capture device is and opens.
class AudioPermission {
 public:
  static bool HasMicrophonePermission() { return engine::Microphone::CanOpen(); }
  static void RequestMicrophonePermission() {}
};
