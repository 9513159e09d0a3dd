#include <gtest/gtest.h>

#include <cstdlib>

#include "AudioTestUtil.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "tests/support/EngineReset.h"

using namespace engine;

namespace {

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    sstest::ResetEngine();
    Mixer::Get().Reset();
    Microphone::Reset();
  }
  void TearDown() override {
    Audio::Shutdown();
    Microphone::Reset();
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(AudioDevice, WindowOutputKeepsTheDeviceQueueBounded) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's null driver: a device that plays in real time
  ASSERT_EQ(Audio::Init(Audio::Output::Device), Audio::Output::Device);
  EXPECT_EQ(Audio::output(), Audio::Output::Device);
  // Frames far faster than real time: the queue fills to its mark, then mixing waits.
  for (int i = 0; i < 200; ++i) Audio::Pump(1.0 / 30);
  EXPECT_GT(Mixer::Get().framesProduced(), 2048u);
  EXPECT_LT(Mixer::Get().framesProduced(), 200u * 1470u / 4);
  // SDL capture devices replace the stand-in.
  ASSERT_FALSE(Microphone::devices().empty());
  EXPECT_NE(Microphone::devices().front(), "Silent microphone");
  auto clip = Microphone::Start("", false, 1, 22050);
  ASSERT_TRUE(clip);
  EXPECT_TRUE(Microphone::IsRecording(""));
  Audio::Pump(1.0 / 30);
  EXPECT_LE(Microphone::GetPosition(""), 22050);
  Microphone::End("");
  EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(AudioDevice, NoAudioInAWindowFallsBackToMixingSilently) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  audiotest::LogCounter log;
  EXPECT_EQ(Audio::Init(Audio::Output::Device), Audio::Output::Null);
  EXPECT_EQ(log.warnings(), 1);
  // Headless rules again: mixing follows the clock, the stand-in microphone is there.
  Audio::Pump(0.5);
  EXPECT_EQ(Mixer::Get().framesProduced(), 22050u);
  EXPECT_EQ(Microphone::devices(), std::vector<std::string>{"Silent microphone"});
}

}  // namespace
