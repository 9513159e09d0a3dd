#include "engine/render/Raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SS_HAVE_X86 1
#endif

namespace engine::raster {

namespace {

constexpr uint32_t kMask = 0x00FF00FFu;
std::atomic<bool> g_forceScalar{false};

inline uint16_t q8to256(uint8_t c) { return static_cast<uint16_t>(c + (c >> 7)); }
inline uint8_t t256to8(uint16_t t) { return static_cast<uint8_t>(t >= 129 ? t - 1 : t); }

inline uint32_t pack8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
         (static_cast<uint32_t>(a) << 24);
}

// Bilinear sample at 16.16 coordinates (already offset by half a texel), clamp to edge.
inline void sampleBilinear(const Span& s, int32_t u, int32_t v, uint32_t& rb, uint32_t& ag) {
  int ui = u >> 16, vi = v >> 16;
  uint32_t fx = (static_cast<uint32_t>(u) >> 8) & 0xFF, fy = (static_cast<uint32_t>(v) >> 8) & 0xFF;
  int x0 = std::clamp(ui, 0, s.tw - 1), x1 = std::clamp(ui + 1, 0, s.tw - 1);
  int y0 = std::clamp(vi, 0, s.th - 1), y1 = std::clamp(vi + 1, 0, s.th - 1);
  const uint32_t* r0 = s.tex + static_cast<size_t>(y0) * s.tw;
  const uint32_t* r1 = s.tex + static_cast<size_t>(y1) * s.tw;
  uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
  uint32_t ix = 256 - fx, iy = 256 - fy;
  uint32_t rbT = (((p00 & kMask) * ix + (p10 & kMask) * fx) >> 8) & kMask;
  uint32_t agT = ((((p00 >> 8) & kMask) * ix + ((p10 >> 8) & kMask) * fx) >> 8) & kMask;
  uint32_t rbB = (((p01 & kMask) * ix + (p11 & kMask) * fx) >> 8) & kMask;
  uint32_t agB = ((((p01 >> 8) & kMask) * ix + ((p11 >> 8) & kMask) * fx) >> 8) & kMask;
  rb = ((rbT * iy + rbB * fy) >> 8) & kMask;
  ag = ((agT * iy + agB * fy) >> 8) & kMask;
}

inline void applyTint(uint32_t& rb, uint32_t& ag, const Tint& t) {
  rb = (((rb & 0xFFFF) * t.r) >> 8) | ((((rb >> 16) * t.b) >> 8) << 16);
  ag = (((ag & 0xFFFF) * t.g) >> 8) | ((((ag >> 16) * t.a) >> 8) << 16);
}

inline uint32_t blendOver(uint32_t rb, uint32_t ag, uint32_t d) {
  uint32_t a = ag >> 16;
  uint32_t inv = 256 - (a + (a >> 7));
  uint32_t drb = (((d & kMask) * inv) >> 8) & kMask;
  uint32_t dag = ((((d >> 8) & kMask) * inv) >> 8) & kMask;
  return (rb + drb) | ((ag + dag) << 8);
}

inline uint32_t addSat(uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int i = 0; i < 32; i += 8) {
    uint32_t c = ((s >> i) & 0xFF) + ((d >> i) & 0xFF);
    out |= (c > 255 ? 255u : c) << i;
  }
  return out;
}

inline void put(uint32_t* dst, uint32_t rb, uint32_t ag, Blend b, bool opaque) {
  if (b == Blend::Add) {
    *dst = addSat(rb | (ag << 8), *dst);
  } else if (opaque) {
    *dst = rb | (ag << 8);
  } else {
    *dst = blendOver(rb, ag, *dst);
  }
}

#ifdef SS_HAVE_X86
__attribute__((target("avx2"))) inline __m256i lerp16(__m256i a, __m256i b, __m256i ia, __m256i wb) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, ia), _mm256_mullo_epi16(b, wb)), 8);
}

