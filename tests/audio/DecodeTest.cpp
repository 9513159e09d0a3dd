/*
 * Checks the WAV and Ogg decoders against sox, which makes the input files and also supplies the
 * reference samples, so sox must be on the path. The tests of broken input start from one small
 * valid WAV and change bytes at fixed offsets, which relies on its plain 44-byte header. Two
 * outcomes are kept apart: a header that cannot be used gives no clip and one error line, while
 * wrong sizes still give a clip with the samples that are present.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "AudioTestUtil.h"
#include "engine/audio/AudioDecode.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

class AudioDecode : public ::testing::Test {
 protected:
  // Must stay above dir, which is initialised from it: members are initialised in the order of
  // declaration.
  sstest::TempDir tmp{"ss_decode"};
  const std::filesystem::path dir = tmp.path;

  // A valid 16-bit mono file of n samples, made by sox.
  std::vector<uint8_t> SmallWav(int samples = 100) {
    auto p = dir / "small.wav";
    // The "s" after the number makes sox count samples and not seconds.
    audiotest::Run("sox -r 8000 -n -r 8000 -c 1 -b 16 '" + p.string() + "' synth " + std::to_string(samples) +
                   "s sine 300");
    return audiotest::ReadBytes(p);
  }
};

struct Encoding {
  const char* soxArgs;  // encoding options for the output file
  int rate;
  int channels;
  // Largest difference allowed for a single sample, on the scale where full level is 1.
  float tolerance;
};

TEST_F(AudioDecode, EveryEncodingMatchesSox) {
  // 32-bit float needs no conversion, so its tolerance is zero. The other formats are scaled or
  // narrowed to float and may differ by rounding.
  const Encoding cases[] = {
      {"-e unsigned-integer -b 8", 11025, 1, 1e-6f}, {"-e signed-integer -b 16", 22050, 1, 1e-6f},
      {"-e signed-integer -b 16", 44100, 2, 1e-6f},  {"-e signed-integer -b 24", 48000, 2, 1e-6f},
      {"-e signed-integer -b 32", 8000, 3, 1e-6f},   {"-e floating-point -b 32", 44100, 1, 0.0f},
      {"-e floating-point -b 64", 16000, 6, 1e-7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.soxArgs) + " " + std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch");
    auto path = dir / "in.wav";
    // Different tones per channel so a channel mix-up shows.
    std::string tones;
    // Channel 0 gets 200 Hz, channel 1 gets 350 Hz, and so on up to 950 Hz for the sixth.
    for (int ch = 0; ch < c.channels; ++ch) tones += " sine " + std::to_string(200 + 150 * ch);
    ASSERT_EQ(audiotest::Run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " " +
                             c.soxArgs + " '" + path.string() + "' synth 0.25" + tones + " gain -1"),
              0);
    auto clip = LoadWavFile(path);
    ASSERT_TRUE(clip);
    // The clip is named after the file without its folder or extension.
    EXPECT_EQ(clip->name(), "in");
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_EQ(clip->channels(), c.channels);
    auto expected = audiotest::SoxFloats(path);
    ASSERT_EQ(clip->sampleCount(), expected.size());
    // samples() counts per channel, while sampleCount() above covers all channels. A quarter
    // second at 11025 Hz is 2756 samples, as the division rounds down.
    EXPECT_EQ(clip->samples(), c.rate / 4);
    float worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(clip->data()[i] - expected[i]));
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST_F(AudioDecode, OggVorbisDecodes) {
  auto path = dir / "tone.ogg";
  ASSERT_EQ(audiotest::Run("sox -n -r 44100 -c 2 '" + path.string() + "' synth 0.5 sine 440 sine 660 gain -3"), 0);
  auto clip = LoadAudioFile(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  // soxi -s prints the length in samples per channel, the same unit as samples().
  EXPECT_EQ(clip->samples(), std::stoi(audiotest::Capture("soxi -s '" + path.string() + "'")));
  float peak = 0;
  for (size_t i = 0; i < clip->sampleCount(); ++i) peak = std::max(peak, std::fabs(clip->data()[i]));
  // The peak of a -3 dB sine is about 0.708. Vorbis is lossy, so the margin is far wider than for
  // WAV.
  EXPECT_NEAR(peak, std::pow(10.0f, -3.0f / 20.0f), 0.05f);
}

TEST_F(AudioDecode, DamagedFilesGiveOneLineAndNoClip) {
  auto good = SmallWav();
  // A shorter file means sox failed, and the patches below would then write past the end of the
  // vector.
  ASSERT_GT(good.size(), 44u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Returns a copy of the good file with bytes replaced from the given offset. The length stays
  // the same, so the replacement must fit inside the file.
  auto patched = [&](size_t at, std::vector<uint8_t> with) {
    auto b = good;
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    return b;
  };
  // Multi-byte header values are little-endian, so {12, 0} reads as 12. The cut at 36 bytes falls
  // right after the fmt chunk, leaving a complete format but no data.
  std::vector<Case> cases = {
      {"empty", {}},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"header cut before data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
      {"zero channels", patched(22, {0, 0})},
      {"zero rate", patched(24, {0, 0, 0, 0})},
      {"12-bit samples", patched(34, {12, 0})},
      {"compressed format", patched(20, {2, 0})},
      {"not RIFF", patched(0, {'R', 'I', 'F', 'X'})},
      {"fmt renamed", patched(12, {'f', 'm', 'x', ' '})},
      {"fmt chunk claims 4 GB", patched(16, {0xff, 0xff, 0xff, 0xff})},
      {"garbage", std::vector<uint8_t>(300, 0x5a)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new counter for each case, so the one error expected below belongs to this case alone.
    audiotest::LogCounter log;
    EXPECT_FALSE(DecodeWav("bad", c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(log.errors(), 1);
  }
  {
    audiotest::LogCounter log;
    // Starts with the Ogg page marker, but what follows is too short to be a page.
    auto junk = std::vector<uint8_t>{'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(DecodeAudio("bad", junk.data(), junk.size()));
    EXPECT_EQ(log.errors(), 1);
  }
  {
    audiotest::LogCounter log;
    EXPECT_FALSE(LoadAudioFile(dir / "missing.wav"));
    EXPECT_EQ(log.errors(), 1);
  }
}

TEST_F(AudioDecode, LyingSizesReadWhatTheFileHolds) {
  auto good = SmallWav(100);  // 44-byte header, 200 bytes of samples
  // 44 + 100 * 2 bytes. The offsets used below hold only for this layout.
  ASSERT_EQ(good.size(), 244u);
  auto full = DecodeWav("full", good.data(), good.size());
  ASSERT_TRUE(full);
  // Data size claims far more than is there; RIFF size claims less.
  auto lying = good;
  // Little-endian 0x7f000000, about 2.1 billion bytes, where 200 are present.
  lying[40] = 0x00, lying[41] = 0x00, lying[42] = 0x00, lying[43] = 0x7f;
  lying[4] = 10, lying[5] = 0, lying[6] = 0, lying[7] = 0;
  {
    audiotest::LogCounter log;
    auto clip = DecodeWav("lying", lying.data(), lying.size());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 100);
    EXPECT_EQ(log.warnings(), 1);
    EXPECT_EQ(std::vector<float>(clip->data(), clip->data() + 100),
              std::vector<float>(full->data(), full->data() + 100));
  }
  // Cut mid-sample: the partial sample is dropped.
  auto cut = std::vector<uint8_t>(good.begin(), good.begin() + 44 + 51);
  audiotest::LogCounter log;
  auto clip = DecodeWav("cut", cut.data(), cut.size());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 25);
}

TEST_F(AudioDecode, ChunksBeforeDataAreSkippedWithPadding) {
  auto good = SmallWav(10);
  // Insert an odd-sized LIST chunk (with its pad byte) between fmt and data.
  std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  auto b = good;
  // 12 bytes of RIFF header and 24 of fmt chunk come before this point.
  b.insert(b.begin() + 36, list.begin(), list.end());
  auto clip = DecodeWav("list", b.data(), b.size());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 10);
  auto ref = DecodeWav("ref", good.data(), good.size());
  // Comparing the last sample shows that reading began at the right byte and not merely that the
  // count fits.
  EXPECT_EQ(clip->data()[9], ref->data()[9]);
}

}  // namespace

// One infinite or NaN sample would turn the whole mix into NaN; float files are held at full scale.
TEST_F(AudioDecode, FloatSamplesStayFiniteAndWithinFullScale) {
  for (const char* name : {"float32_infinite.wav", "float64_beyond_float_range.wav"}) {
    std::ifstream in(std::string(SS_SOURCE_DIR) + "/fuzz/wav/crashes/" + name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    auto clip = DecodeWav(name, bytes.data(), bytes.size());
    ASSERT_TRUE(clip) << name;
    for (int i = 0; i < clip->samples() * clip->channels(); ++i) {
      EXPECT_TRUE(std::isfinite(clip->data()[i])) << name << " sample " << i;
      EXPECT_LE(std::fabs(clip->data()[i]), 1.0f) << name << " sample " << i;
    }
  }
}
