#pragma once
// Plays a video file's pictures into a texture on the game's frame clock (FFmpeg decoding).
//
// The decoder runs on the main thread, one picture per due frame: the videos played this way
// (the intro, help clips) are small. Sound tracks are not played. Damaged or oversized input
// ends the playback with one log line, as does a file that cannot be opened.
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace engine::ui {
class RawImage;
}

namespace engine::video {

// Reads the pictures of one video stream as straight RGBA.
class VideoDecoder {
 public:
  static constexpr int kMaxSide = 4096;
  static constexpr long long kMaxFrames = 60LL * 60 * 60;  // an hour at 60 fps

  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Local files, or http(s) addresses (no other protocol is let through).
  bool Open(const std::string& pathOrUrl);
  void Close();
  bool isOpen() const;
  int width() const;
  int height() const;
  double frameRate() const;
  // The next picture and its time in seconds from the start; false at the end or on damage.
  bool Next(Image& out, double& seconds);
  long long framesRead() const;
  bool failed() const;  // stopped by damage rather than by the end of the stream

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Shows a video in a raw image (or just its texture) and ends by itself.
class VideoPlayer : public Component {
 public:
  enum class Controls { Full, Hidden };

  Ref<ui::RawImage> target;
  // A tap, click or key press ends the playback early.
  bool skippable = true;
  // The player's object is destroyed when the video ends (the full-screen overlay).
  bool destroyWhenDone = false;

  // Raised once when the video ended, was skipped or could not be played.
  Event<> loopPointReached;

  bool Play(const std::string& pathOrUrl);
  void Stop();
  void Skip();
  bool isPlaying() const { return playing_; }
  bool wasSkipped() const { return skipped_; }
  long long framesShown() const { return shown_; }
  const TexturePtr& texture() const { return texture_; }

  void Update() override;
  void OnDestroy() override;

  // A black full-screen overlay canvas above everything with the video in the middle,
  // letterboxed; the overlay goes away when the video ends. Null when the file cannot
  // be opened.
  static VideoPlayer* PlayFullScreen(const std::string& pathOrUrl, Controls controls);
  // The full-screen players currently running (tests, start-up).
  static int RunningCount();

 private:
  void finish();
  void fit();
  std::unique_ptr<VideoDecoder> decoder_;
  TexturePtr texture_;
  Image next_;
  double nextTime_ = 0;
  bool haveNext_ = false;
  double clock_ = 0;
  bool playing_ = false, skipped_ = false, finished_ = false;
  long long shown_ = 0;
  int startFrame_ = 0;
};

}  // namespace engine::video
