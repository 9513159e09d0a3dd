/*
 * Records one take at a time into a mono clip, with the whole session held in a single static
 * record. Start picks a device, creates the clip and prepares either an open capture device or a
 * buffer of resampled file samples. Update then passes new samples to Write, which advances the
 * position and notes when the clip is full, until End lets go of device and clip. The clip only
 * fills while Update is being called, and the shared record has no lock, so all calls belong on
 * one thread.
 */
#include "engine/audio/Microphone.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDecode.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Resample.h"
#include "engine/core/Log.h"

namespace engine::Microphone {

namespace {

constexpr const char* kFileDevice = "File microphone";
constexpr const char* kSilentDevice = "Silent microphone";

struct State {
  bool useSdl = false;
  bool standInPresent = true;
  std::filesystem::path filePath;
  AudioClipPtr fileClip;  // as decoded

  bool recording = false;
  std::string device;
  AudioClipPtr clip;
  bool loop = false;
  size_t position = 0;
  bool full = false;
  // Fraction of a sample that the clock has earned but Update has not yet written.
  double owed = 0.0;
  std::vector<float> source;  // stand-in samples at the recording rate
  size_t sourcePos = 0;
  AudioDevice::Id sdlDevice = 0;
};

State& S() {
  static State s;
  return s;
}

// A file source wins over SDL capture, even in a window.
bool StandIn() { return !S().useSdl || !S().filePath.empty(); }

std::string StandInName() { return S().filePath.empty() ? kSilentDevice : kFileDevice; }

// Appends n samples at the write position; a null `in` writes silence. A looping take wraps just
// before the next sample is stored, so after an exact fill the position rests at the clip length,
// not at 0. A take that does not loop drops what is left over and sets full.
void Write(const float* in, size_t n) {
  State& s = S();
  const size_t len = s.clip->frames();
  float* d = s.clip->data();
  for (size_t i = 0; i < n; ++i) {
    if (s.position >= len) {
      if (!s.loop) {
        s.full = true;
        return;
      }
      s.position = 0;
    }
    d[s.position++] = in ? in[i] : 0.0f;
  }
  if (!s.loop && s.position >= len) s.full = true;
}

void CloseSdl() {
  if (S().sdlDevice) {
    AudioDevice::Current().Close(S().sdlDevice);
    S().sdlDevice = 0;
  }
}

}  // namespace

std::vector<std::string> devices() {
  if (StandIn()) {
    if (!S().standInPresent && S().filePath.empty()) return {};
    return {StandInName()};
  }
  // Asked anew each time, so a microphone plugged in after start is found.
  return AudioDevice::Current().Devices(true);
}

bool CanOpen(const std::string& device) {
  State& s = S();
  // The probe below would open a second capture stream, so it is skipped during a take, whatever
  // device was asked for.
  if (s.recording) return true;
  auto list = devices();
  if (list.empty()) return false;
  if (!device.empty() && std::find(list.begin(), list.end(), device) == list.end()) return false;
  if (StandIn()) return true;
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  // Opening is the real test, since a listed device may still refuse; the handle is closed again
  // at once.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
  if (!id) {
    Log::Warning(std::string("Microphone: cannot open capture device: ") + SDL_GetError());
    return false;
  }
  SDL_CloseAudioDevice(id);
  return true;
}

AudioClipPtr Start(const std::string& device, bool loop, int lengthSec, int frequency) {
  State& s = S();
  // Runs before the arguments are checked, so even a refused request ends the take in progress.
  if (s.recording) End(s.device);
  // These limits also keep the frame count below within int: 3600 * 192000 = 691,200,000.
  if (lengthSec < 1 || lengthSec > 3600 || frequency < 1000 || frequency > 192000) {
    Log::Error("Microphone: cannot record " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) + " Hz");
    return nullptr;
  }
  auto list = devices();
  if (list.empty()) {
    Log::Warning("Microphone: no capture device");
    return nullptr;
  }
  // The default is resolved to a real name, so IsRecording and End accept that name as well as "".
  std::string chosen = device.empty() ? list.front() : device;
  if (std::find(list.begin(), list.end(), chosen) == list.end()) {
    Log::Warning("Microphone: no device named '" + chosen + "'");
    return nullptr;
  }
  AudioClipPtr clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  if (!clip) return nullptr;
  s.source.clear();
  s.sourcePos = 0;
  if (StandIn()) {
    if (s.fileClip) {
      // Only what fits the clip is folded and resampled: the rest would never be heard.
      const size_t want = clip->frames();
      const size_t from = std::min(s.fileClip->frames(), ResampleInputFrames(want, s.fileClip->frequency(), frequency));
      auto mono = DownmixToMono(s.fileClip->data(), from, s.fileClip->channels());
      s.source = ResampleLinear(mono.data(), mono.size(), 1, s.fileClip->frequency(), frequency, want);
    }
  } else {
    // No name: the system's default input, whichever device that is now.
    std::string error;
    s.sdlDevice = AudioDevice::Current().Open(true, device.empty() ? "" : chosen, frequency, 1, error);
    if (!s.sdlDevice) {
      Log::Warning("Microphone: cannot open capture device: " + error);
      return nullptr;
    }
  }
  // Set only once nothing can fail any more; the early returns above leave the state as not
  // recording.
  s.recording = true;
  s.device = chosen;
  s.clip = clip;
  s.loop = loop;
  s.position = 0;
  s.full = false;
  s.owed = 0.0;
  return clip;
}

