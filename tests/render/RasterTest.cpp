// The rasteriser: kernels agree bit for bit, coverage follows the pixel-centre rule,
// sampling and blending give the expected values.
#include <gtest/gtest.h>

#include <random>

#include "engine/render/Raster.h"

using namespace engine;
using namespace engine::raster;

namespace {

// Rows lie one after another without gaps. The canvas points into px, so the Buf must outlive it
// and px must not be resized while it is in use.
struct Buf {
  int w, h;
  std::vector<uint32_t> px;
  Buf(int w_, int h_, uint32_t fill = 0xFF000000u) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
  Canvas canvas() { return {px.data(), w, h, w}; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Red sits in the lowest byte and alpha in the highest: rgba(10, 20, 30, 255) is 0xFF1E140A.
uint32_t rgba(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
         (static_cast<uint32_t>(a) << 24);
}
// Channel 0 is red and 3 is alpha, the order in which rgba packs them.
int ch(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

std::vector<uint32_t> randomPremultiplied(int n, std::mt19937& rng, bool opaque) {
  std::vector<uint32_t> t(n);
  for (auto& p : t) {
    int a = opaque ? 255 : static_cast<int>(rng() % 256);
    // Colours are drawn from 0 to alpha, since a premultiplied channel can't exceed its alpha;
    // with alpha 0 the whole texel is 0.
    p = rgba(rng() % (a + 1), rng() % (a + 1), rng() % (a + 1), a);
  }
  return t;
}

// The sampler keeps a pointer to the texels, so the vector must outlive it. Content spans the
// whole texture, which means nothing is trimmed until a test narrows it.
Sampler samplerOf(const std::vector<uint32_t>& t, int w, int h, bool opaque) {
  Sampler s;
  s.px = t.data();
  s.width = w;
  s.height = h;
  s.opaque = opaque;
  s.content = {0, 0, w, h};
  return s;
}

}  // namespace

TEST(Raster, VectorKernelMatchesScalarBitForBit) {
  std::mt19937 rng(7);
  for (int round = 0; round < 1200; ++round) {
    int tw = 1 + rng() % 40, th = 1 + rng() % 40;
    bool opaque = round % 5 == 0;
    auto tex = randomPremultiplied(tw * th, rng, opaque);
    Span s{};
    s.tex = tex.data();
    s.tw = tw;
    s.th = th;
    // Coordinates start outside the texture sometimes, to check the edge clamp.
    s.u = static_cast<int32_t>(rng() % (tw * 3 * 65536)) - tw * 65536;
    // Coordinates are 16.16 fixed point, so 65536 is one texel. With a height of 10, v starts
    // anywhere from -10 to just under 20 texels.
    s.v = static_cast<int32_t>(rng() % (th * 3 * 65536)) - th * 65536;
    // Steps run from -1.5 to just under 1.5 texels per pixel, which covers mirrored, enlarged and
    // reduced drawing.
    s.du = static_cast<int32_t>(rng() % (3 * 65536)) - 65536 - 32768;
    s.dv = static_cast<int32_t>(rng() % (3 * 65536)) - 65536 - 32768;
    // Every third span is a plain translation (its own kernel), every third stays inside
    // the texture (the kernel without clamps).
    if (round % 3 == 1) {
      s.du = 0x10000;
      s.dv = 0;
    } else if (round % 3 == 2) {
      s.u = static_cast<int32_t>(rng() % (tw * 65536));
      s.v = static_cast<int32_t>(rng() % (th * 65536));
      // Steps of at most 2048 are 1/32 of a texel, so even 53 pixels move the sample by less than
      // two texels.
      s.du = static_cast<int32_t>(rng() % 4096) - 2048;
      s.dv = static_cast<int32_t>(rng() % 4096) - 2048;
      if (round % 6 == 5) s.dv = 0;          // scaled but not rotated
      // These rounds also have dv at 0, as 11 modulo 12 implies 5 modulo 6. Clearing the low 16
      // bits removes the fraction, for example 0x25000 becomes 0x20000, and the whole span stays
      // on that row.
      if (round % 12 == 11) s.v &= ~0xFFFF;  // ... exactly on a texel row
    }
    s.tint = round % 3 == 0 ? Tint{}
                            : MakeTint((rng() % 256) / 255.0f, (rng() % 256) / 255.0f, (rng() % 256) / 255.0f, 1.0f);
    if (round % 7 == 1) s.tint = MakeTint(0.3f, 0.2f, 0.1f, 0.4f);
    // In each eight rounds two add, one masks and five draw over. These cycles differ in length
    // from those for coordinates and tints, so the combinations vary.
    s.blend = round % 4 == 3 ? Blend::Add : (round % 8 == 2 ? Blend::Mask : Blend::Over);
    // A span counts as opaque only if both the texels and the tint are; 256 is the tint's full
    // alpha.
    s.opaque = opaque && s.tint.a == 256;
    // Lengths from 1 to 53 include ones that are no multiple of eight, the number of pixels in a
    // 256-bit register, so leftover pixels at the end of a span are compared too.
    int n = 1 + rng() % 53;
    std::vector<uint32_t> a(n), b;
    for (auto& p : a) p = rgba(rng() % 256, rng() % 256, rng() % 256, 255);
    // Both kernels must start from the same destination, because blending reads it.
    b = a;
    SpanScalar(a.data(), n, s);
    SpanBest(b.data(), n, s);
    ASSERT_EQ(a, b) << "round " << round << " kernel " << KernelName();
  }
}

TEST(Raster, CoverageFollowsPixelCentres) {
  struct Case {
    float x0, y0, x1, y1;
    int ex0, ey0, ex1, ey1;  // expected covered pixels [ex0, ex1) x [ey0, ey1)
  };
  // A pixel's centre lies at +0.5. In the third case the left edge 10.6 leaves out column 10
  // (centre 10.5) and the right edge 20.4 leaves out column 20 (20.5). The top edge 10.4 takes in
  // row 10, and the bottom edge 30.6 takes in row 30, so the rows end at 31.
  const Case cases[] = {
      {10, 10, 20, 30, 10, 10, 20, 30},              // integer edges
      {10.5f, 10.5f, 20.5f, 30.5f, 10, 10, 20, 30},  // edges through centres: left/top in, right/bottom out
      {10.6f, 10.4f, 20.4f, 30.6f, 11, 10, 20, 31},
      {-5, -5, 3, 2, 0, 0, 3, 2},  // clipped by the canvas
  };
  for (const Case& c : cases) {
    // The canvas starts at 0 and the shape is opaque white, so any non-zero pixel was covered.
    Buf b(40, 40, 0);
    Canvas cv = b.canvas();
    DrawParallelogram(cv, {0, 0, 40, 40}, nullptr, {}, {c.x0, c.y0}, {c.x1, c.y0}, {c.x0, c.y1}, MakeTint(1, 1, 1, 1),
                      Blend::Over);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        bool in = x >= c.ex0 && x < c.ex1 && y >= c.ey0 && y < c.ey1;
        ASSERT_EQ(b.at(x, y) != 0, in) << x << "," << y << " case " << c.x0 << "," << c.y0;
      }
    }
  }
}

TEST(Raster, RotatedQuadAndTriangleAreasAndClip) {
  Buf b(100, 100, 0);
  Canvas cv = b.canvas();
  // A 40 x 20 rectangle turned by 30 degrees about (50, 50): area 800 pixels.
  float c = std::cos(30 * kDeg2Rad), s = std::sin(30 * kDeg2Rad);
  auto rot = [&](float x, float y) { return Vec2{50 + x * c - y * s, 50 + x * s + y * c}; };
  DrawParallelogram(cv, {0, 0, 100, 100}, nullptr, {}, rot(-20, -10), rot(20, -10), rot(-20, 10), MakeTint(1, 1, 1, 1),
                    Blend::Over);
  int count = 0;
  for (auto p : b.px) count += p != 0;
  // Whole pixels can only approximate the slanted edges, hence the two percent allowance.
  EXPECT_NEAR(count, 800, 16);
  // Two triangles sharing an edge cover each pixel once: additive 50% grey never saturates.
  Buf t(50, 50, 0);
  Canvas tc = t.canvas();
  RVertex v1[3] = {
      {5, 5, 0, 0, .5f, .5f, .5f, .5f}, {45, 7, 0, 0, .5f, .5f, .5f, .5f}, {8, 44, 0, 0, .5f, .5f, .5f, .5f}};
  // The second triangle reuses two corners of the first, so the shared edge has exactly the same
  // coordinates in both.
  RVertex v2[3] = {v1[1], {43, 46, 0, 0, .5f, .5f, .5f, .5f}, v1[2]};
  DrawTriangle(tc, {0, 0, 50, 50}, nullptr, v1, Blend::Add);
  DrawTriangle(tc, {0, 0, 50, 50}, nullptr, v2, Blend::Add);
  // Grey of .5 is stored as 128. A pixel hit by both triangles would read 255 and a gap would read
  // 0, which this check accepts.
  for (auto p : t.px) ASSERT_TRUE(p == 0 || ch(p, 0) == 128) << std::hex << p;
  // A clip rectangle bounds every pixel written.
  Buf k(50, 50, 0);
  Canvas kc = k.canvas();
  DrawTriangle(kc, {10, 12, 5, 6}, nullptr, v1, Blend::Over);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      if (k.at(x, y)) {
        // The clip is x, y, width and height: columns 10 to 14 and rows 12 to 17.
        ASSERT_TRUE(x >= 10 && x < 15 && y >= 12 && y < 18);
      }
    }
  }
}

