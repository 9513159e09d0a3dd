#pragma once
// Where finished videos go: the user's Movies (Videos) folder.
#include <string>

class Sharing {
 public:
  // Absolute path of the Movies folder, or empty when it cannot be determined.
  static std::string GetAndroidExternalStoragePath();
  // Only the iOS build copies into a camera roll; here the video is already in the folder.
  static bool CopyVideoToCameraRoll(const std::string& filepath);
};

// Microphone permission questions of the recorder and the editor: the desktop needs none.
class AudioPermission {
 public:
  static bool HasMicrophonePermission() { return true; }
  static void RequestMicrophonePermission() {}
};
