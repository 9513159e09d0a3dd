#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/video/VideoEncoder.h"
#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/video/MediaProbe.h"

using namespace engine::video;
using namespace media_test;

namespace {

// A frame whose content tells its index: a moving bar over a gradient.
std::vector<uint8_t> Pattern(int w, int h, long long index) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  const int bar = static_cast<int>((index * 8) % w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      bool inBar = x >= bar && x < bar + 40;
      p[0] = inBar ? 240 : static_cast<uint8_t>(x * 255 / w);
      p[1] = inBar ? 30 : static_cast<uint8_t>(y * 255 / h);
      p[2] = static_cast<uint8_t>((index * 5) & 0xff);
      p[3] = 255;
    }
  }
  return px;
}

std::vector<float> Tone(size_t frames, double hz, size_t offset = 0) {
  std::vector<float> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i + offset) / 44100.0));
    s[2 * i] = s[2 * i + 1] = v;
  }
  return s;
}

double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int rows) {
  double sum = 0;
  long n = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        size_t i = (static_cast<size_t>(y) * w + x) * 4 + c;
        sum += std::abs(int(a[i]) - int(b[i]));
        ++n;
      }
  (void)h;
  return n ? sum / n : 1e9;
}

// Feeds `count` pattern frames and 1/30 s of tone per frame.
void Feed(VideoEncoder& enc, int w, int h, long long count) {
  const size_t perFrame = 1470;
  for (long long i = 0; i < count; ++i) {
    auto px = Pattern(w, h, i);
    enc.PushFrame(px.data());
    auto a = Tone(perFrame, 440, static_cast<size_t>(i) * perFrame);
    enc.PushAudio(a.data(), perFrame);
  }
}

}  // namespace

TEST(VideoEncoder, WritesH264AndAacThatFfprobeAccepts) {
  TempDir dir;
  auto target = dir.path / "Record.mp4";
  VideoSettings s;  // 720 x 405, 4,898,880 bit/s, 30 fps
  s.realTime = false;
  VideoEncoder enc;
  ASSERT_TRUE(enc.Open(target, s)) << enc.error();
  EXPECT_TRUE(std::filesystem::exists(enc.tempPath()));
  EXPECT_FALSE(std::filesystem::exists(target));  // only the temporary name while writing
  Feed(enc, 720, 405, 45);
  ASSERT_TRUE(enc.Finish()) << enc.error();
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"Record.mp4"});
  EXPECT_EQ(enc.stats().framesDropped, 0);
  EXPECT_EQ(enc.stats().framesEncoded, 45);

  auto p = Probe(target);
  ASSERT_EQ(CountStreams(p, "video"), 1);
  ASSERT_EQ(CountStreams(p, "audio"), 1);
  auto& v = *StreamOf(p, "video");
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_EQ(v["pix_fmt"], "yuv420p");
  EXPECT_EQ(v["width"], 720);
  EXPECT_EQ(v["height"], 406);  // 405 padded to the next even height
  EXPECT_EQ(v["r_frame_rate"], "30/1");
  EXPECT_EQ(Num(v, "nb_read_frames"), 45);
  EXPECT_NEAR(Num(v, "duration"), 1.5, 1.0 / 30);
  EXPECT_NEAR(Num(v, "bit_rate"), 4898880, 4898880 * 0.6);
  auto& a = *StreamOf(p, "audio");
  EXPECT_EQ(a["codec_name"], "aac");
  EXPECT_EQ(Num(a, "sample_rate"), 44100);
  EXPECT_EQ(a["channels"], 2);
  EXPECT_NEAR(Num(a, "duration"), 1.5, 1.0 / 30);

  // Picture content: frame 30 decoded back matches what went in; the padding row repeats the last.
  auto got = DecodeFrameAt(target, FrameTime(30), 720, 406);
  ASSERT_FALSE(got.empty());
  auto want = Pattern(720, 405, 30);
  EXPECT_LT(MeanAbsDiff(got, want, 720, 405, 405), 6.0);
  std::vector<uint8_t> lastRows(got.begin() + 404 * 720 * 4, got.end());
  std::vector<uint8_t> wantLast(want.begin() + 404 * 720 * 4, want.end());
  wantLast.insert(wantLast.end(), want.begin() + 404 * 720 * 4, want.end());
  EXPECT_LT(MeanAbsDiff(lastRows, wantLast, 720, 2, 2), 10.0);
  // It is picture 30 and no neighbour.
  for (int k : {28, 29, 31, 32})
    EXPECT_GT(MeanAbsDiff(got, Pattern(720, 405, k), 720, 405, 405), MeanAbsDiff(got, want, 720, 405, 405)) << k;

  // Sound: the 440 Hz tone survives (zero crossings per second).
  auto mono = DecodeAudioMono(target);
  ASSERT_GT(mono.size(), 44100u);
  int crossings = 0;
  for (size_t i = 4410 + 1; i < 4410 + 44100; ++i) crossings += (mono[i - 1] < 0) != (mono[i] < 0);
  EXPECT_NEAR(crossings, 880, 10);
}

