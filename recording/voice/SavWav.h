#pragma once
// Writes a clip as a 16-bit PCM WAV file in the data directory.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

class SavWav {
 public:
  static constexpr size_t kHeaderSize = 44;

  // Appends ".wav" unless the name ends with it (any case). The name is relative to the data
  // directory and may hold sub-folders, which are created; absolute names and ".." are refused.
  // The file is replaced atomically: a failed save leaves the previous file as it was.
  static bool Save(const std::string& filename, const engine::AudioClip& clip);
  static bool Save(const std::string& filename, const engine::AudioClipPtr& clip);

  // The whole file: the 44-byte header, then each sample as signed 16-bit little-endian.
  static std::vector<uint8_t> Encode(const engine::AudioClip& clip);
  // sample × 32767 truncated towards zero; out-of-range samples are held at ±1 first.
  static int16_t ConvertSample(float sample);
};
