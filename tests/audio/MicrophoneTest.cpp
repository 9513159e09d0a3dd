#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/AudioDecode.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Resample.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

class AudioMicrophone : public ::testing::Test {
 protected:
  void SetUp() override { Microphone::Reset(); }
  void TearDown() override { Microphone::Reset(); }
  sstest::TempDir tmp{"ss_mic"};
  const std::filesystem::path dir = tmp.path;
};

TEST_F(AudioMicrophone, FileSourceFillsInStepWithTheClockThenStops) {
  auto wav = dir / "voice.wav";
  // 1 s at 44.1 kHz stereo; recorded at 22050 Hz mono.
  ASSERT_EQ(audiotest::Run("sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 1 sine 300 sine 300 gain -6"), 0);
  ASSERT_TRUE(Microphone::SetFileSource(wav));
  ASSERT_EQ(Microphone::devices(), std::vector<std::string>{"File microphone"});
  auto clip = Microphone::Start("", false, 2, 22050);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 44100);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_TRUE(Microphone::IsRecording(""));
  for (int i = 0; i < 15; ++i) Microphone::Update(1.0 / 30);
  EXPECT_EQ(Microphone::GetPosition(""), 11025);
  auto source = LoadWavFile(wav);
  // Same tone on both channels, so the fold keeps it; half the rate picks every other sample.
  EXPECT_NEAR(clip->data()[500], source->data()[2 * 1000], 1e-4f);
  for (int i = 0; i < 90; ++i) Microphone::Update(1.0 / 30);
  EXPECT_EQ(Microphone::GetPosition(""), 44100);  // stops at the end of a non-looping clip
  EXPECT_TRUE(Microphone::IsRecording(""));
  EXPECT_EQ(clip->data()[30000], 0.0f);  // silence after the file
  Microphone::End("");
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(AudioMicrophone, LoopingWrapsAndSilenceWithoutFile) {
  ASSERT_EQ(Microphone::devices(), std::vector<std::string>{"Silent microphone"});
  auto clip = Microphone::Start("Silent microphone", true, 1, 8000);
  ASSERT_TRUE(clip);
  for (int i = 0; i < 25; ++i) Microphone::Update(0.05);
  EXPECT_EQ(Microphone::GetPosition(""), 2000);
}

TEST_F(AudioMicrophone, NoDeviceNoRecording) {
  Microphone::SetStandInPresent(false);
  EXPECT_TRUE(Microphone::devices().empty());
  audiotest::LogCounter log;
  EXPECT_FALSE(Microphone::Start("", false, 3, 22050));
  EXPECT_FALSE(Microphone::IsRecording(""));
  Microphone::SetStandInPresent(true);
  EXPECT_FALSE(Microphone::Start("Some other mic", false, 3, 22050));
  EXPECT_FALSE(Microphone::Start("", false, 0, 22050));
  EXPECT_FALSE(Microphone::SetFileSource(dir / "missing.wav"));
  EXPECT_TRUE(Microphone::Start("", false, 1, 22050));  // an unreadable file records silence
}

// A 16-bit PCM WAV header and `dataBytes` of a ramp, written by hand: sox makes no 1 Hz files.
std::vector<uint8_t> HandMadeWav(uint32_t rate, uint16_t channels, size_t dataBytes) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF"), u32(uint32_t(36 + dataBytes)), tag("WAVE");
  tag("fmt "), u32(16), u16(1), u16(channels), u32(rate), u32(rate * channels * 2), u16(channels * 2), u16(16);
  tag("data"), u32(uint32_t(dataBytes));
  for (size_t i = 0; i < dataBytes; ++i) b.push_back(uint8_t(i * 7));
  return b;
}

// Files that once crashed the app (1 Hz: std::bad_alloc) or ate 17 GB (2 Hz) as the
// microphone: refused with one line before any sample buffer, and the recording is silent.
TEST_F(AudioMicrophone, HostileFilesAreRefusedInOneLineBeforeAnyBuffer) {
  struct Case {
    const char* what;
    uint32_t rate;
    uint16_t channels;
    size_t bytes;
  } cases[] = {
      {"2 MB at 1 Hz", 1, 1, 2u << 20},         {"400 KB at 2 Hz", 2, 1, 400u << 10},
      {"just below 8 kHz", 7999, 1, 4000},      {"just above 384 kHz", 384001, 1, 4000},
      {"33 channels", 22050, 33, 33 * 2 * 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto wav = dir / "hostile.wav";
    audiotest::WriteBytes(wav, HandMadeWav(c.rate, c.channels, c.bytes));
    audiotest::LogCounter log;
    EXPECT_FALSE(Microphone::SetFileSource(wav));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, "hostile.wav"));
    auto clip = Microphone::Start("", false, 2, 22050);
    ASSERT_TRUE(clip);
    for (int i = 0; i < 30; ++i) Microphone::Update(1.0 / 30);
    EXPECT_EQ(clip->data()[100], 0.0f);
    Microphone::End("");
  }
  // The limits themselves are read.
  for (uint32_t rate : {8000u, 384000u}) {
    audiotest::WriteBytes(dir / "edge.wav", HandMadeWav(rate, 2, 4000));
    EXPECT_TRUE(Microphone::SetFileSource(dir / "edge.wav")) << rate;
  }
}

// Only the output the clip can hold is made, and it is the start of the whole conversion.
TEST(Resample, BoundedOutputIsThePrefixOfTheWhole) {
  std::vector<float> in(3000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = float(i % 97) / 97.0f;
  const int rates[][2] = {{8000, 22050}, {44100, 22050}, {22050, 22050}, {1, 22050}};
  for (const auto& r : rates) {
    SCOPED_TRACE(std::to_string(r[0]) + " -> " + std::to_string(r[1]));
    const size_t want = 1000;
    const size_t need = std::min(in.size(), ResampleInputFrames(want, r[0], r[1]));
    auto part = ResampleLinear(in.data(), need, 1, r[0], r[1], want);
    ASSERT_LE(part.size(), want);
    if (r[0] == 1) {
      EXPECT_EQ(part.size(), want);  // the whole would be 66 million frames
      continue;
    }
    auto whole = ResampleLinear(in.data(), in.size(), 1, r[0], r[1]);
    ASSERT_GE(whole.size(), part.size());
    EXPECT_EQ(part, std::vector<float>(whole.begin(), whole.begin() + long(part.size())));
  }
}

}  // namespace
