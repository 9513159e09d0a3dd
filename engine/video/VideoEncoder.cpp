/*
 * Encodes RGBA pictures and stereo float audio into an MP4 file on a worker thread, using the
 * FFmpeg libraries. PushFrame and PushAudio copy their input into a queue guarded by mu_; the
 * worker takes items out in order, converts, encodes and muxes them. From the start of the thread
 * until it is joined, the worker is the one that uses codec_. Output goes to a ".part" file, which
 * Finish renames to the target only when everything succeeded; Abort and failures delete it. The
 * order of calls is Open, any number of pushes, then Finish or Abort, after which Open may be
 * called again.
 */
#include "engine/video/VideoEncoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace engine::video {

namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

bool SyncFile(const std::filesystem::path& p) {
  // fsync acts on the file and not on this descriptor's own writes, so opening it again for
  // reading is enough on Linux to flush what the muxer wrote.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void SyncDir(const std::filesystem::path& dir) {
  // Syncing the directory makes the rename itself last through a power loss. It is best effort and
  // reports nothing. A target without a folder, such as "clip.mp4", has an empty parent path, so
  // "." is used.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// One queue entry, either a picture or a block of sound, as isFrame tells. Picture entries go back
// to pool_ after use, so their large buffers are allocated again only when needed.
struct VideoEncoder::Item {
  bool isFrame = true;
  long long index = 0;
  std::vector<uint8_t> rgba;  // padded size
  std::vector<float> audio;   // interleaved stereo
};

// Owns the FFmpeg objects of one recording. Open fills it step by step and may give up at any
// step, so the destructor has to cope with members that are still null.
struct VideoEncoder::Codec {
  AVFormatContext* oc = nullptr;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* vframe = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* pkt = nullptr;
  std::vector<float> fifo;  // interleaved samples not yet encoded
  long long audioPts = 0;
  int padW = 0, padH = 0;

  ~Codec() {
    // The file is closed before the format context goes, because avformat_free_context does not
    // close it and the pointer would be lost.
    if (oc && oc->pb) avio_closep(&oc->pb);
    if (oc) avformat_free_context(oc);
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    sws_freeContext(sws);
    av_frame_free(&vframe);
    av_frame_free(&aframe);
    av_packet_free(&pkt);
  }

  // Sends one frame (or null to flush) and writes what comes out. Empty string on success.
  std::string Encode(AVCodecContext* ctx, AVStream* st, AVFrame* frame) {
    int ret = avcodec_send_frame(ctx, frame);
    if (ret < 0) return "sending a frame to the encoder: " + AvError(ret);
    // Takes packets until the encoder wants more input (EAGAIN) or is fully flushed (EOF). Since
    // it is emptied after each send, the next send has room and needs no retry.
    for (;;) {
      ret = avcodec_receive_packet(ctx, pkt);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return {};
      if (ret < 0) return "encoding: " + AvError(ret);
      // Timestamps leave the encoder in its own time base, but the muxer may have picked another
      // for the stream. For example, frame 3 at 1/30 becomes 1536 in a stream that counts in
      // 1/15360.
      av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      ret = av_interleaved_write_frame(oc, pkt);
      if (ret < 0) return "writing: " + AvError(ret);
      // File output is buffered, so a failed write, such as on a full disk, may show up here and
      // not in the return value above.
      if (oc->pb && oc->pb->error < 0) return "writing: " + AvError(oc->pb->error);
    }
  }

  // Cuts the fifo into blocks of the encoder's frame size and keeps the rest for the next call.
  // With blocks of 1024, a first push of 1500 samples per channel encodes one block and leaves
  // 476; flush sends those too.
  std::string EncodeAudio(bool flush) {
    if (!aenc) return {};
    const int fs = aenc->frame_size > 0 ? aenc->frame_size : 1024;
    const bool smallLast = (aenc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    size_t offset = 0;
    const size_t have = fifo.size() / kChannels;
    while (have - offset >= static_cast<size_t>(fs) || (flush && have > offset)) {
      int n = static_cast<int>(std::min<size_t>(fs, have - offset));
      int count = (n < fs && !smallLast) ? fs : n;  // pad the last block with silence if needed
      // The encoder may still hold a reference to the last block's buffer, so the frame needs a
      // buffer of its own before it is filled again.
      int ret = av_frame_make_writable(aframe);
      if (ret < 0) return "audio frame: " + AvError(ret);
      aframe->nb_samples = count;
      auto* l = reinterpret_cast<float*>(aframe->data[0]);
      auto* r = reinterpret_cast<float*>(aframe->data[1]);
      const float* src = fifo.data() + offset * kChannels;
      for (int i = 0; i < n; ++i) {
        l[i] = src[2 * i];
        r[i] = src[2 * i + 1];
      }
      for (int i = n; i < count; ++i) l[i] = r[i] = 0.0f;
      aframe->pts = audioPts;
      // Counts samples per channel, padding included, which matches the audio time base of 1 /
      // kSampleRate.
      audioPts += count;
      offset += n;
      std::string e = Encode(aenc, ast, aframe);
      if (!e.empty()) return e;
    }
    // Done once after the loop, so the remaining samples are moved a single time and not per
    // block.
    fifo.erase(fifo.begin(), fifo.begin() + static_cast<long>(offset * kChannels));
    return {};
  }
};

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() {
  // An encoder dropped without Finish throws its recording away, and the thread is joined before
  // the members go.
  if (open_) Abort();
}

bool VideoEncoder::Open(const std::filesystem::path& target, const VideoSettings& s) {
  if (open_) {
    error_ = "encoder already open";
    return false;
  }
  // The log level is global to the FFmpeg libraries, so it is set once per process and not once
  // per encoder.
  static const bool kQuiet = [] {
    av_log_set_level(AV_LOG_ERROR);  // the codecs' own chatter stays out of the app's log
    return true;
  }();
  (void)kQuiet;
  settings_ = s;
  // Clears what an earlier recording left behind, so the same object can record again. No lock is
  // needed as no worker is running yet.
  failed_ = false;
  error_.clear();
  stats_ = {};
  nextIndex_ = 0;
  finishing_ = aborting_ = false;
  if (s.width <= 0 || s.height <= 0 || s.width > 8192 || s.height > 8192 || s.fps <= 0 || s.fps > 240 ||
      s.bitRate <= 0) {
    error_ = "bad video settings";
    Log::Error("VideoEncoder: " + error_);
    return false;
  }
  settings_.queueFrames = std::max(1, s.queueFrames);
  target_ = target;
  // Kept next to the target, so the rename in Finish stays within one folder and does not have to
  // copy data.
  temp_ = target;
  temp_ += ".part";
  std::error_code ec;
  std::filesystem::remove(temp_, ec);

  auto c = std::make_unique<Codec>();
  c->padW = PaddedSize(s.width);
  c->padH = PaddedSize(s.height);
  auto bail = [&](const std::string& why) {
    error_ = why;
    Log::Error("VideoEncoder: " + why);
    // Destroys the codec first, which closes the file, and then deletes it.
    c.reset();
    std::filesystem::remove(temp_, ec);
    return false;
  };

  // The format is named outright, because the ".part" ending says nothing about the container.
  int ret = avformat_alloc_output_context2(&c->oc, nullptr, "mp4", temp_.c_str());
  if (ret < 0 || !c->oc) return bail("no mp4 muxer: " + AvError(ret));

  const AVCodec* vcodec = avcodec_find_encoder_by_name("libx264");
  if (!vcodec) return bail("libx264 is not available");
  c->venc = avcodec_alloc_context3(vcodec);
  c->venc->width = c->padW;
  c->venc->height = c->padH;
  // One tick per frame, so a frame's index serves directly as its timestamp.
  c->venc->time_base = AVRational{1, s.fps};
  c->venc->framerate = AVRational{s.fps, 1};
  c->venc->pix_fmt = AV_PIX_FMT_YUV420P;
  c->venc->bit_rate = s.bitRate;
  // At most two seconds between key frames: 60 frames at 30 fps. This bounds how far a player has
  // to decode after a seek.
  c->venc->gop_size = s.fps * 2;
  c->venc->thread_count = s.threads;
  // Describes the conversion that swscale does by default, BT.601 coefficients with limited range,
  // so that players undo the same one.
  c->venc->colorspace = AVCOL_SPC_SMPTE170M;
  c->venc->color_range = AVCOL_RANGE_MPEG;
  // Has to be set before avcodec_open2: MP4 keeps the codec's parameter sets in the file header
  // and not in the stream.
  if (c->oc->oformat->flags & AVFMT_GLOBALHEADER) c->venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(c->venc->priv_data, "preset", s.preset.c_str(), 0);
  if ((ret = avcodec_open2(c->venc, vcodec, nullptr)) < 0) return bail("cannot open libx264: " + AvError(ret));
  c->vst = avformat_new_stream(c->oc, nullptr);
  if (!c->vst) return bail("no video stream");
  c->vst->time_base = c->venc->time_base;
  c->vst->avg_frame_rate = c->venc->framerate;
  // Copied after the encoder is open, since opening it fills in the extra data that the header
  // needs.
  avcodec_parameters_from_context(c->vst->codecpar, c->venc);

  if (s.audio) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!acodec) return bail("no AAC encoder");
    c->aenc = avcodec_alloc_context3(acodec);
    // Planar float, so EncodeAudio writes left and right into separate planes.
    c->aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->aenc->sample_rate = kSampleRate;
    c->aenc->bit_rate = s.audioBitRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->aenc->ch_layout, &stereo);
    c->aenc->time_base = AVRational{1, kSampleRate};
    if (c->oc->oformat->flags & AVFMT_GLOBALHEADER) c->aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((ret = avcodec_open2(c->aenc, acodec, nullptr)) < 0) return bail("cannot open AAC: " + AvError(ret));
    c->ast = avformat_new_stream(c->oc, nullptr);
    if (!c->ast) return bail("no audio stream");
    c->ast->time_base = c->aenc->time_base;
    avcodec_parameters_from_context(c->ast->codecpar, c->aenc);
    c->aframe = av_frame_alloc();
    c->aframe->format = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_copy(&c->aframe->ch_layout, &stereo);
    c->aframe->sample_rate = kSampleRate;
    // Allocated for a full block, with the same fallback of 1024 as in EncodeAudio; the two must
    // stay equal.
    c->aframe->nb_samples = c->aenc->frame_size > 0 ? c->aenc->frame_size : 1024;
    if (av_frame_get_buffer(c->aframe, 0) < 0) return bail("no audio frame buffer");
  }

  c->vframe = av_frame_alloc();
  c->vframe->format = AV_PIX_FMT_YUV420P;
  c->vframe->width = c->padW;
  c->vframe->height = c->padH;
  if (av_frame_get_buffer(c->vframe, 0) < 0) return bail("no video frame buffer");
  c->pkt = av_packet_alloc();
  // Source and destination have the same size, so this changes the pixel format without scaling.
  c->sws = sws_getContext(c->padW, c->padH, AV_PIX_FMT_RGBA, c->padW, c->padH, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                          nullptr, nullptr, nullptr);
  if (!c->sws) return bail("no colour converter");

  // The file is created this late so that a failure in the codec set-up above leaves nothing on
  // disk.
  if ((ret = avio_open(&c->oc->pb, temp_.c_str(), AVIO_FLAG_WRITE)) < 0)
    return bail("cannot create " + temp_.filename().string() + ": " + AvError(ret));
  AVDictionary* opts = nullptr;
  // Moves the index to the front of the file when the trailer is written, so playback can start
  // before the whole file has loaded. It costs a second pass over the data in Finish.
  av_dict_set(&opts, "movflags", "+faststart", 0);
  ret = avformat_write_header(c->oc, &opts);
  av_dict_free(&opts);
  if (ret < 0) return bail("cannot write the header: " + AvError(ret));

  // Handed over before the thread starts, because worker() uses codec_ at once.
  codec_ = std::move(c);
  open_ = true;
  thread_ = std::thread([this] { worker(); });
  return true;
}

