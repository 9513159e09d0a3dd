/*
 * Decodes one video stream with FFmpeg and shows its pictures as a texture on the game clock.
 * VideoPlayer keeps one decoded picture ahead: Update advances the clock, shows that picture once
 * its time has come and asks the decoder for the following one. The decoder reads packets only
 * when its codec needs more input, so decoding work happens inside these calls. A failed start, a
 * skip and the normal end meet in finish, which raises the end event and may destroy the overlay.
 */
#include "engine/video/VideoPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"

namespace engine::video {

namespace {
bool IsNetworkAddress(const std::string& s) {
  std::string l = s.substr(0, 8);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}
// Raised in PlayFullScreen and lowered in OnDestroy.
int g_running = 0;
}  // namespace

struct VideoDecoder::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  double timeBase = 0;
  double rate = 30;
  long long frames = 0;
  bool eof = false, failed = false, flushing = false;
  // -1 means no picture has been returned yet, so the first time is not compared with an earlier
  // one.
  double lastTime = -1;

  ~Impl() { close(); }
  // May run repeatedly and on a half-opened state, since each pointer is tested and ends up null.
  // sws_freeContext cannot clear the caller's pointer, so that one is reset by hand.
  void close() {
    if (sws) sws_freeContext(sws);
    sws = nullptr;
    if (frame) av_frame_free(&frame);
    if (packet) av_packet_free(&packet);
    if (codec) avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
    stream = -1;
  }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl type to delete it.
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(const std::string& pathOrUrl) {
  Close();
  // A new Impl also resets the picture count, the last time and the failure flags, which close
  // leaves alone.
  impl_ = std::make_unique<Impl>();
  auto& m = *impl_;
  AVDictionary* opts = nullptr;
  // Files stay files and addresses stay http(s): nothing in the input may pick another protocol.
  if (IsNetworkAddress(pathOrUrl)) {
    av_dict_set(&opts, "protocol_whitelist", "http,https,tcp,tls", 0);
    // The value is in microseconds, so a stalled connection gives up after 10 seconds.
    av_dict_set(&opts, "rw_timeout", "10000000", 0);
  } else {
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
  }
  int rc = avformat_open_input(&m.fmt, pathOrUrl.c_str(), nullptr, &opts);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&opts);
  if (rc < 0) {
    Log::Warning("video: cannot open " + pathOrUrl);
    m.fmt = nullptr;
    return false;
  }
  if (avformat_find_stream_info(m.fmt, nullptr) < 0) {
    Log::Warning("video: no stream information in " + pathOrUrl);
    m.close();
    return false;
  }
  const AVCodec* dec = nullptr;
  m.stream = av_find_best_stream(m.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
  if (m.stream < 0 || !dec) {
    Log::Warning("video: no playable picture stream in " + pathOrUrl);
    m.close();
    return false;
  }
  AVStream* st = m.fmt->streams[m.stream];
  const int w = st->codecpar->width, h = st->codecpar->height;
  // Checked before a decoder is allocated, so an absurd size in the header costs no picture
  // memory.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    Log::Warning("video: picture size " + std::to_string(w) + "x" + std::to_string(h) + " refused in " + pathOrUrl);
    m.close();
    return false;
  }
  m.codec = avcodec_alloc_context3(dec);
  if (!m.codec || avcodec_parameters_to_context(m.codec, st->codecpar) < 0) {
    m.close();
    return false;
  }
  m.codec->thread_count = 1;
  if (avcodec_open2(m.codec, dec, nullptr) < 0) {
    Log::Warning("video: cannot start the decoder for " + pathOrUrl);
    m.close();
    return false;
  }
  m.timeBase = av_q2d(st->time_base);
  AVRational fr = av_guess_frame_rate(m.fmt, st, nullptr);
  m.rate = fr.num > 0 && fr.den > 0 ? av_q2d(fr) : 30.0;
  // Keeps the rate usable as a divisor: one picture period is between 1/240 s and 1 s.
  if (m.rate < 1 || m.rate > 240) m.rate = 30;
  m.frame = av_frame_alloc();
  m.packet = av_packet_alloc();
  return m.frame && m.packet;
}

