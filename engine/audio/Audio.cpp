#include "engine/audio/Audio.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::Audio {

namespace {

// Queue bounds for the device, in frames: enough to ride out a slow frame, little latency.
constexpr size_t kLowWater = 2048;
constexpr size_t kTarget = 3072;
constexpr size_t kHighWater = 8192;
// How often a missing output device is looked for again, in seconds of real time.
constexpr double kRetrySeconds = 2.0;

struct State {
  Output output = Output::Null;
  int systemId = -1;
  AudioDevice::Id device = 0;
  bool follow = false;  // a window: keep to the default device as devices come and go
  bool missingSaid = false;
  double sinceRetry = 0;
  double lastClock = -1;
};

State& S() {
  static State s;
  return s;
}

// Opens the system's default output. The first failure is the one log line; retries that
// find nothing stay silent.
bool OpenDevice() {
  State& s = S();
  AudioDevice::Backend& b = AudioDevice::Current();
  std::string error;
  s.device = b.Open(false, "", Mixer::kSampleRate, Mixer::kChannels, error);
  if (!s.device) {
    if (!s.missingSaid) Log::Warning("Audio: no output device (" + error + "), sound is mixed but not played");
    s.missingSaid = true;
    return false;
  }
  if (s.missingSaid || s.follow) Log::Info("Audio: playing on the default output device (" + b.DriverName() + ")");
  s.missingSaid = false;
  s.output = Output::Device;
  return true;
}

void CloseDevice() {
  State& s = S();
  if (s.device) AudioDevice::Current().Close(s.device);
  s.device = 0;
}

// Per frame in a window: a device that went away is let go, and one is looked for again
// every few seconds, so sound comes back when speakers are plugged in.
void FollowDevices(double seconds) {
  State& s = S();
  if (!s.follow) return;
  AudioDevice::Backend& b = AudioDevice::Current();
  if (s.device && b.Lost(s.device)) {
    CloseDevice();
    s.output = Output::Null;
    s.missingSaid = true;
    s.sinceRetry = kRetrySeconds;  // the default may already be another device
    Log::Warning("Audio: the output device went away; sound is mixed but not played until one is back");
  }
  if (s.device) return;
  s.sinceRetry += seconds;
  if (s.sinceRetry < kRetrySeconds) return;
  s.sinceRetry = 0;
  OpenDevice();
}

}  // namespace

Output Init(Output wanted) {
  State& s = S();
  if (s.systemId >= 0) Engine::Get().RemoveSystem(s.systemId);
  AudioDevice::Backend& b = AudioDevice::Current();
  s.follow = false;
  bool system = false;
  if (wanted == Output::Device) {
    std::string error;
    system = b.Start(error);
    if (!system) Log::Warning("Audio: no audio subsystem (" + error + "), sound is mixed but not played");
  }
  if (system) {
    s.follow = true;
    s.output = Output::Null;
    if (!s.device) OpenDevice();
    if (s.device) s.output = Output::Device;
  } else {
    CloseDevice();
    s.output = Output::Null;
  }
  // The microphone works through the sound system even with no speakers.
  Microphone::UseCaptureDevices(system);
  s.sinceRetry = 0;
  s.lastClock = -1;
  s.systemId = Engine::Get().AddSystem(SystemPhase::Audio, [] {
    // The frame's length in double precision from the engine clock, so that sound never
    // drifts from the frames (a float delta of 1/30 s is off by 7e-5 samples a frame).
    State& st = S();
    const double now = Time::realtimeSinceStartup();
    const double dt = st.lastClock >= 0 && now >= st.lastClock ? now - st.lastClock : Time::unscaledDeltaTime();
    st.lastClock = now;
    Pump(dt);
  });
  return s.output;
}

void Shutdown() {
  State& s = S();
  if (s.systemId >= 0) Engine::Get().RemoveSystem(s.systemId);
  s.systemId = -1;
  Microphone::End("");
  CloseDevice();
  AudioDevice::Current().Stop();
  s.output = Output::Null;
  s.follow = false;
  s.missingSaid = false;
  Microphone::UseCaptureDevices(false);
}

Output output() { return S().output; }

void Pump(double seconds) {
  State& s = S();
  FollowDevices(seconds);
  Mixer& m = Mixer::Get();
  size_t frames = m.FramesForSeconds(seconds);
  AudioDevice::Backend& b = AudioDevice::Current();
  if (s.device) {
    // The device runs on its own clock; keep its queue between the marks.
    const size_t queued = b.Queued(s.device) / Mixer::kChannels;
    if (queued + frames < kLowWater)
      frames = kTarget - queued;
    else if (queued > kHighWater)
      frames = 0;
  }
  if (frames > 0) {
    const float* block = m.Produce(frames);
    if (s.device) b.Queue(s.device, block, frames * Mixer::kChannels);
  }
  Microphone::Update(seconds);
}

}  // namespace engine::Audio