__attribute__((target("avx2"))) void spanAvx2(uint32_t* dst, int n, const Span& s) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(s.u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.du)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(s.v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.dv)));
  const __m256i du8 = _mm256_set1_epi32(s.du * 8), dv8 = _mm256_set1_epi32(s.dv * 8);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i maxX = _mm256_set1_epi32(s.tw - 1), maxY = _mm256_set1_epi32(s.th - 1);
  const __m256i tw = _mm256_set1_epi32(s.tw);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kMask));
  const __m256i ff = _mm256_set1_epi32(0xFF);
  const __m256i w256 = _mm256_set1_epi32(0x01000100);
  const __m256i tintRB = _mm256_set1_epi32(s.tint.r | (s.tint.b << 16));
  const __m256i tintAG = _mm256_set1_epi32(s.tint.g | (s.tint.a << 16));
  const bool tinted = !s.tint.identity();
  const int* tex = reinterpret_cast<const int*>(s.tex);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i ui = _mm256_srai_epi32(u, 16), vi = _mm256_srai_epi32(v, 16);
    __m256i fx = _mm256_and_si256(_mm256_srli_epi32(u, 8), ff);
    __m256i fy = _mm256_and_si256(_mm256_srli_epi32(v, 8), ff);
    __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(ui, zero), maxX);
    __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ui, one), zero), maxX);
    __m256i y0 = _mm256_min_epi32(_mm256_max_epi32(vi, zero), maxY);
    __m256i y1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(vi, one), zero), maxY);
    __m256i r0 = _mm256_mullo_epi32(y0, tw), r1 = _mm256_mullo_epi32(y1, tw);
    __m256i p00 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(r0, x0), 4);
    __m256i p10 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(r0, x1), 4);
    __m256i p01 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(r1, x0), 4);
    __m256i p11 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(r1, x1), 4);
    __m256i wx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
    __m256i iwx = _mm256_sub_epi16(w256, wx);
    __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
    __m256i iwy = _mm256_sub_epi16(w256, wy);
    __m256i rbT = lerp16(_mm256_and_si256(p00, mask), _mm256_and_si256(p10, mask), iwx, wx);
    __m256i agT = lerp16(_mm256_and_si256(_mm256_srli_epi32(p00, 8), mask), _mm256_and_si256(_mm256_srli_epi32(p10, 8), mask),
                       iwx, wx);
    __m256i rbB = lerp16(_mm256_and_si256(p01, mask), _mm256_and_si256(p11, mask), iwx, wx);
    __m256i agB = lerp16(_mm256_and_si256(_mm256_srli_epi32(p01, 8), mask), _mm256_and_si256(_mm256_srli_epi32(p11, 8), mask),
                       iwx, wx);
    __m256i rb = lerp16(rbT, rbB, iwy, wy);
    __m256i ag = lerp16(agT, agB, iwy, wy);
    if (tinted) {
      rb = _mm256_srli_epi16(_mm256_mullo_epi16(rb, tintRB), 8);
      ag = _mm256_srli_epi16(_mm256_mullo_epi16(ag, tintAG), 8);
    }
    __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
    if (s.blend == Blend::Add) {
      __m256i src = _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8));
      _mm256_storeu_si256(dp, _mm256_adds_epu8(src, _mm256_loadu_si256(dp)));
    } else if (s.opaque) {
      _mm256_storeu_si256(dp, _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8)));
    } else {
      __m256i a = _mm256_srli_epi32(ag, 16);
      __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_add_epi32(a, _mm256_srli_epi32(a, 7)));
      __m256i invv = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
      __m256i d = _mm256_loadu_si256(dp);
      __m256i drb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, mask), invv), 8);
      __m256i dag = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), mask), invv), 8);
      rb = _mm256_add_epi16(rb, drb);
      ag = _mm256_add_epi16(ag, dag);
      _mm256_storeu_si256(dp, _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8)));
    }
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
  if (i < n) {
    Span rest = s;
    rest.u = s.u + s.du * i;
    rest.v = s.v + s.dv * i;
    SpanScalar(dst + i, n - i, rest);
  }
}

bool cpuHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return has;
}
#endif

// Span with a colour per pixel (trails): 16.16 colour channels, 0..256 scale.
struct GouraudSpan {
  int32_t r, g, b, a, dr, dg, db, da;
};

inline Tint tintAt(const GouraudSpan& c, int i) {
  auto ch = [](int32_t base, int32_t d, int i) {
    int32_t v = (base + d * i) >> 16;
    return static_cast<uint16_t>(std::clamp(v, 0, 256));
  };
  Tint t;
  t.r = ch(c.r, c.dr, i);
  t.g = ch(c.g, c.dg, i);
  t.b = ch(c.b, c.db, i);
  t.a = ch(c.a, c.da, i);
  // Premultiplied colours never exceed their alpha.
  t.r = std::min(t.r, t.a);
  t.g = std::min(t.g, t.a);
  t.b = std::min(t.b, t.a);
  return t;
}

