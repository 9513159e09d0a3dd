#pragma once
// Decoders for sound files. Input is untrusted: a damaged file gives one log line and a
// null clip, never a crash. A WAV whose chunk sizes claim more than the file holds is read
// up to what is there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Largest sound file we read into memory.
constexpr size_t kMaxAudioFileBytes = size_t(256) << 20;
// Sample rates a WAV may have: from telephone speech to the fastest studio rate. Anything
// slower would be stretched by resampling to the voice rate into an enormous buffer.
constexpr uint32_t kMinWavRate = 8000;
constexpr uint32_t kMaxWavRate = 384000;

// RIFF/WAVE: PCM 8 (unsigned), 16, 24, 32-bit, IEEE float 32/64, also in WAVE_FORMAT_EXTENSIBLE.
// Rate, channels and length are checked before any sample buffer is sized.
AudioClipPtr DecodeWav(const std::string& name, const uint8_t* data, size_t size);
// Ogg Vorbis through stb_vorbis, for our own built-in sounds and music only: that decoder
// is not hardened against crafted streams, so downloaded audio goes through DecodeWav.
AudioClipPtr DecodeOgg(const std::string& name, const uint8_t* data, size_t size);
// Picks the decoder by content ("RIFF" / "OggS"); for built-in assets.
AudioClipPtr DecodeAudio(const std::string& name, const uint8_t* data, size_t size);

// Reads a file and decodes it; the clip is named after the file's stem. LoadAudioFile is for
// built-in assets; files from elsewhere (voice tracks, the microphone stand-in) use
// LoadWavFile, which opens only regular files and reads no more than the header and samples.
// With `error` the reason is handed back instead of logged, for callers that say it in
// their own line.
AudioClipPtr LoadAudioFile(const std::filesystem::path& path);
AudioClipPtr LoadWavFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace engine
