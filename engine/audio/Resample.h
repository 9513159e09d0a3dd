#pragma once
// Whole-buffer helpers: linear rate conversion and folding channels to mono.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Interleaved in, interleaved out (same channel count). Output length is
// round(frames * toRate / fromRate), at most maxOutFrames: only the output that is wanted is
// made, so a slow source does not grow into an enormous buffer.
std::vector<float> ResampleLinear(const float* in, size_t frames, int channels, int fromRate, int toRate,
                                  size_t maxOutFrames = SIZE_MAX);
// Input frames that the first outFrames output frames read (both neighbours of the last one).
size_t ResampleInputFrames(size_t outFrames, int fromRate, int toRate);
// Average of the channels of each frame.
std::vector<float> DownmixToMono(const float* in, size_t frames, int channels);

}  // namespace engine