void solidSpan(uint32_t* dst, int n, Tint t, Blend blend) {
  uint32_t rb = t256to8(t.r) | (static_cast<uint32_t>(t256to8(t.b)) << 16);
  uint32_t ag = t256to8(t.g) | (static_cast<uint32_t>(t256to8(t.a)) << 16);
  bool opaque = t.a == 256;
  if (blend == Blend::Over && opaque) {
    uint32_t c = rb | (ag << 8);
    std::fill(dst, dst + n, c);
    return;
  }
  for (int i = 0; i < n; ++i) put(dst + i, rb, ag, blend, false);
}

void solidGouraudSpan(uint32_t* dst, int n, const GouraudSpan& g, Blend blend) {
  for (int i = 0; i < n; ++i) {
    Tint t = tintAt(g, i);
    uint32_t rb = t256to8(t.r) | (static_cast<uint32_t>(t256to8(t.b)) << 16);
    uint32_t ag = t256to8(t.g) | (static_cast<uint32_t>(t256to8(t.a)) << 16);
    put(dst + i, rb, ag, blend, false);
  }
}

void texGouraudSpan(uint32_t* dst, int n, const Span& s, const GouraudSpan& g) {
  int32_t u = s.u, v = s.v;
  for (int i = 0; i < n; ++i, u += s.du, v += s.dv) {
    uint32_t rb, ag;
    sampleBilinear(s, u, v, rb, ag);
    applyTint(rb, ag, tintAt(g, i));
    put(dst + i, rb, ag, s.blend, false);
  }
}

void pointSpan(uint32_t* dst, int n, const Span& s, const GouraudSpan* g) {
  int32_t u = s.u, v = s.v;
  bool tinted = !s.tint.identity();
  for (int i = 0; i < n; ++i, u += s.du, v += s.dv) {
    int x = std::clamp(u >> 16, 0, s.tw - 1), y = std::clamp(v >> 16, 0, s.th - 1);
    uint32_t p = s.tex[static_cast<size_t>(y) * s.tw + x];
    uint32_t rb = p & kMask, ag = (p >> 8) & kMask;
    if (g) {
      applyTint(rb, ag, tintAt(*g, i));
    } else if (tinted) {
      applyTint(rb, ag, s.tint);
    }
    put(dst + i, rb, ag, s.blend, s.opaque && !g);
  }
}

// Attribute plane: value = a * x + b * y + c at a pixel centre (x, y).
struct Plane {
  double a = 0, b = 0, c = 0;
  double at(double x, double y) const { return a * x + b * y + c; }
};

bool makePlane(const double* xs, const double* ys, const double* vals, Plane& p) {
  double x10 = xs[1] - xs[0], y10 = ys[1] - ys[0], x20 = xs[2] - xs[0], y20 = ys[2] - ys[0];
  double det = x10 * y20 - x20 * y10;
  if (std::fabs(det) < 1e-12) return false;
  double v10 = vals[1] - vals[0], v20 = vals[2] - vals[0];
  p.a = (v10 * y20 - v20 * y10) / det;
  p.b = (v20 * x10 - v10 * x20) / det;
  p.c = vals[0] - p.a * xs[0] - p.b * ys[0];
  return true;
}

// Rows and spans of a convex polygon under the pixel-centre rule.
template <class F>
void scanPolygon(const Vec2* pts, int n, RectI clip, F&& row) {
  float minY = pts[0].y, maxY = pts[0].y;
  for (int i = 1; i < n; ++i) {
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  int y0 = std::max(clip.y, static_cast<int>(std::ceil(minY - 0.5f)));
  int y1 = std::min(clip.bottom(), static_cast<int>(std::ceil(maxY - 0.5f)));
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    double xl = 1e30, xr = -1e30;
    int hits = 0;
    for (int i = 0; i < n; ++i) {
      const Vec2& p = pts[i];
      const Vec2& q = pts[(i + 1) % n];
      if (p.y == q.y) continue;
      double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
      if (yc < lo || yc >= hi) continue;
      double x = p.x + (yc - p.y) * (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
      xl = std::min(xl, x);
      xr = std::max(xr, x);
      ++hits;
    }
    if (hits < 2) continue;
    int x0 = std::max(clip.x, static_cast<int>(std::ceil(xl - 0.5)));
    int x1 = std::min(clip.right(), static_cast<int>(std::ceil(xr - 0.5)));
    if (x1 > x0) row(y, x0, x1);
  }
}

inline int32_t toFixed(double v) {
  double f = std::floor(v * 65536.0 + 0.5);
  return static_cast<int32_t>(std::clamp(f, -2147483000.0, 2147483000.0));
}

bool sane(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f; }

}  // namespace

