#pragma once
// A clip: interleaved float samples (-1..1) at the clip's own rate and channel count.
// The mixer resamples at playback, so clips keep whatever rate they were made or decoded at.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip {
 public:
  // Largest clip we make, in samples over all channels (256 MB of floats): about
  // 12 minutes of 44.1 kHz stereo.
  static constexpr size_t kMaxSamples = size_t(1) << 26;
  static constexpr int kMaxChannels = 32;

  // Silent clip of lengthSamples frames. Returns null (and logs) for a bad shape.
  static AudioClipPtr Create(std::string name, int lengthSamples, int channels, int frequency);
  // Takes interleaved samples; a trailing partial frame is dropped.
  static AudioClipPtr FromSamples(std::string name, std::vector<float> interleaved, int channels, int frequency);

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  int samples() const { return static_cast<int>(frames_); }  // per channel
  size_t frames() const { return frames_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  float length() const { return frequency_ > 0 ? static_cast<float>(double(frames_) / frequency_) : 0.0f; }

  // Copies interleaved samples starting at frame offsetSamples; reads past the end wrap to
  // the start (as a looping capture clip is read). False when out is too small for nothing.
  bool GetData(float* out, size_t count, int offsetSamples) const;
  bool GetData(std::vector<float>& out, int offsetSamples) const {
    return GetData(out.data(), out.size(), offsetSamples);
  }
  // Writes interleaved samples at frame offsetSamples, wrapping at the end.
  bool SetData(const float* in, size_t count, int offsetSamples);
  bool SetData(const std::vector<float>& in, int offsetSamples) { return SetData(in.data(), in.size(), offsetSamples); }

  const float* data() const { return data_.data(); }
  float* data() { return data_.data(); }
  size_t sampleCount() const { return data_.size(); }

 private:
  AudioClip(std::string name, std::vector<float> d, int channels, int frequency);
  std::string name_;
  std::vector<float> data_;
  size_t frames_ = 0;
  int channels_ = 1;
  int frequency_ = 44100;
};

}  // namespace engine