TEST(Raster, OneToOneDrawCopiesTexelsAndTrimmingChangesNothing) {
  std::mt19937 rng(3);
  const int tw = 32, th = 24;
  auto tex = randomPremultiplied(tw * th, rng, false);
  // A clear border so content bounds are smaller than the texture.
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      if (x < 5 || y < 3 || x > 25 || y > 20) tex[y * tw + x] = 0;
  Sampler s = samplerOf(tex, tw, th, false);
  Buf b(64, 64, 0);
  Canvas cv = b.canvas();
  // Target size equals texture size and the corners are whole numbers, so each pixel centre meets
  // a texel centre. Over a zero canvas, a premultiplied texel comes out unchanged.
  DrawParallelogram(cv, {0, 0, 64, 64}, &s, {0, 0, tw, th}, {7, 9}, {7 + tw, 9}, {7, 9 + th}, Tint{}, Blend::Over);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) ASSERT_EQ(b.at(7 + x, 9 + y), tex[y * tw + x]) << x << "," << y;

  // Scaled and rotated: the trimmed draw equals the draw over the whole texture.
  Sampler trimmed = s;
  // Columns 5 to 25 and rows 3 to 20 were kept, which gives 25 - 5 + 1 = 21 by 20 - 3 + 1 = 18.
  trimmed.content = {5, 3, 21, 18};
  // A coloured opaque background would reveal a pixel that only one of the two draws changes.
  Buf full(64, 64, rgba(10, 20, 30, 255)), cut = full;
  Canvas fc = full.canvas(), cc = cut.canvas();
  Vec2 tl{12.3f, 4.1f}, tr{50.2f, 20.7f}, bl{3.3f, 40.9f};
  DrawParallelogram(fc, {0, 0, 64, 64}, &s, {0, 0, tw, th}, tl, tr, bl, MakeTint(1, .5f, .5f, .8f), Blend::Over);
  DrawParallelogram(cc, {0, 0, 64, 64}, &trimmed, {0, 0, tw, th}, tl, tr, bl, MakeTint(1, .5f, .5f, .8f), Blend::Over);
  EXPECT_EQ(full.px, cut.px);
}