Tint MakeTint(float r, float g, float b, float a) {
  auto q = [](float v) { return q8to256(static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f))); };
  Tint t;
  t.a = q(a);
  t.r = std::min(q(r), t.a);
  t.g = std::min(q(g), t.a);
  t.b = std::min(q(b), t.a);
  return t;
}

const char* KernelName() {
#ifdef SS_HAVE_X86
  if (!g_forceScalar && cpuHasAvx2()) return "avx2";
#endif
  return "scalar";
}

void ForceScalar(bool scalar) { g_forceScalar = scalar; }

void SpanScalar(uint32_t* dst, int n, const Span& s) {
  int32_t u = s.u, v = s.v;
  bool tinted = !s.tint.identity();
  for (int i = 0; i < n; ++i, u += s.du, v += s.dv) {
    uint32_t rb, ag;
    sampleBilinear(s, u, v, rb, ag);
    if (tinted) applyTint(rb, ag, s.tint);
    put(dst + i, rb, ag, s.blend, s.opaque);
  }
}

void SpanBest(uint32_t* dst, int n, const Span& s) {
#ifdef SS_HAVE_X86
  if (!g_forceScalar && cpuHasAvx2()) {
    spanAvx2(dst, n, s);
    return;
  }
#endif
  SpanScalar(dst, n, s);
}

void Fill(Canvas& c, RectI r, uint32_t color) {
  r = r.Intersect({0, 0, c.width, c.height});
  for (int y = r.y; y < r.bottom(); ++y) {
    uint32_t* row = c.px + static_cast<size_t>(y) * c.stride;
    std::fill(row + r.x, row + r.right(), color);
  }
}

void DrawParallelogram(Canvas& c, RectI clip, const Sampler* s, RectI source, Vec2 tl, Vec2 tr, Vec2 bl, Tint tint,
                       Blend blend) {
  clip = clip.Intersect({0, 0, c.width, c.height});
  if (clip.empty() || !sane(tl) || !sane(tr) || !sane(bl)) return;
  if (tint.a == 0 && blend == Blend::Over) return;
  if (!s) {
    Vec2 br = tr + bl - tl;
    Vec2 poly[4] = {tl, tr, br, bl};
    scanPolygon(poly, 4, clip, [&](int y, int x0, int x1) {
      solidSpan(c.px + static_cast<size_t>(y) * c.stride + x0, x1 - x0, tint, blend);
    });
    return;
  }
  if (source.empty() || s->content.empty()) return;
  // Texel-space planes of the whole source rect.
  double xs[3] = {tl.x, tr.x, bl.x}, ys[3] = {tl.y, tr.y, bl.y};
  double us[3] = {static_cast<double>(source.x), static_cast<double>(source.right()), static_cast<double>(source.x)};
  double vs[3] = {static_cast<double>(source.y), static_cast<double>(source.y), static_cast<double>(source.bottom())};
  Plane pu, pv;
  if (!makePlane(xs, ys, us, pu) || !makePlane(xs, ys, vs, pv)) return;
  // Only the part whose samples can touch a non-clear texel is drawn (exact: the rest
  // would blend nothing).
  double cu0 = std::max<double>(source.x, s->content.x - 0.5), cu1 = std::min<double>(source.right(), s->content.right() + 0.5);
  double cv0 = std::max<double>(source.y, s->content.y - 0.5), cv1 = std::min<double>(source.bottom(), s->content.bottom() + 0.5);
  if (cu1 <= cu0 || cv1 <= cv0) return;
  Vec2 ex = (tr - tl) / static_cast<float>(source.w), ey = (bl - tl) / static_cast<float>(source.h);
  auto at = [&](double u, double v) {
    return tl + ex * static_cast<float>(u - source.x) + ey * static_cast<float>(v - source.y);
  };
  Vec2 poly[4] = {at(cu0, cv0), at(cu1, cv0), at(cu1, cv1), at(cu0, cv1)};
  Span sp{};
  sp.tex = s->px;
  sp.tw = s->width;
  sp.th = s->height;
  sp.du = toFixed(pu.a);
  sp.dv = toFixed(pv.a);
  sp.tint = tint;
  sp.blend = blend;
  sp.opaque = s->opaque && tint.a == 256;
  double half = s->bilinear ? 0.5 : 0.0;
  scanPolygon(poly, 4, clip, [&](int y, int x0, int x1) {
    double xc = x0 + 0.5, yc = y + 0.5;
    sp.u = toFixed(pu.at(xc, yc) - half);
    sp.v = toFixed(pv.at(xc, yc) - half);
    uint32_t* dst = c.px + static_cast<size_t>(y) * c.stride + x0;
    if (s->bilinear) {
      SpanBest(dst, x1 - x0, sp);
    } else {
      pointSpan(dst, x1 - x0, sp, nullptr);
    }
  });
}