TEST(VideoEncoder, OddSizesArePaddedOnBothAxes) {
  TempDir dir;
  auto target = dir.path / "odd.mp4";
  VideoSettings s;
  s.width = 101;
  s.height = 51;
  s.bitRate = 400000;
  s.audio = false;
  s.realTime = false;
  VideoEncoder enc;
  ASSERT_TRUE(enc.Open(target, s)) << enc.error();
  for (int i = 0; i < 10; ++i) {
    auto px = Pattern(101, 51, i);
    ASSERT_TRUE(enc.PushFrame(px.data()));
  }
  ASSERT_TRUE(enc.Finish());
  auto p = Probe(target);
  auto* v = StreamOf(p, "video");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ((*v)["width"], 102);
  EXPECT_EQ((*v)["height"], 52);
  EXPECT_EQ(CountStreams(p, "audio"), 0);
  EXPECT_EQ(Num(*v, "nb_read_frames"), 10);
}

// The encoder is held at a gate and lets one picture through for every four the loop
// offers: with two slots (the picture being encoded holds one), which pictures are kept is
// known exactly. All
// pushes return while the worker is held, so the caller never waits for the encoder.
TEST(VideoEncoder, RealTimeDropsFramesButKeepsSoundAndClock) {
  TempDir dir;
  auto target = dir.path / "rt.mp4";
  sstest::Gate gate;
  std::vector<long long> encoded;  // read after Finish has joined the worker
  VideoSettings s;
  s.queueFrames = 2;
  s.beforeEncode = [&](long long index) {
    encoded.push_back(index);
    gate.Pass();
  };
  VideoEncoder enc;
  struct OpenAtEnd {
    sstest::Gate& g;
    ~OpenAtEnd() { g.Open(); }
  } openAtEnd{gate};
  ASSERT_TRUE(enc.Open(target, s)) << enc.error();
  const long long n = 60;
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < n; ++i) pictures.push_back(Pattern(720, 405, i));
  std::vector<long long> kept = {0, 1};  // the picture held by the worker keeps its slot
  for (long long i = 4; i < n; i += 4) kept.push_back(i);
  int passes = 1;
  for (long long i = 0; i < n; ++i) {
    const bool accepted = enc.PushFrame(pictures[static_cast<size_t>(i)].data());
    EXPECT_EQ(accepted, std::count(kept.begin(), kept.end(), i) == 1) << "frame " << i;
    auto a = Tone(1470, 440, static_cast<size_t>(i) * 1470);
    enc.PushAudio(a.data(), 1470);
    if (i == 0) ASSERT_TRUE(gate.WaitArrivals(1));
    if (i % 4 == 3) {
      gate.Release();
      ASSERT_TRUE(gate.WaitArrivals(++passes));  // the worker holds the next picture
    }
  }
  gate.Open();
  ASSERT_TRUE(enc.Finish()) << enc.error();
  EXPECT_FALSE(gate.timedOut());
  EXPECT_EQ(encoded, kept);
  auto st = enc.stats();
  EXPECT_EQ(st.framesQueued, static_cast<long long>(kept.size()));
  EXPECT_EQ(st.framesDropped, n - static_cast<long long>(kept.size()));
  EXPECT_EQ(st.framesEncoded, st.framesQueued);
  EXPECT_EQ(st.audioSamples, n * 1470);
  EXPECT_EQ(st.peakQueue, 2u);
  auto p = Probe(target);
  auto* a = StreamOf(p, "audio");
  auto* v = StreamOf(p, "video");
  ASSERT_TRUE(a && v);
  EXPECT_NEAR(Num(*a, "duration"), 2.0, 1.0 / 30);  // no sound lost
  EXPECT_EQ(Num(*v, "nb_read_frames"), st.framesEncoded);
  // A kept picture keeps its own time: seeking to 1 s finds the first kept picture from
  // frame 30 on, not the 30th kept one.
  auto got = DecodeFrameAt(target, FrameTime(30), 720, 406);
  ASSERT_FALSE(got.empty());
  int best = -1;
  double bestDiff = 1e9;
  for (int i = 0; i < n; ++i) {
    double d = MeanAbsDiff(got, pictures[static_cast<size_t>(i)], 720, 405, 405);
    if (d < bestDiff) {
      bestDiff = d;
      best = i;
    }
  }
  EXPECT_LT(bestDiff, 6.0);
  EXPECT_EQ(best, 32);
}

