/*
 * Saves clips as WAV files and checks the result twice: byte by byte, and through sox as an
 * independent reader. Save turns a clip's float samples into 16-bit PCM behind a 44-byte header,
 * so expected file sizes are 44 plus two bytes per sample. ConvertSample, the step from float to
 * integer, is also tested directly, and the peak checks rely on its exact rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VoiceTestUtil.h"
#include "engine/audio/AudioDecode.h"
#include "recording/voice/SavWav.h"

using engine::AudioClip;

namespace {

// The base supplies dir, the folder against which Save resolves relative names.
class VoiceSavWav : public ::testing::Test, public voicetest::DataDirFixture {};

TEST_F(VoiceSavWav, ThreeSecondsHaveTheExactHeaderAndSizes) {
  auto clip = AudioClip::Create("voice", 3 * 22050, 1, 22050);
  ASSERT_TRUE(SavWav::Save("three", clip));
  auto path = dir / "three.wav";
  auto b = voicetest::ReadBytes(path);
  // 3 s * 22050 Hz = 66150 mono samples, two bytes each, plus the header: 132300 + 44. The RIFF
  // size field below is 8 less, as it leaves out the tag and itself.
  ASSERT_EQ(b.size(), 132344u);
  const uint8_t header[44] = {'R',  'I',  'F', 'F', 0xF0, 0x04, 0x02, 0x00,  // 132336
                              'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',  16,   0,    0,    0,
                              1,    0,    1,   0,                                                     // PCM, mono
                              0x22, 0x56, 0,   0,                                                     // 22050
                              0x44, 0xAC, 0,   0,                                                     // 44100 bytes/s
                              2,    0,    16,  0,   'd',  'a',  't',  'a',  0xCC, 0x04, 0x02, 0x00};  // 132300
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 44), std::vector<uint8_t>(header, header + 44));
  EXPECT_EQ(voicetest::Soxi(path, "-r"), "22050");
  EXPECT_EQ(voicetest::Soxi(path, "-c"), "1");
  EXPECT_EQ(voicetest::Soxi(path, "-s"), "66150");
  EXPECT_EQ(voicetest::Soxi(path, "-b"), "16");
  EXPECT_EQ(voicetest::Soxi(path, "-e"), "Signed Integer PCM");
}

TEST_F(VoiceSavWav, SampleConversion) {
  // Input is clamped to -1..1, scaled by 32767 and cut towards zero: 0.5 gives 16383.5 and so
  // 16383, and -0.00002 gives -0.66 and so 0. The scale is symmetric, so -32768 does not come out
  // even for -7. NaN becomes silence.
  const struct {
    float in;
    int16_t out;
  } cases[] = {{1.0f, 32767},  {-1.0f, -32767}, {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0},          {0.99999f, 32766},
               {-0.00002f, 0}, {0.00004f, 1},   {1.5f, 32767}, {-7.0f, -32767}, {std::nanf(""), 0}, {INFINITY, 32767}};
  for (auto c : cases) EXPECT_EQ(SavWav::ConvertSample(c.in), c.out) << c.in;
  // Through a file, read back by sox.
  std::vector<float> d = {1.0f, -1.0f, 0.5f, 2.0f};
  auto clip = AudioClip::FromSamples("c", d, 1, 22050);
  ASSERT_TRUE(SavWav::Save("conv.wav", clip));
  auto b = voicetest::ReadBytes(dir / "conv.wav");
  ASSERT_EQ(b.size(), 52u);
  // Samples are stored low byte first; the cast to int16_t brings back the sign.
  auto at = [&](int i) { return int16_t(b[44 + 2 * i] | (b[45 + 2 * i] << 8)); };
  EXPECT_EQ(at(0), 32767);
  EXPECT_EQ(at(1), -32767);
  EXPECT_EQ(at(2), 16383);
  EXPECT_EQ(at(3), 32767);
}

TEST_F(VoiceSavWav, SoxReadsRateChannelsLengthAndPeak) {
  struct Shape {
    int rate, channels, frames;
    float peak;
  } shapes[] = {{22050, 1, 22050 / 2, 0.5f}, {44100, 2, 4410, 0.25f}, {8000, 3, 800, 0.9f}};
  for (auto s : shapes) {
    SCOPED_TRACE(std::to_string(s.rate) + " Hz " + std::to_string(s.channels) + " ch");
    std::vector<float> d(size_t(s.frames * s.channels));
    for (size_t i = 0; i < d.size(); ++i) d[i] = s.peak * float(std::sin(0.05 * double(i)));
    // The sine stays within the peak, so these two planted samples set the maximum and minimum
    // whatever the length.
    d[5] = s.peak;  // the peaks are reached exactly
    d[7] = -s.peak;
    auto clip = AudioClip::FromSamples("shape", d, s.channels, s.rate);
    ASSERT_TRUE(SavWav::Save("shape.wav", clip));
    auto path = dir / "shape.wav";
    EXPECT_EQ(voicetest::Soxi(path, "-r"), std::to_string(s.rate));
    EXPECT_EQ(voicetest::Soxi(path, "-c"), std::to_string(s.channels));
    EXPECT_EQ(voicetest::Soxi(path, "-s"), std::to_string(s.frames));
    // Writing scales by 32767 but sox divides by 32768, so 0.5 reads back as 16383 / 32768 =
    // 0.49997. The tolerance of 1e-5 is below one step (about 3e-5), so an error of a single step
    // fails.
    double expectedPeak = std::trunc(s.peak * 32767.0) / 32768.0;
    EXPECT_NEAR(voicetest::SoxStat(path, "Maximum amplitude"), expectedPeak, 1e-5);
    EXPECT_NEAR(voicetest::SoxStat(path, "Minimum amplitude"), -expectedPeak, 1e-5);
    EXPECT_NEAR(voicetest::SoxStat(path, "Length (seconds)"), double(s.frames) / s.rate, 1e-5);
  }
}

TEST_F(VoiceSavWav, NamesFoldersAndReplacement) {
  auto clip = AudioClip::Create("c", 10, 1, 22050);
  ASSERT_TRUE(SavWav::Save("Upper.WAV", clip));
  EXPECT_TRUE(std::filesystem::exists(dir / "Upper.WAV"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Upper.WAV.wav"));
  // Missing folders are created and a missing extension is added, while .WAV above counts as one
  // in either case.
  ASSERT_TRUE(SavWav::Save("sub/deeper/v", clip));
  EXPECT_TRUE(std::filesystem::exists(dir / "sub/deeper/v.wav"));
  {
    sstest::QuietLog quiet;
    EXPECT_FALSE(SavWav::Save("../escape.wav", clip));
    EXPECT_FALSE(SavWav::Save((dir / "abs.wav").string(), clip));
    EXPECT_FALSE(SavWav::Save("none.wav", engine::AudioClipPtr()));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape.wav"));
  // A new save replaces the old file whole and leaves nothing else behind.
  auto longer = AudioClip::Create("c", 1000, 1, 22050);
  ASSERT_TRUE(SavWav::Save("Upper.WAV", longer));
  EXPECT_EQ(std::filesystem::file_size(dir / "Upper.WAV"), 44u + 2000u);
  size_t files = 0;
  // The iterator does not descend into sub, so only Upper.WAV counts; a leftover temporary file
  // beside it would make two.
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

}  // namespace