TEST(Raster, BlendingValues) {
  struct Case {
    uint32_t dst;
    Tint tint;
    Blend blend;
    int expect[4];
  };
  // Tints are premultiplied, so four times .5 is white at half strength. Over yields source plus
  // destination times (1 - alpha); Add clamps: 200 + 128 stops at 255, 100 + 128 is 228 and 0 +
  // 128 is 128.
  const Case cases[] = {
      {rgba(0, 0, 0, 255), MakeTint(.5f, .5f, .5f, .5f), Blend::Over, {128, 128, 128, 255}},  // 50% white over black
      {rgba(200, 100, 0, 255), MakeTint(0, 0, 0, 0), Blend::Over, {200, 100, 0, 255}},        // clear leaves dst
      {rgba(200, 100, 0, 255), MakeTint(1, 0, 0, 1), Blend::Over, {255, 0, 0, 255}},          // opaque replaces
      {rgba(200, 100, 0, 255), MakeTint(.5f, .5f, .5f, .5f), Blend::Add, {255, 228, 128, 255}},
  };
  for (const Case& c : cases) {
    Buf b(4, 4, c.dst);
    Canvas cv = b.canvas();
    DrawParallelogram(cv, {0, 0, 4, 4}, nullptr, {}, {0, 0}, {4, 0}, {0, 4}, c.tint, c.blend);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(ch(b.at(1, 1), k), c.expect[k], 1) << k;
  }
}

