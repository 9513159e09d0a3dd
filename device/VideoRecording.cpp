/*
 * Allows one recording at a time through the recording flag and, on stopping, names the video
 * after the current story before passing that name to the gallery save.
 */
#include "device/VideoRecording.h"

#include "device/AndroidUtils.h"
#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"
#include "recording/RecordSequence.h"

VideoRecording::VideoRecording() = default;

void VideoRecording::StartRecording() {
  if (recording) return;
  auto* bridge = AndroidUtils::instance();
  // The flag stays false on this exit, so a later StopRecording does nothing.
  if (!bridge) {
    Debug::Log("VideoRecording: no AndroidUtils in the scene");
    return;
  }
  bridge->ApplyFilmSize();
  bridge->PrepareRecorder();
  bridge->StartRecording();
  recording = true;
}

void VideoRecording::StopRecording() {
  if (!recording) return;
  auto* rs = RecordSequence::instance();
  auto* bridge = AndroidUtils::instance();
  std::string videoName;
  if (rs && rs->currentStoryFilepath) {
    std::string path = *rs->currentStoryFilepath;
    const std::string prefix = engine::Paths::DataPathString();
    // The name is kept relative to the data folder: with data path /d, the story /d/s/one gives
    // /s/one.mp4. A path outside it stays whole.
    if (path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
    videoName = path + ".mp4";
    if (!rs->currentStoryMetadata) rs->currentStoryMetadata = std::make_shared<StoryMetadata>();
    rs->currentStoryMetadata->videoFilepath = MakeText(videoName);
    const auto& n = rs->currentStoryMetadata->name;
    rs->SaveStoryName(n ? *n : std::string());
  } else {
    Debug::Log("VideoRecording: no current story to name the video after");
  }
  if (bridge) {
    bridge->StopRecording();
    // Without a current story the recorder is still stopped, but nothing goes to the gallery.
    if (!videoName.empty()) bridge->SaveVideoToGallery(videoName);
  }
  recording = false;
}