void VideoDecoder::Close() {
  if (impl_) impl_->close();
}
bool VideoDecoder::isOpen() const { return impl_ && impl_->codec; }
int VideoDecoder::width() const { return isOpen() ? impl_->codec->width : 0; }
int VideoDecoder::height() const { return isOpen() ? impl_->codec->height : 0; }
double VideoDecoder::frameRate() const { return impl_ ? impl_->rate : 0; }
long long VideoDecoder::framesRead() const { return impl_ ? impl_->frames : 0; }
bool VideoDecoder::failed() const { return impl_ && impl_->failed; }

// Leaves `seconds` untouched when it returns false. Update relies on this to know when the last
// picture was due.
bool VideoDecoder::Next(Image& out, double& seconds) {
  if (!isOpen()) return false;
  auto& m = *impl_;
  if (m.frames >= kMaxFrames) {
    Log::Warning("video: stopped after " + std::to_string(kMaxFrames) + " pictures");
    return false;
  }
  // Each pass reads at most one packet. The limit ends a stream that goes on delivering packets
  // without yielding a picture.
  for (int guard = 0; guard < 100000; ++guard) {
    int rc = avcodec_receive_frame(m.codec, m.frame);
    if (rc == 0) {
      AVFrame* f = m.frame;
      // The size can change in mid-stream, so the check made in Open is repeated for each picture.
      if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide) {
        m.failed = true;
        Log::Warning("video: damaged picture size, playback ends");
        return false;
      }
      // Reuses the converter while size and format stay the same and replaces it when they change.
      m.sws = sws_getCachedContext(m.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                   f->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!m.sws) {
        m.failed = true;
        Log::Warning("video: picture format not convertible, playback ends");
        return false;
      }
      out.width = f->width;
      out.height = f->height;
      out.rgba.resize(static_cast<size_t>(f->width) * f->height * 4);
      uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
      int dstStride[4] = {f->width * 4, 0, 0, 0};
      sws_scale(m.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
      const int64_t pts = f->best_effort_timestamp;
      // With a time base of 1/90000, a stamp of 45000 gives 0.5 s. Without a stamp the count
      // decides: at 30 fps, 60 earlier pictures give 2 s.
      double t = pts != AV_NOPTS_VALUE ? pts * m.timeBase : m.frames / m.rate;
      // At 25 fps, a stamp of 1.96 after 2.00 becomes 2.04.
      if (m.lastTime >= 0 && t <= m.lastTime) t = m.lastTime + 1.0 / m.rate;  // damaged clocks move on
      if (m.frames == 0 && t > 0) t = 0;                                      // the first picture shows at once
      m.lastTime = t;
      seconds = t;
      ++m.frames;
      av_frame_unref(f);
      return true;
    }
    if (rc == AVERROR_EOF) return false;
    if (rc != AVERROR(EAGAIN)) {
      m.failed = true;
      Log::Warning("video: decoding failed, playback ends");
      return false;
    }
    if (m.flushing) return false;
    rc = av_read_frame(m.fmt, m.packet);
    if (rc < 0) {
      // The null packet announces the end of input. The codec then hands out the pictures it still
      // holds back, until it reports AVERROR_EOF.
      m.flushing = true;
      avcodec_send_packet(m.codec, nullptr);
      continue;
    }
    if (m.packet->stream_index == m.stream) {
      if (avcodec_send_packet(m.codec, m.packet) < 0) {
        av_packet_unref(m.packet);
        m.failed = true;
        Log::Warning("video: damaged data, playback ends");
        return false;
      }
    }
    // Packets of other streams, such as sound, are released here without being decoded.
    av_packet_unref(m.packet);
  }
  m.failed = true;
  return false;
}

// On failure finish raises loopPointReached before this returns false, so a listener must already
// be attached to hear it.
bool VideoPlayer::Play(const std::string& pathOrUrl) {
  Stop();
  decoder_ = std::make_unique<VideoDecoder>();
  finished_ = skipped_ = false;
  shown_ = 0;
  clock_ = 0;
  haveNext_ = false;
  if (!decoder_->Open(pathOrUrl)) {
    decoder_.reset();
    finish();
    return false;
  }
  playing_ = true;
  startFrame_ = Time::frameCount();
  haveNext_ = decoder_->Next(next_, nextTime_);
  if (!haveNext_) {
    Log::Warning("video: " + pathOrUrl + " has no pictures");
    finish();
    return false;
  }
  Update();  // the first picture shows in this frame
  return true;
}

