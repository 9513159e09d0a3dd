/*
 * Converts whole buffers in one pass with no state kept between calls. ResampleInputFrames tells a
 * caller how much input to fold with DownmixToMono before ResampleLinear makes a limited number of
 * output frames.
 */
#include "engine/audio/Resample.h"

#include <algorithm>
#include <cmath>

namespace engine {

size_t ResampleInputFrames(size_t outFrames, int fromRate, int toRate) {
  if (outFrames == 0 || fromRate < 1 || toRate < 1) return 0;
  // For 44100 frames from 22050 to 44100 Hz the last one reads at 22049.5, so the result is 22049
  // + 3 = 22052. It may exceed the source's length; the caller has to cap it.
  const double last = std::floor(double(outFrames - 1) * fromRate / toRate);
  return last >= double(SIZE_MAX - 3) ? SIZE_MAX : static_cast<size_t>(last) + 3;  // one spare for rounding
}

std::vector<float> ResampleLinear(const float* in, size_t frames, int channels, int fromRate, int toRate,
                                  size_t maxOutFrames) {
  const size_t ch = size_t(channels);
  if (frames == 0 || channels < 1 || fromRate < 1 || toRate < 1 || maxOutFrames == 0) return {};
  if (fromRate == toRate) return std::vector<float>(in, in + std::min(frames, maxOutFrames) * ch);
  const double exact = double(frames) * toRate / fromRate;
  // Compared as doubles before converting, so a huge length never reaches llround. A very short
  // input can round to no frames at all.
  const size_t outFrames = exact >= double(maxOutFrames) ? maxOutFrames : static_cast<size_t>(std::llround(exact));
  std::vector<float> out(outFrames * ch);
  const double step = double(fromRate) / toRate;
  for (size_t i = 0; i < outFrames; ++i) {
    const double pos = double(i) * step;
    size_t a = static_cast<size_t>(pos);
    if (a >= frames) a = frames - 1;
    // Past the last frame both neighbours are the same, so it is held whatever f is.
    const size_t b = a + 1 < frames ? a + 1 : a;
    const float f = static_cast<float>(pos - double(a));
    for (size_t c = 0; c < ch; ++c) {
      const float x = in[a * ch + c], y = in[b * ch + c];
      out[i * ch + c] = x + (y - x) * f;
    }
  }
  return out;
}

std::vector<float> DownmixToMono(const float* in, size_t frames, int channels) {
  const size_t ch = size_t(channels);
  if (channels < 1) return {};
  std::vector<float> out(frames);
  if (ch == 1) {
    for (size_t i = 0; i < frames; ++i) out[i] = in[i];
    return out;
  }
  // Averaging rather than summing keeps full-scale input in range: 1.0 and 0.5 give 0.75.
  const float k = 1.0f / float(ch);
  for (size_t i = 0; i < frames; ++i) {
    float s = 0;
    for (size_t c = 0; c < ch; ++c) s += in[i * ch + c];
    out[i] = s * k;
  }
  return out;
}

}  // namespace engine
