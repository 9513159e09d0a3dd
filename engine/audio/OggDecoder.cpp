// The Vorbis decoder's implementation lives in this file only.
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>
#undef L
#undef R
#undef C

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/audio/AudioDecode.h"
#include "engine/core/Log.h"

namespace engine {

AudioClipPtr DecodeOgg(const std::string& name, const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > kMaxAudioFileBytes) {
    Log::Error("Audio file '" + name + "' not loaded: empty or too large for Ogg Vorbis");
    return nullptr;
  }
  // The decoder sizes its tables from the stream's headers; a fixed arena keeps a hostile
  // header from asking for gigabytes. Real streams need well under a megabyte.
  constexpr int kArenaBytes = 16 << 20;
  auto arena = std::make_unique<char[]>(kArenaBytes);  // zeroed: its clean-up reads tables a bad header left half-built
  stb_vorbis_alloc alloc{arena.get(), kArenaBytes};
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_memory(data, static_cast<int>(size), &err, &alloc);
  if (!v) {
    Log::Error("Audio file '" + name + "' not loaded: not a readable Ogg Vorbis stream (error " + std::to_string(err) +
               ")");
    return nullptr;
  }
  stb_vorbis_info info = stb_vorbis_get_info(v);
  const int ch = info.channels;
  if (ch < 1 || ch > AudioClip::kMaxChannels || info.sample_rate < 1 || info.sample_rate > 1000000) {
    stb_vorbis_close(v);
    Log::Error("Audio file '" + name + "' not loaded: unusable Vorbis stream shape");
    return nullptr;
  }
  // The stated length comes from the file, so it only sizes the first allocation.
  size_t hint = stb_vorbis_stream_length_in_samples(v);
  std::vector<float> out;
  out.reserve(std::min(hint, size_t(1) << 22) * size_t(ch));
  std::vector<float> buf(4096 * size_t(ch));
  bool tooLong = false;
  for (;;) {
    int frames = stb_vorbis_get_samples_float_interleaved(v, ch, buf.data(), static_cast<int>(buf.size()));
    if (frames <= 0) break;
    if (out.size() + size_t(frames) * size_t(ch) > AudioClip::kMaxSamples) {
      tooLong = true;
      break;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + size_t(frames) * size_t(ch));
  }
  stb_vorbis_close(v);
  if (tooLong) {
    Log::Error("Audio file '" + name + "' not loaded: too long");
    return nullptr;
  }
  return AudioClip::FromSamples(name, std::move(out), ch, static_cast<int>(info.sample_rate));
}

}  // namespace engine
