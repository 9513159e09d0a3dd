#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/AudioDecode.h"
#include "engine/audio/Microphone.h"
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

}  // namespace