long long VideoEncoder::nextIndex() const {
  std::lock_guard lock(mu_);
  return nextIndex_;
}

// Returns true once the picture is copied and queued, so the caller may reuse its buffer. A
// negative `wanted` means the next index. The slot is reserved under the lock but the copy is made
// outside it, so frames enter the queue in index order only when one thread at a time pushes them.
bool VideoEncoder::PushFrame(const uint8_t* rgba, int stride, long long wanted) {
  if (!open_ || !rgba) return false;
  const int w = settings_.width, h = settings_.height;
  const int pw = PaddedSize(w), ph = PaddedSize(h);
  if (stride <= 0) stride = w * 4;
  std::unique_ptr<Item> item;
  {
    std::unique_lock lock(mu_);
    if (wanted >= 0 && wanted < nextIndex_) return false;  // that moment already has its picture
    // Skipped moments count as dropped: with nextIndex_ 5 and `wanted` 8, three are added, this
    // picture gets index 8 and the next one 9.
    if (wanted > nextIndex_) stats_.framesDropped += wanted - nextIndex_;
    const long long index = wanted >= 0 ? wanted : nextIndex_;
    // The index is used up even if the frame is refused below. A dropped frame thus leaves a gap
    // in time, and later pictures keep their moments.
    nextIndex_ = index + 1;
    if (failed_ || aborting_ || finishing_) return false;
    // In real time a full queue drops the picture so that the caller never stalls. Otherwise the
    // caller waits for a slot, and a failure or an abort ends the wait too.
    if (framesInQueue_ >= static_cast<size_t>(settings_.queueFrames)) {
      if (settings_.realTime) {
        ++stats_.framesDropped;
        return false;
      }
      space_.wait(lock,
                  [&] { return framesInQueue_ < static_cast<size_t>(settings_.queueFrames) || failed_ || aborting_; });
      if (failed_ || aborting_) return false;
    }
    ++framesInQueue_;  // reserve the slot before copying outside the lock
    if (!pool_.empty()) {
      item = std::move(pool_.back());
      pool_.pop_back();
    }
    if (!item) item = std::make_unique<Item>();
    item->isFrame = true;
    item->index = index;
  }
  // A pooled buffer normally has this size already, so nothing is allocated. The worker cannot see
  // the item yet, which is why no lock is held during the copy.
  item->rgba.resize(static_cast<size_t>(pw) * ph * 4);
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < ph; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(std::min(y, h - 1)) * stride;  // repeat the last row
    uint8_t* dst = item->rgba.data() + static_cast<size_t>(y) * pw * 4;
    std::memcpy(dst, src, row);
    // Fills exactly one pixel, so PaddedSize must not add more than one column.
    if (pw > w) std::memcpy(dst + row, src + row - 4, 4);  // repeat the last column
  }
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(item));
    ++stats_.framesQueued;
    // framesInQueue_ also counts the picture being encoded and slots still being copied into, so
    // it can exceed the number of pictures in queue_.
    stats_.peakQueue = std::max(stats_.peakQueue, framesInQueue_);
  }
  wake_.notify_one();
  return true;
}

