#pragma once
// Whole-buffer helpers: linear rate conversion and folding channels to mono.
#include <cstddef>
#include <vector>

namespace engine {

// Interleaved in, interleaved out (same channel count). Output length is
// round(frames * toRate / fromRate).
std::vector<float> ResampleLinear(const float* in, size_t frames, int channels, int fromRate, int toRate);
// Average of the channels of each frame.
std::vector<float> DownmixToMono(const float* in, size_t frames, int channels);

}  // namespace engine
