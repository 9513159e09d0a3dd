#pragma once
// Films RGBA frames and the mixed stereo sound into an MP4 (H.264 yuv420p + AAC).
//
// The caller (the frame loop) only copies a frame into a pooled buffer and queues it; a
// worker thread converts, encodes and muxes. Picture timestamps are frame indices on the
// fixed frame rate, sound timestamps are sample counts, so a slow frame never shifts one
// against the other. In real-time mode a full queue drops the frame (counted; its index is
// skipped so later frames keep their time); offline the caller waits instead. Sound is
// never dropped.
//
// The file is written as "<target>.part" next to the target and renamed only after the
// trailer is written and flushed to disk; any failure removes the partial file.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::video {

struct VideoSettings {
  int width = 720;   // frame size given to PushFrame
  int height = 405;  // odd sizes are padded to the next even size (yuv420p)
  int bitRate = 4898880;
  int fps = 30;
  int audioBitRate = 128000;
  bool audio = true;                // an AAC track of 44.1 kHz stereo
  bool realTime = true;             // true: drop frames when the queue is full; false: wait
  int queueFrames = 6;              // bounded picture queue
  std::string preset = "veryfast";  // x264 preset
  int threads = 0;                  // x264 threads, 0 = automatic
  // Tests: the encoder reports an error when it reaches this frame (-1: never), and a slow
  // encoder (the worker sleeps this long per picture).
  long long failAtFrame = -1;
  int slowFrameMs = 0;
  // Tests: called on the worker with each picture's index just before it is encoded; a
  // hook that blocks stands for an encoder slower than the frame loop.
  std::function<void(long long index)> beforeEncode;
};

struct EncoderStats {
  long long framesQueued = 0;   // accepted by PushFrame
  long long framesDropped = 0;  // refused because the queue was full (real-time mode)
  long long framesEncoded = 0;
  long long audioSamples = 0;  // per channel, accepted
  size_t peakQueue = 0;
};

// Even size used for the encoded picture (720 x 405 -> 720 x 406).
inline int PaddedSize(int n) { return (n + 1) & ~1; }

class VideoEncoder {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  VideoEncoder();
  ~VideoEncoder();  // aborts a file that was not finished
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Opens the codecs and the temporary file and starts the worker. False (and error()) on failure.
  bool Open(const std::filesystem::path& target, const VideoSettings& settings);
  bool isOpen() const { return open_; }

  // One picture: width x height RGBA8 rows top to bottom, `stride` bytes apart (0 = packed).
  // Opaque frames expected (premultiplied equals straight). `index` is its place on the frame
  // clock (time = index / fps); -1 takes the next one. Indices passed over count as dropped;
  // an index already used is refused. Returns false when dropped, refused or failed.
  bool PushFrame(const uint8_t* rgba, int stride = 0, long long index = -1);
  // The next index on the frame clock (pictures offered or passed over so far).
  long long nextIndex() const;
  // Interleaved float stereo at 44.1 kHz.
  void PushAudio(const float* interleaved, size_t frames);

  // Drains the queue, writes the trailer, syncs and renames. True only with a complete file.
  bool Finish();
  // Stops at once and removes the partial file.
  void Abort();

  // True once the worker met an error (the file will not be finished).
  bool failed() const;
  std::string error() const;
  EncoderStats stats() const;
  const VideoSettings& settings() const { return settings_; }
  const std::filesystem::path& tempPath() const { return temp_; }

 private:
  struct Item;
  struct Codec;
  void worker();
  void fail(const std::string& why);
  void stopWorker();
  void cleanupFile();

  VideoSettings settings_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool open_ = false;
  long long nextIndex_ = 0;  // frame clock of the caller

  std::unique_ptr<Codec> codec_;
  std::thread thread_;
  mutable std::mutex mu_;
  std::condition_variable wake_;   // worker: new item or finish
  std::condition_variable space_;  // caller (offline): a slot freed
  std::deque<std::unique_ptr<Item>> queue_;
  std::vector<std::unique_ptr<Item>> pool_;
  size_t framesInQueue_ = 0;
  bool finishing_ = false;
  bool aborting_ = false;
  bool failed_ = false;
  std::string error_;
  EncoderStats stats_;
};

// Writes an MP4 from raw RGBA frames produced by `frame(index, rgba)`; a convenience for tools.
bool EncodeFrames(const std::filesystem::path& target, const VideoSettings& settings, long long count,
                  const std::function<void(long long, std::vector<uint8_t>&)>& frame, std::string* error = nullptr);

}  // namespace engine::video
