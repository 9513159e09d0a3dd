#include <cstring>
#include <vector>

#include "engine/audio/AudioDecode.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine {

namespace {

constexpr int kMaxChunks = 4096;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

AudioClipPtr Fail(const std::string& name, const std::string& why) {
  Log::Error("Audio file '" + name + "' not loaded: " + why);
  return nullptr;
}

struct Format {
  int tag = 0;  // 1 PCM, 3 float
  int channels = 0;
  uint32_t rate = 0;
  int blockAlign = 0;
  int bits = 0;
};

float Sample(const uint8_t* p, const Format& f) {
  if (f.tag == 3) {
    // Float files may hold NaN or infinities; one of them would turn the whole mix into NaN.
    // Held at full scale as sox does.
    double v;
    if (f.bits == 32) {
      float x;
      std::memcpy(&x, p, 4);
      v = x;
    } else {
      std::memcpy(&v, p, 8);
    }
    if (v != v) return 0.0f;
    return static_cast<float>(v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v));
  }
  switch (f.bits) {
    case 8: return (int(p[0]) - 128) / 128.0f;
    case 16: return int16_t(U16(p)) / 32768.0f;
    case 24: {
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return static_cast<float>(v / 8388608.0);
    }
    default: return static_cast<float>(int32_t(U32(p)) / 2147483648.0);
  }
}

}  // namespace

AudioClipPtr DecodeWav(const std::string& name, const uint8_t* data, size_t size) {
  if (!data || size < 12) return Fail(name, "too short for a WAV header");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(name, "not a RIFF/WAVE file");
  // The RIFF size is not trusted: the chunks are walked up to the end of what we have.
  Format f;
  bool haveFmt = false;
  const uint8_t* samples = nullptr;
  size_t dataBytes = 0;
  bool truncated = false;
  size_t pos = 12;
  for (int chunk = 0; chunk < kMaxChunks && pos + 8 <= size; ++chunk) {
    const uint8_t* h = data + pos;
    uint64_t len = U32(h + 4);
    size_t body = pos + 8;
    size_t avail = size - body;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) return Fail(name, "format chunk too short");
      f.tag = U16(data + body);
      f.channels = U16(data + body + 2);
      f.rate = U32(data + body + 4);
      f.blockAlign = U16(data + body + 12);
      f.bits = U16(data + body + 14);
      if (f.tag == 0xFFFE) {
        if (len < 40 || avail < 40) return Fail(name, "extensible format chunk too short");
        f.tag = U16(data + body + 24);  // first two bytes of the sub-format GUID
      }
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      samples = data + body;
      dataBytes = len > avail ? avail : size_t(len);
      truncated = len > avail;
      if (haveFmt) break;  // anything after the samples is of no use to us
    }
    if (len > avail) break;
    pos = body + size_t(len) + size_t(len & 1);
  }
  if (!haveFmt) return Fail(name, "no format chunk");
  if (!samples) return Fail(name, "no data chunk");
  if (f.channels < 1 || f.channels > AudioClip::kMaxChannels)
    return Fail(name, std::to_string(f.channels) + " channels");
  if (f.rate < 1 || f.rate > 1000000) return Fail(name, "sample rate " + std::to_string(f.rate));
  bool ok = (f.tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)) ||
            (f.tag == 3 && (f.bits == 32 || f.bits == 64));
  if (!ok)
    return Fail(name,
                "unsupported encoding (format " + std::to_string(f.tag) + ", " + std::to_string(f.bits) + " bits)");
  const size_t bytesPerSample = size_t(f.bits / 8);
  const size_t frameBytes = bytesPerSample * size_t(f.channels);
  // Some writers get the block alignment wrong; the sample layout follows from bits and channels.
  size_t frames = dataBytes / frameBytes;
  if (frames > AudioClip::kMaxSamples / size_t(f.channels)) return Fail(name, "too long");
  if (truncated) {
    Log::Warning("Audio file '" + name + "': data chunk claims more than the file holds; reading " +
                 std::to_string(frames) + " samples");
  }
  std::vector<float> out(frames * size_t(f.channels));
  const uint8_t* p = samples;
  for (size_t i = 0; i < out.size(); ++i, p += bytesPerSample) out[i] = Sample(p, f);
  return AudioClip::FromSamples(name, std::move(out), f.channels, int(f.rate));
}

AudioClipPtr DecodeAudio(const std::string& name, const uint8_t* data, size_t size) {
  if (data && size >= 4 && std::memcmp(data, "OggS", 4) == 0) return DecodeOgg(name, data, size);
  return DecodeWav(name, data, size);
}

namespace {
bool ReadBounded(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  auto sz = std::filesystem::file_size(path, ec);
  if (ec) {
    Log::Error("Audio file '" + path.filename().string() + "' not loaded: cannot read it");
    return false;
  }
  if (sz > kMaxAudioFileBytes) {
    Log::Error("Audio file '" + path.filename().string() + "' not loaded: larger than " +
               std::to_string(kMaxAudioFileBytes >> 20) + " MB");
    return false;
  }
  if (!Paths::ReadFile(path, bytes)) {
    Log::Error("Audio file '" + path.filename().string() + "' not loaded: cannot read it");
    return false;
  }
  return true;
}
}  // namespace

AudioClipPtr LoadAudioFile(const std::filesystem::path& path) {
  std::string bytes;
  if (!ReadBounded(path, bytes)) return nullptr;
  return DecodeAudio(path.stem().string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

AudioClipPtr LoadWavFile(const std::filesystem::path& path) {
  std::string bytes;
  if (!ReadBounded(path, bytes)) return nullptr;
  return DecodeWav(path.stem().string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace engine