void DrawTriangle(Canvas& c, RectI clip, const Sampler* s, const RVertex v[3], Blend blend) {
  clip = clip.Intersect({0, 0, c.width, c.height});
  if (clip.empty()) return;
  Vec2 poly[3] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}};
  for (auto& p : poly) {
    if (!sane(p)) return;
  }
  double xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
  auto plane = [&](float RVertex::*m, Plane& p) {
    double vals[3] = {v[0].*m, v[1].*m, v[2].*m};
    return makePlane(xs, ys, vals, p);
  };
  Plane pr, pg, pb, pa;
  if (!plane(&RVertex::r, pr) || !plane(&RVertex::g, pg) || !plane(&RVertex::b, pb) || !plane(&RVertex::a, pa)) return;
  bool uniform = v[0].r == v[1].r && v[1].r == v[2].r && v[0].g == v[1].g && v[1].g == v[2].g && v[0].b == v[1].b &&
                 v[1].b == v[2].b && v[0].a == v[1].a && v[1].a == v[2].a;
  Tint flat = MakeTint(v[0].r, v[0].g, v[0].b, v[0].a);
  if (uniform && flat.a == 0 && blend == Blend::Over) return;
  // Colours step in 16.16 of the 0..256 scale, quantised like the flat tint.
  auto gouraudAt = [&](double xc, double yc) {
    GouraudSpan g{};
    auto ch = [&](const Plane& p, int32_t& base, int32_t& d) {
      base = toFixed(std::clamp(p.at(xc, yc), 0.0, 1.0) * 256.0);
      d = toFixed(p.a * 256.0);
    };
    ch(pr, g.r, g.dr);
    ch(pg, g.g, g.dg);
    ch(pb, g.b, g.db);
    ch(pa, g.a, g.da);
    return g;
  };
  if (!s) {
    scanPolygon(poly, 3, clip, [&](int y, int x0, int x1) {
      uint32_t* dst = c.px + static_cast<size_t>(y) * c.stride + x0;
      if (uniform) {
        solidSpan(dst, x1 - x0, flat, blend);
      } else {
        solidGouraudSpan(dst, x1 - x0, gouraudAt(x0 + 0.5, y + 0.5), blend);
      }
    });
    return;
  }
  if (s->content.empty()) return;
  Plane pu, pv;
  if (!plane(&RVertex::u, pu) || !plane(&RVertex::v, pv)) return;
  Span sp{};
  sp.tex = s->px;
  sp.tw = s->width;
  sp.th = s->height;
  sp.du = toFixed(pu.a);
  sp.dv = toFixed(pv.a);
  sp.tint = flat;
  sp.blend = blend;
  sp.opaque = uniform && s->opaque && flat.a == 256;
  double half = s->bilinear ? 0.5 : 0.0;
  scanPolygon(poly, 3, clip, [&](int y, int x0, int x1) {
    double xc = x0 + 0.5, yc = y + 0.5;
    sp.u = toFixed(pu.at(xc, yc) - half);
    sp.v = toFixed(pv.at(xc, yc) - half);
    uint32_t* dst = c.px + static_cast<size_t>(y) * c.stride + x0;
    if (!s->bilinear) {
      GouraudSpan g = gouraudAt(xc, yc);
      pointSpan(dst, x1 - x0, sp, uniform ? nullptr : &g);
    } else if (uniform) {
      SpanBest(dst, x1 - x0, sp);
    } else {
      texGouraudSpan(dst, x1 - x0, sp, gouraudAt(xc, yc));
    }
  });
}

}  // namespace engine::raster
