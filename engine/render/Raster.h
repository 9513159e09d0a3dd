#pragma once
// The software rasteriser under the "software" back-end. Pixels are RGBA8 premultiplied
// (bytes r, g, b, a in memory). Coverage: a pixel is drawn when its centre lies inside the
// polygon, left/top edges inclusive, right/bottom exclusive.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::raster {

struct Canvas {
  uint32_t* px = nullptr;
  int width = 0, height = 0, stride = 0;  // stride in pixels
};

struct Sampler {
  const uint32_t* px = nullptr;
  int width = 0, height = 0;
  bool bilinear = true;
  bool opaque = false;
  RectI content;  // pixels with alpha > 0; empty = nothing to draw
  // Convex region (texel coordinates) outside which no sample touches a non-clear texel,
  // as half-planes a*u + b*v <= c; the rasteriser draws only inside it.
  const float* hull = nullptr;
  int hullPlanes = 0;
};

// The content hull of an RGBA8 picture: kHullPlanes half-planes (a, b, c) in texel units.
constexpr int kHullPlanes = Texture::kHullPlanes;
void ComputeHull(const uint32_t* px, int w, int h, float* planes /* 3 * kHullPlanes */);

// Premultiplied colour, channels 0..256 (256 = 1.0).
struct Tint {
  uint16_t r = 256, g = 256, b = 256, a = 256;
  bool identity() const { return r == 256 && g == 256 && b == 256 && a == 256; }
};
// From premultiplied float channels; quantised to 8 bits first like a GPU vertex colour.
Tint MakeTint(float r, float g, float b, float a);

// Over: premultiplied over. Add: saturating sum. Mask: what is drawn already is multiplied by
// the source's alpha (soft masks: draw content into a target, then the mask with Mask).
enum class Blend { Over, Add, Mask };

struct RVertex {
  float x, y;        // pixels
  float u, v;        // texels (0..width, 0..height)
  float r, g, b, a;  // premultiplied, 0..1
};

void Fill(Canvas& c, RectI r, uint32_t premultipliedRgba);
// Parallelogram given by the target positions of the source rect's top-left, top-right
// and bottom-left corners.
void DrawParallelogram(Canvas& c, RectI clip, const Sampler* s, RectI source, Vec2 tl, Vec2 tr, Vec2 bl, Tint tint,
                       Blend blend);
// Solid colour or textured, colours interpolated across the triangle.
void DrawTriangle(Canvas& c, RectI clip, const Sampler* s, const RVertex v[3], Blend blend);

// Which span kernel runs ("avx2" or "scalar"); tests force each in turn.
const char* KernelName();
void ForceScalar(bool scalar);

// One bilinear-sampled, tinted, blended span (exposed for tests comparing kernels).
struct Span {
  const uint32_t* tex;
  int tw, th;
  int32_t u, v, du, dv;  // 16.16 texel coordinates of the first sample point
  Tint tint;
  Blend blend;
  bool opaque;  // every sample is opaque: no read of the destination
};
void SpanScalar(uint32_t* dst, int n, const Span& s);
void SpanBest(uint32_t* dst, int n, const Span& s);

}  // namespace engine::raster
