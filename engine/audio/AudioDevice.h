#pragma once
// The sound system under the mixer and the microphone: SDL's (PipeWire, PulseAudio or ALSA,
// whichever SDL finds), or a stand-in that tests plug and unplug devices on. Samples are
// 32-bit floats, interleaved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::AudioDevice {

using Id = uint32_t;  // 0: none

class Backend {
 public:
  virtual ~Backend() = default;
  // Brings the sound system up; false (reason in `error`) when there is none at all.
  virtual bool Start(std::string& error) = 0;
  virtual void Stop() = 0;
  virtual bool started() const = 0;
  virtual std::string DriverName() const = 0;
  virtual std::vector<std::string> Devices(bool capture) = 0;
  // An empty name opens the system's default device. 0 (reason in `error`) when none opens.
  virtual Id Open(bool capture, const std::string& name, int frequency, int channels, std::string& error) = 0;
  virtual void Close(Id id) = 0;
  // True once an open device has gone (unplugged, its server ended).
  virtual bool Lost(Id id) = 0;
  virtual void Queue(Id id, const float* samples, size_t count) = 0;
  virtual size_t Queued(Id id) = 0;                           // samples waiting to be played
  virtual size_t Dequeue(Id id, float* out, size_t max) = 0;  // captured samples taken
};

// SDL's backend unless a test set another.
Backend& Current();
// Tests: another backend (nullptr: SDL's again). Not owned.
void SetBackend(Backend* backend);

}  // namespace engine::AudioDevice
