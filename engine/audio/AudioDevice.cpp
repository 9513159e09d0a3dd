#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

namespace engine::AudioDevice {
namespace {

// libasound prints every failed probe to stderr (a machine without a sound card gets a dozen
// lines at each try). SDL loads the same library; a handler set first keeps it quiet, and the
// one line that matters comes from us.
extern "C" void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;  // no ALSA here; nothing to quieten (the library stays loaded for SDL)
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(dropAlsaMessage);
}

class SdlBackend : public Backend {
 public:
  bool Start(std::string& error) override {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    ownInit_ = true;
    return true;
  }
  void Stop() override {
    if (ownInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownInit_ = false;
  }
  bool started() const override { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }
  std::string DriverName() const override {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "";
  }
  std::vector<std::string> Devices(bool capture) override {
    std::vector<std::string> out;
    if (!started()) return out;
    // Asking for the count also makes SDL look again on drivers without hot-plug news.
    const int n = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < n && i < 64; ++i) {
      if (const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0)) out.emplace_back(name);
    }
    return out;
  }
  Id Open(bool capture, const std::string& name, int frequency, int channels, std::string& error) override {
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    SDL_AudioSpec have{};
    Id id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), capture ? 1 : 0, &want, &have, 0);
    if (!id) {
      error = SDL_GetError();
      return 0;
    }
    SDL_PauseAudioDevice(id, 0);
    return id;
  }
  void Close(Id id) override {
    if (id) SDL_CloseAudioDevice(id);
  }
  bool Lost(Id id) override { return id && SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED; }
  void Queue(Id id, const float* samples, size_t count) override {
    SDL_QueueAudio(id, samples, static_cast<Uint32>(count * sizeof(float)));
  }
  size_t Queued(Id id) override { return SDL_GetQueuedAudioSize(id) / sizeof(float); }
  size_t Dequeue(Id id, float* out, size_t max) override {
    return SDL_DequeueAudio(id, out, static_cast<Uint32>(max * sizeof(float))) / sizeof(float);
  }

 private:
  bool ownInit_ = false;
};

Backend* g_override = nullptr;
}  // namespace

Backend& Current() {
  static SdlBackend sdl;
  return g_override ? *g_override : sdl;
}

void SetBackend(Backend* backend) { g_override = backend; }

}  // namespace engine::AudioDevice