// Does nothing when another device is named; "" ends any take. Only this module's reference to the
// clip is dropped, so the pointer Start returned still holds the sound.
void End(const std::string& device) {
  State& s = S();
  if (!s.recording || (!device.empty() && device != s.device)) return;
  CloseSdl();
  s.recording = false;
  s.clip.reset();
  s.source.clear();
  s.position = 0;
}

bool IsRecording(const std::string& device) {
  const State& s = S();
  return s.recording && (device.empty() || device == s.device);
}

int GetPosition(const std::string& device) {
  if (!IsRecording(device)) return 0;
  return static_cast<int>(S().position);
}

bool SetFileSource(const std::filesystem::path& path) {
  State& s = S();
  s.filePath = path;
  s.fileClip.reset();
  if (path.empty()) return true;
  std::string why;
  s.fileClip = LoadWavFile(path, &why);
  if (!s.fileClip) {
    Log::Error("Microphone: cannot use '" + path.filename().string() + "' as the microphone: " + why);
    return false;
  }
  return true;
}

void SetStandInPresent(bool present) { S().standInPresent = present; }

void UseCaptureDevices(bool sdl) { S().useSdl = sdl; }

void Update(double seconds) {
  State& s = S();
  if (!s.recording || !s.clip) return;
  if (s.sdlDevice) {
    AudioDevice::Backend& b = AudioDevice::Current();
    float buf[2048];
    // Drains what the device has queued, with a bound so that a fast source cannot hold up the
    // frame. Draining goes on after the clip is full, and the samples are thrown away.
    for (int guard = 0; guard < 256; ++guard) {
      const size_t got = b.Dequeue(s.sdlDevice, buf, std::size(buf));
      if (got == 0) break;
      if (!s.full) Write(buf, got);
    }
    if (!b.Lost(s.sdlDevice)) return;
    // Unplugged while recording: the take goes on in silence, in step with the clock, so
    // the scene keeps its length and what was said before stays.
    Log::Warning("Microphone: the capture device went away; recording silence");
    // With sdlDevice at 0 and the source empty, later calls take the clock-driven path below and
    // write silence.
    CloseSdl();
    s.source.clear();
    s.sourcePos = 0;
    s.owed = 0.0;
    return;
  }
  if (!(seconds > 0) || s.full) return;
  // At 22050 Hz a 1/60 s frame earns 367.5 samples: the first call writes 367 and keeps 0.5, the
  // next writes 368. The small bias in the floor stops a sum a hair below a whole number from
  // losing a sample; the max then removes the tiny negative rest.
  s.owed += seconds * s.clip->frequency();
  const double whole = std::floor(s.owed + 1e-7);
  s.owed = std::max(0.0, s.owed - whole);
  size_t n = static_cast<size_t>(whole);
  while (n > 0 && !s.full) {
    const size_t fromFile = s.sourcePos < s.source.size() ? std::min(n, s.source.size() - s.sourcePos) : 0;
    if (fromFile > 0) {
      Write(s.source.data() + s.sourcePos, fromFile);
      s.sourcePos += fromFile;
      n -= fromFile;
    } else {
      Write(nullptr, n);
      n = 0;
    }
  }
}

void Reset() {
  End("");
  S().filePath.clear();
  S().fileClip.reset();
  S().standInPresent = true;
}

}  // namespace engine::Microphone
