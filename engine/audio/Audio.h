#pragma once
// Audio start-up and the per-frame pump. Init registers a system in the engine's Audio
// phase: each frame it mixes exactly the frame's (unscaled) share of 44.1 kHz samples,
// hands them to the output, and moves captured microphone samples into their clip.
namespace engine::Audio {

enum class Output {
  Null,    // headless: mixes in step with the frame clock, plays nothing
  Device,  // a window: the system's default output and capture devices (AudioDevice.h)
};

// Safe to call again (after Engine::Reset in tests): re-registers the frame system.
// Device opens the system's default output; without one it falls back to Null with one log
// line, and keeps looking: speakers plugged in later (or another default after the device
// in use went away) are taken up within a few seconds. Returns the output in use now.
Output Init(Output wanted);
void Shutdown();
Output output();

// One frame's worth of audio; the registered system calls it with the frame's unscaled delta.
void Pump(double seconds);

}  // namespace engine::Audio
