/*
 * Builds clips of interleaved float samples and copies samples in and out with wrap-around. Both
 * factories pass the shape check before the private constructor runs, so a bad shape gives a
 * logged null instead of a clip. GetData and SetData take offsets in frames but counts in single
 * samples.
 */
#include "engine/audio/AudioClip.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
bool ShapeOk(const std::string& name, size_t frames, int channels, int frequency) {
  // Dividing the limit avoids overflow in frames times channels; the earlier channel test keeps
  // the divisor above zero. Stereo allows 33554432 frames.
  if (channels < 1 || channels > AudioClip::kMaxChannels || frequency < 1 || frequency > 1000000 ||
      frames > AudioClip::kMaxSamples / size_t(channels)) {
    Log::Error("Audio clip '" + name + "': unusable shape (" + std::to_string(frames) + " samples, " +
               std::to_string(channels) + " channels, " + std::to_string(frequency) + " Hz)");
    return false;
  }
  return true;
}
}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> d, int channels, int frequency)
    : name_(std::move(name)), data_(std::move(d)), channels_(channels), frequency_(frequency) {
  // Seven floats in stereo make 3 frames and the seventh is cut, so wrapping at the end of the
  // data lands on channel 0.
  frames_ = data_.size() / size_t(channels_);
  data_.resize(frames_ * size_t(channels_));
}

AudioClipPtr AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  if (lengthSamples < 0 || !ShapeOk(name, size_t(lengthSamples), channels, frequency)) return nullptr;
  std::vector<float> d(size_t(lengthSamples) * size_t(channels), 0.0f);
  return AudioClipPtr(new AudioClip(std::move(name), std::move(d), channels, frequency));
}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels, int frequency) {
  // Channels are tested first because the frame count divides by them.
  if (channels < 1 || !ShapeOk(name, interleaved.size() / size_t(channels), channels, frequency)) return nullptr;
  return AudioClipPtr(new AudioClip(std::move(name), std::move(interleaved), channels, frequency));
}

bool AudioClip::GetData(float* out, size_t count, int offsetSamples) const {
  if (!out || offsetSamples < 0) return false;
  if (data_.empty()) {
    for (size_t i = 0; i < count; ++i) out[i] = 0.0f;
    return count == 0;
  }
  size_t n = data_.size();
  size_t pos = (size_t(offsetSamples) % frames_) * size_t(channels_);
  for (size_t i = 0; i < count; ++i) {
    out[i] = data_[pos];
    if (++pos == n) pos = 0;
  }
  return true;
}

bool AudioClip::SetData(const float* in, size_t count, int offsetSamples) {
  if (!in || offsetSamples < 0 || data_.empty()) return false;
  size_t n = data_.size();
  // With 4 stereo frames, offset 5 becomes frame 1, index 2; after six samples writing continues
  // at index 0.
  size_t pos = (size_t(offsetSamples) % frames_) * size_t(channels_);
  for (size_t i = 0; i < count; ++i) {
    data_[pos] = in[i];
    if (++pos == n) pos = 0;
  }
  return true;
}

}  // namespace engine
