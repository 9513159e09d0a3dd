#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/Microphone.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::Audio {

namespace {

// Queue bounds for the device, in frames: enough to ride out a slow frame, little latency.
constexpr Uint32 kLowWater = 2048;
constexpr Uint32 kTarget = 3072;
constexpr Uint32 kHighWater = 8192;

struct State {
  Output output = Output::Null;
  int systemId = -1;
  SDL_AudioDeviceID device = 0;
  bool sdlInit = false;
  double lastClock = -1;
};

State& S() {
  static State s;
  return s;
}

bool OpenDevice() {
  State& s = S();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning(std::string("Audio: no audio subsystem (") + SDL_GetError() + "), sound is mixed but not played");
      return false;
    }
    s.sdlInit = true;
  }
  SDL_AudioSpec want{};
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = Mixer::kChannels;
  want.samples = 1024;
  SDL_AudioSpec have{};
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s.device) {
    Log::Warning(std::string("Audio: no output device (") + SDL_GetError() + "), sound is mixed but not played");
    return false;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

}  // namespace

Output Init(Output wanted) {
  State& s = S();
  if (s.systemId >= 0) Engine::Get().RemoveSystem(s.systemId);
  if (wanted == Output::Device && !s.device && !OpenDevice()) wanted = Output::Null;
  if (wanted == Output::Null && s.device) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
  }
  s.output = wanted;
  Microphone::UseCaptureDevices(wanted == Output::Device);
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
  return wanted;
}

void Shutdown() {
  State& s = S();
  if (s.systemId >= 0) Engine::Get().RemoveSystem(s.systemId);
  s.systemId = -1;
  Microphone::End("");
  if (s.device) SDL_CloseAudioDevice(s.device);
  s.device = 0;
  if (s.sdlInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.sdlInit = false;
  s.output = Output::Null;
  Microphone::UseCaptureDevices(false);
}

Output output() { return S().output; }

void Pump(double seconds) {
  State& s = S();
  Mixer& m = Mixer::Get();
  size_t frames = m.FramesForSeconds(seconds);
  if (s.device) {
    // The device runs on its own clock; keep its queue between the marks.
    const Uint32 queued = SDL_GetQueuedAudioSize(s.device) / (sizeof(float) * Mixer::kChannels);
    if (queued + frames < kLowWater)
      frames = kTarget - queued;
    else if (queued > kHighWater)
      frames = 0;
  }
  if (frames > 0) {
    const float* block = m.Produce(frames);
    if (s.device) SDL_QueueAudio(s.device, block, Uint32(frames * sizeof(float) * Mixer::kChannels));
  }
  Microphone::Update(seconds);
}

}  // namespace engine::Audio