// Ends playback without raising the event. The last texture stays available.
void VideoPlayer::Stop() {
  playing_ = false;
  decoder_.reset();
}

void VideoPlayer::Skip() {
  if (!playing_) return;
  skipped_ = true;
  finish();
}

void VideoPlayer::Update() {
  if (!playing_ || !decoder_) return;
  // The press that started the video (same frame) does not skip it.
  if (skippable && Time::frameCount() != startFrame_) {
    bool pressed = Input::GetMouseButtonDown(0) || Input::GetKeyDown("Escape") || Input::GetKeyDown("Space") ||
                   Input::GetKeyDown("Return");
    for (const auto& t : Input::touches()) pressed = pressed || t.phase == TouchPhase::Began;
    if (pressed) {
      Skip();
      return;
    }
  }
  // The clock stands still until the first picture is shown, so it starts from that picture.
  if (shown_ > 0) clock_ += Time::unscaledDeltaTime();
  bool fresh = false;
  // Show the latest due picture; pictures passed over while the game was slow are dropped.
  while (haveNext_ && nextTime_ <= clock_ + 1e-6) {
    if (!texture_ || texture_->width() != next_.width || texture_->height() != next_.height) {
      texture_ = Texture::FromImage(next_, "video");
    } else {
      Image copy = next_;  // straight alpha, opaque video: premultiplied equals straight
      texture_->SetPixels(std::move(copy));
    }
    ++shown_;
    fresh = true;
    haveNext_ = decoder_->Next(next_, nextTime_);
  }
  if (fresh) fit();
  // nextTime_ still holds the last picture's time here, so that picture stays for one full period:
  // at 30 fps, one due at 2.0 ends at about 2.033. finish frees the decoder, so nothing may use it
  // afterwards.
  if (!haveNext_ && clock_ >= nextTime_ + 1.0 / std::max(1.0, decoder_->frameRate())) finish();
}

void VideoPlayer::fit() {
  auto* img = target.get();
  if (!img || !texture_) return;
  img->texture = texture_;
  auto& rt = img->rectTransform();
  auto* parent = rt.parentRect();
  if (!parent) return;
  Vec2 area = parent->size();
  if (area.x <= 0 || area.y <= 0) return;
  // The smaller ratio keeps the whole picture visible: 640x480 in 1920x1080 gives min(3, 2.25), so
  // 1440x1080.
  float s = std::min(area.x / texture_->width(), area.y / texture_->height());
  rt.sizeDelta = {texture_->width() * s, texture_->height() * s};
}

void VideoPlayer::finish() {
  playing_ = false;
  decoder_.reset();
  // One event per Play, however many paths lead here. Playback state is already cleared when
  // listeners run.
  if (finished_) return;
  finished_ = true;
  loopPointReached.Raise();
  if (destroyWhenDone) Engine::Get().Destroy(&object());
}

void VideoPlayer::OnDestroy() {
  if (destroyWhenDone) --g_running;
  // Clearing the flag keeps a repeated call from lowering the count twice.
  destroyWhenDone = false;
  decoder_.reset();
}

VideoPlayer* VideoPlayer::PlayFullScreen(const std::string& pathOrUrl, Controls controls) {
  auto* canvasObj = ui::Build::Canvas("FullScreenVideo", ui::RenderMode::ScreenSpaceOverlay, nullptr, 30000);
  auto* black = ui::Build::Stretched(canvasObj, "Black")->AddComponent<ui::Image>();
  black->color = Color{0, 0, 0, 1};
  auto* videoObj = ui::Build::Node(canvasObj, "Video", {0, 0}, {1920, 1080});
  auto* raw = videoObj->AddComponent<ui::RawImage>();
  raw->color = Color::white();
  auto* player = canvasObj->AddComponent<VideoPlayer>();
  player->target = raw;
  // With hidden controls the video can still be skipped by a tap; with full controls the tap
  // is the control.
  player->skippable = true;
  (void)controls;
  player->destroyWhenDone = true;
  // Counted before Play, because a failed Play already requests the destruction whose OnDestroy
  // lowers the count again.
  ++g_running;
  if (!player->Play(pathOrUrl)) return nullptr;
  return player;
}

// A player counts until its OnDestroy runs, not just until its video ends.
int VideoPlayer::RunningCount() { return g_running; }

}  // namespace engine::video
