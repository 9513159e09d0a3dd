/*
 * Turns a clip's float samples into the bytes of a 16-bit WAV file and writes them below the data
 * directory. Save settles the name and checks the length, Encode lays out header and samples in
 * memory, and the finished buffer is written in one go. A refused or failed save logs its reason
 * and returns false.
 */
#include "recording/voice/SavWav.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

namespace {

// Shifts put the low byte first whatever the host's byte order: 22050 is 0x5622 and is stored as
// 22 56. The buffer must already reach past at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v & 0xff);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void PutTag(std::vector<uint8_t>& b, size_t at, const char* tag) { std::copy(tag, tag + 4, b.begin() + long(at)); }

bool EndsWithWav(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  // tolower takes an unsigned char here because a negative char value, as in a non-ASCII name,
  // would be undefined behaviour.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return tail == ".wav";
}

}  // namespace

int16_t SavWav::ConvertSample(float sample) {
  // A value outside -1..1 would wrap around in 16 bits and click; NaN is silence.
  if (!(sample == sample)) return 0;
  sample = std::clamp(sample, -1.0f, 1.0f);
  // 0.5 gives 16383.5 and so 16383; -1 gives -32767, so -32768 is never produced.
  return static_cast<int16_t>(sample * 32767.0f);  // the cast truncates towards zero
}

std::vector<uint8_t> SavWav::Encode(const engine::AudioClip& clip) {
  const size_t count = clip.sampleCount();
  const uint32_t channels = uint32_t(clip.channels());
  const uint32_t rate = uint32_t(clip.frequency());
  std::vector<uint8_t> b(kHeaderSize + count * 2);
  PutTag(b, 0, "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 100 samples make 244 bytes, and
  // 236 is stored.
  Put32(b, 4, uint32_t(b.size() - 8));
  PutTag(b, 8, "WAVE");
  PutTag(b, 12, "fmt ");
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, uint16_t(channels));
  Put32(b, 24, rate);
  // Bytes per second, at two bytes a sample: mono at 22050 Hz gives 44100.
  Put32(b, 28, rate * channels * 2);
  Put16(b, 32, uint16_t(channels * 2));
  Put16(b, 34, 16);
  PutTag(b, 36, "data");
  Put32(b, 40, uint32_t(count * 2));
  const float* s = clip.data();
  // The cast to unsigned keeps the bit pattern, so -1 is stored as FF FF.
  for (size_t i = 0; i < count; ++i) Put16(b, kHeaderSize + 2 * i, uint16_t(ConvertSample(s[i])));
  return b;
}

bool SavWav::Save(const std::string& filename, const engine::AudioClipPtr& clip) {
  if (!clip) {
    Debug::Log("SavWav: no clip to save as " + filename);
    return false;
  }
  return Save(filename, *clip);
}

bool SavWav::Save(const std::string& filename, const engine::AudioClip& clip) {
  std::string name = EndsWithWav(filename) ? filename : filename + ".wav";
  std::filesystem::path rel(name);
  // has_root_name catches a Windows name such as "C:take.wav", which counts as relative yet would
  // replace the data directory when joined to it.
  bool confined = !rel.empty() && rel.is_relative() && !rel.has_root_name();
  // Whole path parts are compared, so "a..b.wav" passes while "../a.wav" does not.
  for (const auto& part : rel) confined = confined && part != "..";
  if (!confined) {
    Debug::Log("SavWav: refusing to write outside the data directory: " + name);
    return false;
  }
  // 32-bit sizes in the header: refuse what cannot be described.
  if (clip.sampleCount() > (0xFFFFFFFFull - kHeaderSize) / 2) {
    // Reached from 2147483626 samples up, since (4294967295 - 44) / 2 rounds down to 2147483625.
    Debug::Log("SavWav: clip too long for a WAV file: " + name);
    return false;
  }
  const std::filesystem::path path = engine::Paths::DataDir() / rel;
  std::error_code ec;
  // Passing ec keeps a failure here from throwing; the write below decides the result.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::vector<uint8_t> bytes = Encode(clip);
  if (!engine::Paths::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    Debug::Log("SavWav: could not write " + name);
    return false;
  }
  return true;
}
