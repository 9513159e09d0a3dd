#pragma once
// Starts and stops the screen recording around a filmed whole-story playback and hands
// the result to the gallery save.
class VideoRecording {
 public:
  VideoRecording();
  bool recording = false;
  // The iOS capture component; never present on the desktop.
  void* vid = nullptr;

  void StartRecording();
  void StopRecording();
};