// Sound takes no slot in the frame limit, so it neither waits nor gets dropped when the picture
// queue is full.
void VideoEncoder::PushAudio(const float* interleaved, size_t frames) {
  if (!open_ || !settings_.audio || !interleaved || frames == 0) return;
  auto item = std::make_unique<Item>();
  item->isFrame = false;
  item->audio.assign(interleaved, interleaved + frames * kChannels);
  {
    std::lock_guard lock(mu_);
    if (failed_ || aborting_ || finishing_) return;
    stats_.audioSamples += static_cast<long long>(frames);
    queue_.push_back(std::move(item));
  }
  wake_.notify_one();
}

void VideoEncoder::fail(const std::string& why) {
  {
    std::lock_guard lock(mu_);
    // Only the first failure is kept, as later ones tend to be its consequences.
    if (failed_) return;
    failed_ = true;
    error_ = why;
  }
  Log::Error("VideoEncoder: " + why);
  // Wakes a PushFrame that is waiting for a slot, so it can return false.
  space_.notify_all();
}

void VideoEncoder::worker() {
  Codec& c = *codec_;
  for (;;) {
    std::unique_ptr<Item> item;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [&] { return !queue_.empty() || finishing_ || aborting_; });
      // Tested before the queue, so an abort discards the waiting items, while finishing first
      // works through them.
      if (aborting_) break;
      if (queue_.empty()) break;  // finishing and drained
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    bool bad;
    {
      std::lock_guard lock(mu_);
      // After a failure the loop goes on but only throws items away. This keeps freeing slots, and
      // no item reaches the muxer, whose file is closed by then.
      bad = failed_;
    }
    std::string err;
    if (!bad) {
      if (item->isFrame) {
        if (settings_.slowFrameMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settings_.slowFrameMs));
        // Runs on the worker thread with no lock held.
        if (settings_.beforeEncode) settings_.beforeEncode(item->index);
        if (settings_.failAtFrame >= 0 && item->index >= settings_.failAtFrame) {
          err = "encoder error (injected)";
        } else if (int ret = av_frame_make_writable(c.vframe); ret < 0) {
          err = "video frame: " + AvError(ret);
        } else {
          const uint8_t* src[1] = {item->rgba.data()};
          const int srcStride[1] = {c.padW * 4};
          sws_scale(c.sws, src, srcStride, 0, c.padH, c.vframe->data, c.vframe->linesize);
          // Where indices were dropped the timestamps jump, and the picture before the gap stays
          // on screen longer.
          c.vframe->pts = item->index;
          err = c.Encode(c.venc, c.vst, c.vframe);
          if (err.empty()) {
            std::lock_guard lock(mu_);
            ++stats_.framesEncoded;
          }
        }
      } else {
        c.fifo.insert(c.fifo.end(), item->audio.begin(), item->audio.end());
        err = c.EncodeAudio(false);
      }
    }
    if (!err.empty()) {
      fail(err);
      cleanupFile();  // free the disk at once; nothing partial stays
    }
    if (item->isFrame) {
      std::lock_guard lock(mu_);
      // The slot is freed after encoding and not when the item is taken out, so queueFrames limits
      // the pictures held in memory, including the current one.
      --framesInQueue_;
      pool_.push_back(std::move(item));
    }
    space_.notify_all();
  }
  bool doTrailer;
  {
    std::lock_guard lock(mu_);
    doTrailer = finishing_ && !aborting_ && !failed_;
  }
  if (!doTrailer) return;
  // The order matters: first the samples left in the fifo, then the null frame that drains each
  // encoder, and the trailer last. After its null frame an encoder accepts no more input.
  std::string err = c.EncodeAudio(true);
  if (err.empty() && c.aenc) err = c.Encode(c.aenc, c.ast, nullptr);
  if (err.empty()) err = c.Encode(c.venc, c.vst, nullptr);
  if (err.empty()) {
    int ret = av_write_trailer(c.oc);
    if (ret < 0) err = "writing the trailer: " + AvError(ret);
  }
  if (err.empty() && c.oc->pb && c.oc->pb->error < 0) err = "writing: " + AvError(c.oc->pb->error);
  if (err.empty()) {
    // Closing flushes the last buffered bytes, so its result is checked as well. The sync below
    // comes after it to include them.
    int ret = avio_closep(&c.oc->pb);
    if (ret < 0) err = "closing: " + AvError(ret);
  }
  if (err.empty() && !SyncFile(temp_)) err = "cannot sync the file to disk";
  if (!err.empty()) {
    fail(err);
    cleanupFile();
  }
}

