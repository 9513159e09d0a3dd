#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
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

// Where the samples are and how they are laid out; found by walking the chunks without
// touching the samples, so every bound is checked before a sample buffer is sized.
struct Layout {
  Format f;
  uint64_t dataOffset = 0;
  size_t dataBytes = 0;
  bool truncated = false;
  size_t frames = 0;
};

// Reads up to n bytes at offset into dst; returns how many were read.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* dst, size_t n)>;

bool Walk(uint64_t size, const ReadAt& read, Layout& out, std::string& why) {
  uint8_t head[12];
  if (size < 12 || read(0, head, 12) != 12) {
    why = "too short for a WAV header";
    return false;
  }
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    why = "not a RIFF/WAVE file";
    return false;
  }
  // The RIFF size is not trusted: the chunks are walked up to the end of what we have.
  Format& f = out.f;
  bool haveFmt = false, haveData = false;
  uint64_t pos = 12;
  for (int chunk = 0; chunk < kMaxChunks && pos + 8 <= size; ++chunk) {
    uint8_t h[8];
    if (read(pos, h, 8) != 8) break;
    const uint64_t len = U32(h + 4);
    const uint64_t body = pos + 8;
    const uint64_t avail = size - body;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      uint8_t fmt[40];
      if (len < 16 || avail < 16 || read(body, fmt, 16) != 16) {
        why = "format chunk too short";
        return false;
      }
      f.tag = U16(fmt);
      f.channels = U16(fmt + 2);
      f.rate = U32(fmt + 4);
      f.blockAlign = U16(fmt + 12);
      f.bits = U16(fmt + 14);
      if (f.tag == 0xFFFE) {
        if (len < 40 || avail < 40 || read(body, fmt, 40) != 40) {
          why = "extensible format chunk too short";
          return false;
        }
        f.tag = U16(fmt + 24);  // first two bytes of the sub-format GUID
      }
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      haveData = true;
      out.dataOffset = body;
      out.dataBytes = static_cast<size_t>(len > avail ? avail : len);
      out.truncated = len > avail;
      if (haveFmt) break;  // anything after the samples is of no use to us
    }
    if (len > avail) break;
    pos = body + len + (len & 1);
  }
  if (!haveFmt) {
    why = "no format chunk";
    return false;
  }
  if (!haveData) {
    why = "no data chunk";
    return false;
  }
  if (f.channels < 1 || f.channels > AudioClip::kMaxChannels) {
    why = std::to_string(f.channels) + " channels";
    return false;
  }
  // A rate far below speech would be stretched by resampling into an enormous buffer.
  if (f.rate < kMinWavRate || f.rate > kMaxWavRate) {
    why = "sample rate " + std::to_string(f.rate) + " Hz, outside " + std::to_string(kMinWavRate) + " to " +
          std::to_string(kMaxWavRate) + " Hz";
    return false;
  }
  const bool ok = (f.tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)) ||
                  (f.tag == 3 && (f.bits == 32 || f.bits == 64));
  if (!ok) {
    why = "unsupported encoding (format " + std::to_string(f.tag) + ", " + std::to_string(f.bits) + " bits)";
    return false;
  }
  // Some writers get the block alignment wrong; the sample layout follows from bits and channels.
  const size_t frameBytes = size_t(f.bits / 8) * size_t(f.channels);
  out.frames = out.dataBytes / frameBytes;
  if (out.frames > AudioClip::kMaxSamples / size_t(f.channels)) {
    why = "too long";
    return false;
  }
  out.dataBytes = out.frames * frameBytes;
  return true;
}

AudioClipPtr Convert(const std::string& name, const Layout& l, const uint8_t* samples) {
  if (l.truncated) {
    Log::Warning("Audio file '" + name + "': data chunk claims more than the file holds; reading " +
                 std::to_string(l.frames) + " samples");
  }
  const size_t bytesPerSample = size_t(l.f.bits / 8);
  std::vector<float> out(l.frames * size_t(l.f.channels));
  const uint8_t* p = samples;
  for (size_t i = 0; i < out.size(); ++i, p += bytesPerSample) out[i] = Sample(p, l.f);
  return AudioClip::FromSamples(name, std::move(out), l.f.channels, int(l.f.rate));
}

}  // namespace

AudioClipPtr DecodeWav(const std::string& name, const uint8_t* data, size_t size) {
  if (!data) size = 0;
  Layout l;
  std::string why;
  ReadAt read = [&](uint64_t off, uint8_t* dst, size_t n) -> size_t {
    if (off >= size) return 0;
    n = std::min<uint64_t>(n, size - off);
    std::memcpy(dst, data + off, n);
    return n;
  };
  if (!Walk(size, read, l, why)) return Fail(name, why);
  return Convert(name, l, data + l.dataOffset);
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

namespace {
// The file is opened without blocking and must be a regular file: a FIFO or a device in
// the data directory would otherwise hang the read.
AudioClipPtr ReadWav(const std::filesystem::path& path, std::string& why) {
  const std::string name = path.stem().string();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot read it";
    return nullptr;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return nullptr;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > kMaxAudioFileBytes) {
    why = "larger than " + std::to_string(kMaxAudioFileBytes >> 20) + " MB";
    return nullptr;
  }
  ReadAt read = [fd](uint64_t off, uint8_t* dst, size_t n) -> size_t {
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd, dst + got, n - got, static_cast<off_t>(off + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    return got;
  };
  Layout l;
  if (!Walk(size, read, l, why)) return nullptr;
  std::vector<uint8_t> samples(l.dataBytes);
  if (read(l.dataOffset, samples.data(), samples.size()) != samples.size()) {
    why = "cannot read it";
    return nullptr;
  }
  return Convert(name, l, samples.data());
}
}  // namespace

AudioClipPtr LoadWavFile(const std::filesystem::path& path, std::string* error) {
  std::string why;
  AudioClipPtr clip = ReadWav(path, why);
  if (clip) return clip;
  if (error)
    *error = why;
  else
    Fail(path.filename().string(), why);
  return nullptr;
}

}  // namespace engine