TEST(VideoEncoder, OfflineModeWaitsAndLosesNoFrame) {
  TempDir dir;
  auto target = dir.path / "off.mp4";
  VideoSettings s;
  s.queueFrames = 1;
  s.slowFrameMs = 10;
  s.realTime = false;
  VideoEncoder enc;
  ASSERT_TRUE(enc.Open(target, s));
  Feed(enc, 720, 405, 40);
  ASSERT_TRUE(enc.Finish());
  EXPECT_EQ(enc.stats().framesDropped, 0);
  EXPECT_EQ(Num(*StreamOf(Probe(target), "video"), "nb_read_frames"), 40);
}

TEST(VideoEncoder, FailuresLeaveNoFile) {
  sstest::QuietLog quiet;
  struct Case {
    const char* name;
    bool diskFull;
    long long failAt;
    bool abort;
  };
  for (const Case& c :
       {Case{"encoder error", false, 10, false}, Case{"disk full", true, -1, false}, Case{"abort", false, -1, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto target = dir.path / "Record.mp4";
    VideoSettings s;
    s.realTime = false;
    s.failAtFrame = c.failAt;
    s.bitRate = 20000000;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldSig = signal(SIGXFSZ, SIG_IGN);
    VideoEncoder enc;
    ASSERT_TRUE(enc.Open(target, s)) << enc.error();
    if (c.diskFull) {
      rlimit small = old;
      small.rlim_cur = 300 * 1024;  // the disk "fills" after 300 KB
      setrlimit(RLIMIT_FSIZE, &small);
    }
    // Noise does not compress, so the file grows quickly.
    std::mt19937 rng(7);
    std::vector<uint8_t> px(720 * 405 * 4);
    for (int i = 0; i < 60; ++i) {
      for (auto& b : px) b = static_cast<uint8_t>(rng());
      enc.PushFrame(px.data());
      auto a = Tone(1470, 300);
      enc.PushAudio(a.data(), 1470);
      if (c.abort && i == 20) break;
    }
    bool ok = c.abort ? (enc.Abort(), false) : enc.Finish();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSig);
    EXPECT_FALSE(ok);
    if (!c.abort) {
      EXPECT_FALSE(enc.error().empty());
    }
    EXPECT_TRUE(dir.Files().empty());
  }
}

TEST(VideoEncoder, RefusesBadSettingsAndUnwritableFolders) {
  sstest::QuietLog quiet;
  TempDir dir;
  VideoEncoder enc;
  VideoSettings s;
  s.width = 0;
  EXPECT_FALSE(enc.Open(dir.path / "a.mp4", s));
  s = VideoSettings{};
  EXPECT_FALSE(enc.Open(dir.path / "missing" / "a.mp4", s));
  EXPECT_FALSE(enc.PushFrame(nullptr));
  EXPECT_FALSE(enc.Finish());
  EXPECT_TRUE(dir.Files().empty());
}