// Called by the worker on failure and by the owner after the join. A second call does no harm:
// avio_closep sets the pointer to null, and removing a missing file is ignored.
void VideoEncoder::cleanupFile() {
  if (codec_ && codec_->oc && codec_->oc->pb) avio_closep(&codec_->oc->pb);
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
}

// The caller has to set finishing_ or aborting_ under mu_ first; otherwise the worker goes back to
// waiting and the join does not return.
void VideoEncoder::stopWorker() {
  wake_.notify_all();
  space_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool VideoEncoder::Finish() {
  if (!open_) return false;
  {
    std::lock_guard lock(mu_);
    finishing_ = true;
  }
  stopWorker();
  // Read after the join, so it includes errors from the flush and the trailer.
  bool ok = !failed();
  if (ok) {
    std::error_code ec;
    // On POSIX a rename replaces an existing target in one step, so the target name holds either
    // the old file or the complete new one.
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
      fail("cannot rename to " + target_.filename().string() + ": " + ec.message());
      ok = false;
    } else {
      SyncDir(target_.parent_path());
    }
  }
  if (!ok) cleanupFile();
  codec_.reset();
  open_ = false;
  {
    std::lock_guard lock(mu_);
    queue_.clear();
    framesInQueue_ = 0;
  }
  return ok;
}

