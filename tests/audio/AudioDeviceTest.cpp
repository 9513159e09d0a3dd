#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "AudioTestUtil.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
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

// Devices a test plugs in and pulls out. The first of a list is the system's default.
class PluggableDevices : public engine::AudioDevice::Backend {
 public:
  using Id = engine::AudioDevice::Id;
  std::vector<std::string> outputs, inputs;
  struct Open {
    bool capture = false;
    std::string name;  // the device it landed on
  };
  std::map<Id, Open> opened;
  int openedByName = 0;  // opens that asked for a device by name, not the default

  bool Start(std::string&) override { return up_ = true; }
  void Stop() override { up_ = false; }
  bool started() const override { return up_; }
  std::string DriverName() const override { return "test"; }
  std::vector<std::string> Devices(bool capture) override { return capture ? inputs : outputs; }
  Id Open(bool capture, const std::string& name, int, int, std::string& error) override {
    const auto& list = capture ? inputs : outputs;
    if (list.empty()) {
      error = "nothing plugged in";
      return 0;
    }
    if (!name.empty()) ++openedByName;
    opened[next_] = {capture, name.empty() ? list.front() : name};
    return next_++;
  }
  void Close(Id id) override { opened.erase(id); }
  bool Lost(Id id) override {
    auto it = opened.find(id);
    if (it == opened.end()) return false;
    const auto& list = it->second.capture ? inputs : outputs;
    return std::find(list.begin(), list.end(), it->second.name) == list.end();
  }
  void Queue(Id, const float*, size_t count) override { played += count; }
  size_t Queued(Id) override { return 0; }  // plays at once: mixing never waits
  size_t Dequeue(Id id, float* out, size_t max) override {
    if (!opened.count(id) || Lost(id)) return 0;
    const size_t n = std::min(max, captured);
    std::fill(out, out + n, 0.5f);
    captured -= n;
    return n;
  }
  size_t openOutputs() const {
    return std::count_if(opened.begin(), opened.end(), [](auto& o) { return !o.second.capture; });
  }
  size_t played = 0;
  size_t captured = 0;  // samples the microphone has heard and not handed over yet

 private:
  bool up_ = false;
  Id next_ = 1;
};

class HotPlug : public AudioDevice {
 protected:
  void SetUp() override {
    AudioDevice::SetUp();
    engine::AudioDevice::SetBackend(&devices);
  }
  void TearDown() override {
    AudioDevice::TearDown();
    engine::AudioDevice::SetBackend(nullptr);
  }
  void PumpSeconds(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
      devices.captured += 735;  // a frame's worth at 22050 Hz
      Audio::Pump(1.0 / 30);
    }
  }
  PluggableDevices devices;
};

TEST_F(HotPlug, SpeakersThatComeAndGoAreFollowedWithOneLineEachWay) {
  audiotest::LogCounter log;
  // None at start: one line, then quiet retries while the mixer keeps the clock.
  EXPECT_EQ(Audio::Init(Audio::Output::Device), Audio::Output::Null);
  PumpSeconds(10);
  EXPECT_EQ(log.warnings(), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no output device"));
  EXPECT_EQ(Mixer::Get().framesProduced(), 10u * 44100u);

  devices.outputs = {"USB speakers"};
  PumpSeconds(3);
  EXPECT_EQ(Audio::output(), Audio::Output::Device);
  EXPECT_GT(devices.played, 0u);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "playing on the default output device"));

  // Pulled out: let go at once; the default that is left is taken up without a restart.
  devices.outputs = {};
  Audio::Pump(1.0 / 30);
  EXPECT_EQ(Audio::output(), Audio::Output::Null);
  EXPECT_EQ(devices.openOutputs(), 0u);
  EXPECT_EQ(log.warnings(), 2);
  devices.outputs = {"Built-in speakers"};
  PumpSeconds(3);
  EXPECT_EQ(Audio::output(), Audio::Output::Device);
  ASSERT_EQ(devices.openOutputs(), 1u);
  EXPECT_EQ(devices.opened.begin()->second.name, "Built-in speakers");
  EXPECT_EQ(devices.openedByName, 0);
  EXPECT_EQ(log.warnings(), 2);
}

TEST_F(HotPlug, AMicrophonePluggedInAfterStartRecordsAndOnePulledOutLeavesSilence) {
  devices.outputs = {"Speakers"};
  ASSERT_EQ(Audio::Init(Audio::Output::Device), Audio::Output::Device);
  {
    audiotest::LogCounter log;
    EXPECT_FALSE(Microphone::Start("", false, 2, 22050));
    EXPECT_EQ(log.warnings(), 1);
  }
  devices.inputs = {"Headset microphone"};
  auto clip = Microphone::Start("", false, 2, 22050);
  ASSERT_TRUE(clip);
  EXPECT_EQ(devices.openedByName, 0);  // the system's default input
  PumpSeconds(0.5);
  const int heard = Microphone::GetPosition("");
  EXPECT_GT(heard, 0);
  EXPECT_FLOAT_EQ(clip->data()[0], 0.5f);

  audiotest::LogCounter log;
  devices.inputs = {};
  PumpSeconds(1);
  EXPECT_TRUE(Microphone::IsRecording(""));
  EXPECT_EQ(log.warnings(), 1);
  // The take goes on in step with the clock; what came after is silence.
  EXPECT_NEAR(Microphone::GetPosition(""), heard + 22050, 800);
  EXPECT_FLOAT_EQ(clip->data()[Microphone::GetPosition("") - 1], 0.0f);
}

}  // namespace