TEST(Raster, TrianglesWithColourGradientsSameInEveryKernel) {
  std::mt19937 rng(11);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto tex = randomPremultiplied(16 * 16, rng, false);
  Sampler s = samplerOf(tex, 16, 16, false);
  for (int round = 0; round < 60; ++round) {
    RVertex v[3];
    for (auto& x : v) {
      float a = uni(0, 1);
      // Corners may lie up to 10 pixels outside the 80 x 60 canvas, which exercises clipping.
      // Colours stay at or below alpha, as premultiplied values must.
      x = {uni(-10, 90), uni(-10, 70), uni(0, 16), uni(0, 16), uni(0, a), uni(0, a), uni(0, a), a};
    }
    const Sampler* samp = round % 3 == 0 ? &s : nullptr;
    Blend blend = round % 4 == 1 ? Blend::Add : (round % 4 == 2 ? Blend::Mask : Blend::Over);
    Buf a(80, 60, rgba(20, 40, 60, 255)), b = a;
    Canvas ca = a.canvas(), cb = b.canvas();
    ForceScalar(true);
    DrawTriangle(ca, {0, 0, 80, 60}, samp, v, blend);
    // The switch is global. It goes back before the comparison, so a failing ASSERT can't leave
    // later tests on the scalar kernels.
    ForceScalar(false);
    DrawTriangle(cb, {0, 0, 80, 60}, samp, v, blend);
    ASSERT_EQ(a.px, b.px) << "round " << round;
  }
}

TEST(Image, ResizeAveragesBoxesAndKeepsFlatColours) {
  std::mt19937 rng(5);
  Image src;
  src.width = 64;
  src.height = 36;
  for (int i = 0; i < 64 * 36 * 4; ++i) src.rgba.push_back(static_cast<uint8_t>(rng() % 256));
  // Halving averages 2 x 2 blocks.
  Image half = ResizeImage(src, 32, 18);
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = src.at(2 * x, 2 * y)[c] + src.at(2 * x + 1, 2 * y)[c] + src.at(2 * x, 2 * y + 1)[c] +
                  src.at(2 * x + 1, 2 * y + 1)[c];
        // One step of tolerance allows for rounding a mean such as 100.25 to a whole byte.
        ASSERT_NEAR(half.at(x, y)[c], sum / 4.0, 1.0) << x << "," << y;
      }
    }
  }
  // Any size: a flat picture stays flat, and the size is what was asked for.
  Image flat;
  flat.width = 50;
  flat.height = 30;
  for (int i = 0; i < 50 * 30; ++i) flat.rgba.insert(flat.rgba.end(), {200, 100, 50, 255});
  // The sizes cover shrinking by an uneven factor, no change, enlarging and reduction to a single
  // pixel.
  for (auto [w, h] : {std::pair{37, 21}, std::pair{50, 30}, std::pair{121, 77}, std::pair{1, 1}}) {
    Image r = ResizeImage(flat, w, h);
    ASSERT_EQ(r.width, w);
    ASSERT_EQ(r.height, h);
    for (size_t i = 0; i < r.rgba.size(); i += 4) {
      ASSERT_EQ(r.rgba[i], 200);
      ASSERT_EQ(r.rgba[i + 2], 50);
      ASSERT_EQ(r.rgba[i + 3], 255);
    }
  }
  // A zero side gives an empty image.
  EXPECT_TRUE(ResizeImage(flat, 0, 10).empty());
}