// Drops what is still queued and deletes the partial file; a file already at the target is not
// touched. The worker finishes the item it is on before the join returns.
void VideoEncoder::Abort() {
  if (!open_) return;
  {
    std::lock_guard lock(mu_);
    aborting_ = true;
  }
  stopWorker();
  cleanupFile();
  codec_.reset();
  open_ = false;
  std::lock_guard lock(mu_);
  queue_.clear();
  framesInQueue_ = 0;
}

bool VideoEncoder::failed() const {
  std::lock_guard lock(mu_);
  return failed_;
}

std::string VideoEncoder::error() const {
  // Returns a copy made under the lock, because the worker may be writing the text in fail(). It
  // remains readable after Finish and Abort.
  std::lock_guard lock(mu_);
  return error_;
}

EncoderStats VideoEncoder::stats() const {
  std::lock_guard lock(mu_);
  return stats_;
}

bool EncodeFrames(const std::filesystem::path& target, const VideoSettings& settings, long long count,
                  const std::function<void(long long, std::vector<uint8_t>&)>& frame, std::string* error) {
  VideoEncoder enc;
  VideoSettings s = settings;
  // Turned off so that PushFrame waits when the queue is full; a picture made offline must not be
  // dropped.
  s.realTime = false;
  if (!enc.Open(target, s)) {
    if (error) *error = enc.error();
    return false;
  }
  // One buffer serves all frames, as PushFrame copies it before returning. The callback may write
  // into it but must leave at least width * height * 4 bytes, in rows without padding.
  std::vector<uint8_t> buf(static_cast<size_t>(s.width) * s.height * 4);
  for (long long i = 0; i < count; ++i) {
    frame(i, buf);
    // A refused frame here means the encoder has failed; Finish then cleans up, returns false and
    // leaves the reason in error().
    if (!enc.PushFrame(buf.data())) break;
  }
  bool ok = enc.Finish();
  if (!ok && error) *error = enc.error();
  return ok;
}

}  // namespace engine::video
