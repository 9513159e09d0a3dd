/*
 * Draws parallelograms and triangles into a 32-bit canvas on the CPU, either in plain colour or
 * sampled from a texture. The two draw calls fit linear planes through their corners, scanPolygon
 * turns the shape into horizontal runs of pixels, and a span routine fills each run from 16.16
 * start values and steps. Colours are premultiplied, with red in the lowest byte and alpha in the
 * highest. Textured spans with a single tint and bilinear sampling go through SpanBest, which
 * picks an AVX2 kernel or SpanScalar. The AVX2 kernels repeat the scalar integer steps, so a
 * change to rounding or blending on one side has to be made on the other too.
 */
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

// Selects two 8-bit channels, each with 8 spare bits above it, so one 32-bit multiply scales both.
// On a pixel it gives red and blue; on the pixel shifted right by 8 it gives green and alpha.
constexpr uint32_t kMask = 0x00FF00FFu;
// Capacity of the fixed polygon and edge arrays. clipPolygon and scanPolygon stop at it instead of
// writing past the end.
constexpr int kMaxPoly = 48;
std::atomic<bool> g_forceScalar{false};

// Stretches 0..255 to 0..256 so that full scale is an exact multiply by 256 and shift by 8: 127
// stays 127, 128 becomes 129 and 255 becomes 256.
inline uint16_t q8to256(uint8_t c) { return static_cast<uint16_t>(c + (c >> 7)); }
// Undoes q8to256: 256 gives 255 and 129 gives 128. The value 128, which q8to256 skips but
// interpolated colours can reach, stays 128.
inline uint8_t t256to8(uint16_t t) { return static_cast<uint8_t>(t >= 129 ? t - 1 : t); }

// Bilinear sample at 16.16 coordinates (already offset by half a texel), clamp to edge.
inline void sampleBilinear(const Span& s, int32_t u, int32_t v, uint32_t& rb, uint32_t& ag) {
  // The signed shift rounds down, so -0.25 gives texel -1 with fraction 192. Both neighbours then
  // clamp to texel 0 and the fraction no longer matters.
  int ui = u >> 16, vi = v >> 16;
  uint32_t fx = (static_cast<uint32_t>(u) >> 8) & 0xFF, fy = (static_cast<uint32_t>(v) >> 8) & 0xFF;
  int x0 = std::clamp(ui, 0, s.tw - 1), x1 = std::clamp(ui + 1, 0, s.tw - 1);
  int y0 = std::clamp(vi, 0, s.th - 1), y1 = std::clamp(vi + 1, 0, s.th - 1);
  // Widened to size_t before the multiply so that the row offset is not computed in 32-bit int.
  const uint32_t* r0 = s.tex + static_cast<size_t>(y0) * s.tw;
  const uint32_t* r1 = s.tex + static_cast<size_t>(y1) * s.tw;
  uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
  uint32_t ix = 256 - fx, iy = 256 - fy;
  // The two weights sum to 256, so a channel reaches at most 255 * 256 = 65280 and cannot carry
  // into the channel 16 bits above. The mask then drops the fraction bits that the shift moved
  // down from the upper channel.
  uint32_t rbT = (((p00 & kMask) * ix + (p10 & kMask) * fx) >> 8) & kMask;
  uint32_t agT = ((((p00 >> 8) & kMask) * ix + ((p10 >> 8) & kMask) * fx) >> 8) & kMask;
  uint32_t rbB = (((p01 & kMask) * ix + (p11 & kMask) * fx) >> 8) & kMask;
  uint32_t agB = ((((p01 >> 8) & kMask) * ix + ((p11 >> 8) & kMask) * fx) >> 8) & kMask;
  rb = ((rbT * iy + rbB * fy) >> 8) & kMask;
  ag = ((agT * iy + agB * fy) >> 8) & kMask;
}

// Tint channels run from 0 to 256, so 256 leaves a channel unchanged and 128 halves it. Each half
// is scaled apart and put back in its place.
inline void applyTint(uint32_t& rb, uint32_t& ag, const Tint& t) {
  rb = (((rb & 0xFFFF) * t.r) >> 8) | ((((rb >> 16) * t.b) >> 8) << 16);
  ag = (((ag & 0xFFFF) * t.g) >> 8) | ((((ag >> 16) * t.a) >> 8) << 16);
}

// Computes source + destination * (1 - alpha) for a premultiplied source. Alpha 255 gives inv 0
// and alpha 0 gives inv 256, which keeps the destination exactly. The sums are not saturated: they
// fit in 8 bits only while no colour channel exceeds alpha. With alpha and red at 127, inv is 129
// and a destination of 255 adds 128, giving exactly 255.
inline uint32_t blendOver(uint32_t rb, uint32_t ag, uint32_t d) {
  uint32_t a = ag >> 16;
  uint32_t inv = 256 - (a + (a >> 7));
  uint32_t drb = (((d & kMask) * inv) >> 8) & kMask;
  uint32_t dag = ((((d >> 8) & kMask) * inv) >> 8) & kMask;
  return (rb + drb) | ((ag + dag) << 8);
}

// Adds byte by byte, alpha included, and caps each sum at 255 so nothing carries into the next
// channel: 200 + 100 gives 255.
inline uint32_t addSat(uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int i = 0; i < 32; i += 8) {
    uint32_t c = ((s >> i) & 0xFF) + ((d >> i) & 0xFF);
    out |= (c > 255 ? 255u : c) << i;
  }
  return out;
}

// Scales all four destination channels by the source alpha and ignores the source colour. Alpha
// 255 keeps the pixel as it is and alpha 0 clears it.
inline uint32_t maskBy(uint32_t ag, uint32_t d) {
  uint32_t a = ag >> 16;
  uint32_t k = a + (a >> 7);
  return ((((d & kMask) * k) >> 8) & kMask) | (((((d >> 8) & kMask) * k) >> 8) & kMask) << 8;
}

// Writes one pixel. The opaque flag counts only for the remaining mode, after Add and Mask, since
// both of those need the old destination value.
inline void put(uint32_t* dst, uint32_t rb, uint32_t ag, Blend b, bool opaque) {
  if (b == Blend::Add) {
    *dst = addSat(rb | (ag << 8), *dst);
  } else if (b == Blend::Mask) {
    *dst = maskBy(ag, *dst);
  } else if (opaque) {
    *dst = rb | (ag << 8);
  } else {
    *dst = blendOver(rb, ag, *dst);
  }
}

#ifdef SS_HAVE_X86
// Works on sixteen unsigned 16-bit lanes. With weights that sum to 256 the total is at most 65280,
// so the low half of each product is enough, and the shift must be the logical one because the top
// bit may be set.
__attribute__((target("avx2"))) inline __m256i lerp16(__m256i a, __m256i b, __m256i ia, __m256i wb) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, ia), _mm256_mullo_epi16(b, wb)), 8);
}

// Blends 8 finished source pixels (r|b and a|g halves) into the destination.
__attribute__((target("avx2"))) inline void store8(__m256i* dp, __m256i rb, __m256i ag, const Span& s) {
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kMask));
  // The saturating byte add gives the same result as addSat on each pixel.
  if (s.blend == Blend::Add) {
    __m256i src = _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8));
    _mm256_storeu_si256(dp, _mm256_adds_epu8(src, _mm256_loadu_si256(dp)));
  } else if (s.blend == Blend::Mask) {
    __m256i a = _mm256_srli_epi32(ag, 16);
    __m256i k = _mm256_add_epi32(a, _mm256_srli_epi32(a, 7));
    // Copies the factor into both 16-bit halves of the lane, so one 16-bit multiply scales the two
    // channels held there.
    __m256i kk = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
    __m256i d = _mm256_loadu_si256(dp);
    __m256i drb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, mask), kk), 8);
    __m256i dag = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), mask), kk), 8);
    _mm256_storeu_si256(dp, _mm256_or_si256(drb, _mm256_slli_epi32(dag, 8)));
  } else if (s.opaque) {
    _mm256_storeu_si256(dp, _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8)));
  } else {
    __m256i a = _mm256_srli_epi32(ag, 16);
    // Eight opaque results (the inside of most art) replace the destination unread.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(255))) == -1) {
      _mm256_storeu_si256(dp, _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8)));
      return;
    }
    __m256i inv = _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_add_epi32(a, _mm256_srli_epi32(a, 7)));
    __m256i invv = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
    __m256i d = _mm256_loadu_si256(dp);
    __m256i drb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, mask), invv), 8);
    __m256i dag = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), mask), invv), 8);
    // Plain adds, under the same condition as in blendOver: no colour channel may exceed its
    // alpha.
    rb = _mm256_add_epi16(rb, drb);
    ag = _mm256_add_epi16(ag, dag);
    _mm256_storeu_si256(dp, _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8)));
  }
}

// The same for the first lanes only (span tails): masked loads and stores stay inside the row.
__attribute__((target("avx2"))) inline void store8Masked(uint32_t* dst, __m256i live, __m256i rb, __m256i ag,
                                                         const Span& s) {
  alignas(32) uint32_t tmp[8];
  // Lanes that are not live load as zero, get blended in the temporary like the others, and are
  // then dropped by the masked store. That lets store8 handle tails without a variant of its own.
  __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), live);
  _mm256_store_si256(reinterpret_cast<__m256i*>(tmp), d);
  store8(reinterpret_cast<__m256i*>(tmp), rb, ag, s);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), live, _mm256_load_si256(reinterpret_cast<const __m256i*>(tmp)));
}

// Loads the texel pairs (p[k], p[k] + 1) of 8 pixels straight into registers; returns the
// left texels and the right texels in pixel order.
__attribute__((target("avx2"))) inline void loadPairs(const uint32_t* a0, const uint32_t* a1, const uint32_t* a2,
                                                      const uint32_t* a3, const uint32_t* a4, const uint32_t* a5,
                                                      const uint32_t* a6, const uint32_t* a7, __m256i& left,
                                                      __m256i& right) {
  auto two = [](const uint32_t* x, const uint32_t* y) {
    // Each 64-bit load fetches a texel and its right neighbour, so p[k] + 1 must be readable too,
    // even when its weight is zero.
    __m128d v = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x)));
    return _mm_castpd_si128(_mm_loadh_pd(v, reinterpret_cast<const double*>(y)));
  };
  // Lanes: (0, 1 | 4, 5) and (2, 3 | 6, 7) so the in-lane shuffles give pixel order.
  __m256 a = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(two(a0, a1)), two(a4, a5), 1));
  __m256 b = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(two(a2, a3)), two(a6, a7), 1));
  // Each pair is stored as left, right. Taking the even elements collects the left texels and the
  // odd ones the right texels, for pixels 0..3 in the low half and 4..7 in the high half.
  left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Interior: every sample's texel pairs lie inside the texture (no clamps). Row: also
// dv == 0, so both texel rows and the vertical weight are the same for the whole span.
template <bool Interior, bool Row = false>
__attribute__((target("avx2"))) void spanAvx2(uint32_t* dst, int n, const Span& s) {
  static_assert(!Row || Interior);
  // Only row spans read through rowTop; elsewhere v may sit just above the texture (v < 0).
  const uint32_t* rowTop = Row ? s.tex + static_cast<size_t>(s.v >> 16) * static_cast<size_t>(s.tw) : s.tex;
  // A row span with vertical fraction 0 needs no lower row: its weights would be 256 and 0, and (t
  // * 256) >> 8 is t again.
  const bool twoRows = !Row || ((s.v >> 8) & 0xFF) != 0;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Lane k starts at s.u + k * s.du. Each pass of the loop then moves all lanes on by eight steps.
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(s.u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.du)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(s.v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.dv)));
  const __m256i du8 = _mm256_set1_epi32(s.du * 8), dv8 = _mm256_set1_epi32(s.dv * 8);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i maxY = _mm256_set1_epi32(s.th - 1);
  const __m256i tw = _mm256_set1_epi32(s.tw);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kMask));
  const __m256i ff = _mm256_set1_epi32(0xFF);
  const __m256i w256 = _mm256_set1_epi32(0x01000100);
  const __m256i tintRB = _mm256_set1_epi32(s.tint.r | (s.tint.b << 16));
  const __m256i tintAG = _mm256_set1_epi32(s.tint.g | (s.tint.a << 16));
  const bool tinted = !s.tint.identity();
  // The last column where a pair may start. It needs a texture at least two texels wide, which
  // SpanBest checks before coming here.
  const __m256i maxX2 = _mm256_set1_epi32(s.tw - 2);
  const __m256i c256 = _mm256_set1_epi32(256);
  const size_t rowStep = static_cast<size_t>(s.tw);
  for (int i = 0; i < n; i += 8) {
    const int m = std::min(8, n - i);
    // All bits set in the lanes below m, zero in the rest. With 3 pixels left, lanes 0 to 2 are
    // live.
    __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(m), lane);
    __m256i ui = _mm256_srai_epi32(u, 16), vi = _mm256_srai_epi32(v, 16);
    __m256i fx = _mm256_and_si256(_mm256_srli_epi32(u, 8), ff);
    __m256i fy = _mm256_and_si256(_mm256_srli_epi32(v, 8), ff);
    alignas(32) int32_t idx[16];
    __m256i p00, p10, p01, p11;
    if constexpr (Row) {
      // Lanes past the end of the span are forced to index 0. Their coordinates have run beyond
      // the last checked sample and could otherwise address memory outside the texture.
      _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_and_si256(ui, live));
      const uint32_t* t = rowTop;
      loadPairs(t + idx[0], t + idx[1], t + idx[2], t + idx[3], t + idx[4], t + idx[5], t + idx[6], t + idx[7], p00,
                p10);
      if (twoRows) {
        t += rowStep;
        loadPairs(t + idx[0], t + idx[1], t + idx[2], t + idx[3], t + idx[4], t + idx[5], t + idx[6], t + idx[7], p01,
                  p11);
      } else {
        p01 = p00;
        p11 = p10;
      }
    } else if constexpr (Interior) {
      // Every sample of the span has both texel pairs inside the texture.
      __m256i top = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(vi, tw), ui), live);
      _mm256_store_si256(reinterpret_cast<__m256i*>(idx), top);
      const uint32_t* t = s.tex;
      loadPairs(t + idx[0], t + idx[1], t + idx[2], t + idx[3], t + idx[4], t + idx[5], t + idx[6], t + idx[7], p00,
                p10);
      // The lower pairs sit exactly one row further on. This stays inside the texture because
      // SpanBest admits interior samples only up to row th - 2; the zeroed lanes read the start of
      // row 1.
      t += rowStep;
      loadPairs(t + idx[0], t + idx[1], t + idx[2], t + idx[3], t + idx[4], t + idx[5], t + idx[6], t + idx[7], p01,
                p11);
    } else {
      // Texel pairs (x0, x0 + 1) come in one 64-bit load; at the edges the pair is shifted
      // inwards and the weight moved fully onto the edge texel (same result as clamping).
      __m256i below = _mm256_cmpgt_epi32(zero, ui);
      __m256i above = _mm256_cmpgt_epi32(ui, maxX2);
      // Left of the texture the weight becomes 0, so texel 0 counts alone. Where ui is tw - 1 or
      // more, the pair starts at tw - 2 and the weight becomes 256, so its right texel counts
      // alone. For tw = 8 and ui = 7 that is texel 7, as in sampleBilinear.
      fx = _mm256_andnot_si256(below, fx);
      fx = _mm256_blendv_epi8(fx, c256, above);
      __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(ui, zero), maxX2);
      __m256i y0 = _mm256_min_epi32(_mm256_max_epi32(vi, zero), maxY);
      __m256i y1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(vi, one), zero), maxY);
      // Clamped indices are valid in the lanes past the end as well, so the live mask is not
      // needed here.
      _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_add_epi32(_mm256_mullo_epi32(y0, tw), x0));
      _mm256_store_si256(reinterpret_cast<__m256i*>(idx + 8), _mm256_add_epi32(_mm256_mullo_epi32(y1, tw), x0));
      const uint32_t* t = s.tex;
      loadPairs(t + idx[0], t + idx[1], t + idx[2], t + idx[3], t + idx[4], t + idx[5], t + idx[6], t + idx[7], p00,
                p10);
      loadPairs(t + idx[8], t + idx[9], t + idx[10], t + idx[11], t + idx[12], t + idx[13], t + idx[14], t + idx[15],
                p01, p11);
    }
    // Doubles the weight into both 16-bit halves, one for each channel of the pair. A weight of
    // 256 still fits, and its complement is then 0.
    __m256i wx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
    __m256i iwx = _mm256_sub_epi16(w256, wx);
    __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
    __m256i iwy = _mm256_sub_epi16(w256, wy);
    __m256i rbT = lerp16(_mm256_and_si256(p00, mask), _mm256_and_si256(p10, mask), iwx, wx);
    __m256i agT = lerp16(_mm256_and_si256(_mm256_srli_epi32(p00, 8), mask),
                         _mm256_and_si256(_mm256_srli_epi32(p10, 8), mask), iwx, wx);
    __m256i rb = rbT, ag = agT;
    if (twoRows) {
      __m256i rbB = lerp16(_mm256_and_si256(p01, mask), _mm256_and_si256(p11, mask), iwx, wx);
      __m256i agB = lerp16(_mm256_and_si256(_mm256_srli_epi32(p01, 8), mask),
                           _mm256_and_si256(_mm256_srli_epi32(p11, 8), mask), iwx, wx);
      rb = lerp16(rbT, rbB, iwy, wy);
      ag = lerp16(agT, agB, iwy, wy);
    }
    if (tinted) {
      rb = _mm256_srli_epi16(_mm256_mullo_epi16(rb, tintRB), 8);
      ag = _mm256_srli_epi16(_mm256_mullo_epi16(ag, tintAG), 8);
    }
    if (m == 8) {
      store8(reinterpret_cast<__m256i*>(dst + i), rb, ag, s);
    } else {
      // The last block may be shorter than 8, and an ordinary store would overwrite pixels to the
      // right of the span.
      store8Masked(dst + i, live, rb, ag, s);
    }
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
}

// Reads eight neighbouring texels from r, mixed horizontally by fx. With fx at 0 the block
// starting at r + 1 is not loaded, as it would have no weight.
__attribute__((target("avx2"))) inline void translateRow(const uint32_t* r, uint32_t fx, __m256i iwx, __m256i wx,
                                                         __m256i& rb, __m256i& ag) {
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kMask));
  __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
  if (fx == 0) {
    rb = _mm256_and_si256(a, mask);
    ag = _mm256_and_si256(_mm256_srli_epi32(a, 8), mask);
    return;
  }
  __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 1));
  rb = lerp16(_mm256_and_si256(a, mask), _mm256_and_si256(b, mask), iwx, wx);
  ag =
      lerp16(_mm256_and_si256(_mm256_srli_epi32(a, 8), mask), _mm256_and_si256(_mm256_srli_epi32(b, 8), mask), iwx, wx);
}

// Unscaled, unrotated spans: one texel per pixel, constant weights, contiguous loads.
__attribute__((target("avx2"))) void spanTranslateAvx2(uint32_t* dst, int n, const Span& s) {
  int ui = s.u >> 16, vi = s.v >> 16;
  uint32_t fx = (static_cast<uint32_t>(s.u) >> 8) & 0xFF, fy = (static_cast<uint32_t>(s.v) >> 8) & 0xFF;
  // Vector blocks may cover only pixels whose texel and right neighbour both exist. With ui = -3,
  // tw = 20 and n = 30 that is pixels 3 to 21. Rounded down to whole blocks it becomes 3 to 18,
  // and SpanScalar does pixels 0 to 2 and 19 to 29 with clamping.
  int iStart = std::clamp(-ui, 0, n), iEnd = std::clamp(s.tw - 1 - ui, iStart, n);
  iEnd = iStart + (iEnd - iStart) / 8 * 8;
  auto scalarPart = [&](int a, int b) {
    if (b <= a) return;
    Span part = s;
    // One pixel is one whole texel here, so moving the start by a pixels adds a * 65536 and keeps
    // the fraction.
    part.u = s.u + a * 65536;
    SpanScalar(dst + a, b - a, part);
  };
  scalarPart(0, iStart);
  // Rows are clamped once for the whole span, since v does not change. Above or below the texture
  // both pointers name the same edge row, and mixing it with itself gives it back unchanged.
  const uint32_t* r0 = s.tex + static_cast<size_t>(std::clamp(vi, 0, s.th - 1)) * s.tw;
  const uint32_t* r1 = s.tex + static_cast<size_t>(std::clamp(vi + 1, 0, s.th - 1)) * s.tw;
  const __m256i wx = _mm256_set1_epi32(static_cast<int>(fx | (fx << 16))),
                iwx = _mm256_set1_epi32(static_cast<int>((256 - fx) | ((256 - fx) << 16)));
  const __m256i wy = _mm256_set1_epi32(static_cast<int>(fy | (fy << 16))),
                iwy = _mm256_set1_epi32(static_cast<int>((256 - fy) | ((256 - fy) << 16)));
  const __m256i tintRB = _mm256_set1_epi32(s.tint.r | (s.tint.b << 16));
  const __m256i tintAG = _mm256_set1_epi32(s.tint.g | (s.tint.a << 16));
  const bool tinted = !s.tint.identity();
  for (int i = iStart; i < iEnd; i += 8) {
    __m256i rb, ag;
    translateRow(r0 + ui + i, fx, iwx, wx, rb, ag);
    if (fy != 0) {
      __m256i rbB, agB;
      translateRow(r1 + ui + i, fx, iwx, wx, rbB, agB);
      rb = lerp16(rb, rbB, iwy, wy);
      ag = lerp16(ag, agB, iwy, wy);
    }
    if (tinted) {
      rb = _mm256_srli_epi16(_mm256_mullo_epi16(rb, tintRB), 8);
      ag = _mm256_srli_epi16(_mm256_mullo_epi16(ag, tintAG), 8);
    }
    __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
    store8(dp, rb, ag, s);
  }
  scalarPart(iEnd, n);
}

bool cpuHasAvx2() {
  // The processor is asked once, on the first call; later calls return the stored answer.
  static const bool kHas = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return kHas;
}
#endif

// Span with a colour per pixel (trails): 16.16 colour channels, 0..256 scale.
struct GouraudSpan {
  int32_t r, g, b, a, dr, dg, db, da;
};

// Colour of pixel i, computed from the span start and not by running addition. The clamp catches
// values that step slightly outside 0..256 near the ends of a span.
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

// Fills a run with one colour. Full alpha in Over mode turns into a plain fill; Add and Mask have
// to read the destination, so they go through put even at full alpha.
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

#ifdef SS_HAVE_X86
__attribute__((target("avx2"))) inline __m256i gouraudStart(int32_t base, int32_t d) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_add_epi32(_mm256_set1_epi32(base), _mm256_mullo_epi32(lane, _mm256_set1_epi32(d)));
}

// 16.16 channel to 0..255 through the 0..256 scale, capped (premultiplied: by alpha).
__attribute__((target("avx2"))) inline __m256i to8(__m256i v, __m256i cap) {
  // The cap is on the 0..256 scale, so it has to be applied before the step down to 0..255. A red
  // of 200 under an alpha of 129 becomes 129 and then 128, the same as the alpha.
  v = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), _mm256_setzero_si256()), cap);
  // As t256to8: values above 128 lose one.
  return _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(128)), _mm256_set1_epi32(1)));
}

// Eight interpolated colours at once; the same integer steps as tintAt and t256to8.
__attribute__((target("avx2"))) void solidGouraudAvx2(uint32_t* dst, int n, const GouraudSpan& g, Blend blend) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i zero = _mm256_setzero_si256(), c256 = _mm256_set1_epi32(256);
  __m256i r = gouraudStart(g.r, g.dr), gg = gouraudStart(g.g, g.dg), b = gouraudStart(g.b, g.db),
          a = gouraudStart(g.a, g.da);
  const __m256i dr = _mm256_set1_epi32(g.dr * 8), dg = _mm256_set1_epi32(g.dg * 8), db = _mm256_set1_epi32(g.db * 8),
                da = _mm256_set1_epi32(g.da * 8);
  // store8 looks at just the blend mode and the opaque flag, so the rest of this span stays blank.
  Span sp{};
  sp.blend = blend;
  for (int i = 0; i < n; i += 8) {
    const int m = std::min(8, n - i);
    __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(m), lane);
    __m256i a8 = to8(a, c256);
    // Alpha is kept on the 0..256 scale as the cap for the three colours, while a8 is the
    // converted value that gets stored.
    __m256i a256 = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(a, 16), zero), c256);
    __m256i r8 = to8(r, a256), g8 = to8(gg, a256), b8 = to8(b, a256);
    __m256i rb = _mm256_or_si256(r8, _mm256_slli_epi32(b8, 16));
    __m256i ag = _mm256_or_si256(g8, _mm256_slli_epi32(a8, 16));
    if (m == 8) {
      store8(reinterpret_cast<__m256i*>(dst + i), rb, ag, sp);
    } else {
      store8Masked(dst + i, live, rb, ag, sp);
    }
    // Integer steps of eight pixels lead to the same values as base + d * i in tintAt, so no drift
    // builds up between the two paths.
    r = _mm256_add_epi32(r, dr);
    gg = _mm256_add_epi32(gg, dg);
    b = _mm256_add_epi32(b, db);
    a = _mm256_add_epi32(a, da);
  }
}
#endif

void solidGouraudSpan(uint32_t* dst, int n, const GouraudSpan& g, Blend blend) {
#ifdef SS_HAVE_X86
  if (!g_forceScalar && cpuHasAvx2()) {
    solidGouraudAvx2(dst, n, g, blend);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) {
    Tint t = tintAt(g, i);
    uint32_t rb = t256to8(t.r) | (static_cast<uint32_t>(t256to8(t.b)) << 16);
    uint32_t ag = t256to8(t.g) | (static_cast<uint32_t>(t256to8(t.a)) << 16);
    put(dst + i, rb, ag, blend, false);
  }
}

// Takes its tint from the colour ramp and does not read s.tint. Alpha may differ from pixel to
// pixel, so the opaque shortcut is switched off.
void texGouraudSpan(uint32_t* dst, int n, const Span& s, const GouraudSpan& g) {
  int32_t u = s.u, v = s.v;
  for (int i = 0; i < n; ++i, u += s.du, v += s.dv) {
    uint32_t rb, ag;
    sampleBilinear(s, u, v, rb, ag);
    applyTint(rb, ag, tintAt(g, i));
    put(dst + i, rb, ag, s.blend, false);
  }
}

// Takes the one texel that contains the sample point, clamped to the edge. A colour ramp, if
// given, replaces the span's tint and rules out the opaque shortcut.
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

// Solves for the plane through three points. The determinant is twice the signed area, and a
// triangle with practically none returns false with p untouched. For points (0,0), (10,0), (0,5)
// with values 0, 20, 0 the determinant is 50 and a = 20 * 5 / 50 = 2 per pixel.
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
  struct Edge {
    double lo, hi, x0, y0, slope;
  };
  Edge edges[kMaxPoly];
  int ne = 0;
  float minY = pts[0].y, maxY = pts[0].y;
  for (int i = 0; i < n && ne < kMaxPoly; ++i) {
    const Vec2& p = pts[i];
    const Vec2& q = pts[(i + 1) % n];
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    // A horizontal edge has no usable slope and no row centre can cross it. Its points have
    // already counted towards minY and maxY.
    if (p.y == q.y) continue;
    edges[ne++] = {std::min<double>(p.y, q.y), std::max<double>(p.y, q.y), p.x, p.y,
                   (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y)};
  }
  int y0 = std::max(clip.y, static_cast<int>(std::ceil(minY - 0.5f)));
  int y1 = std::min(clip.bottom(), static_cast<int>(std::ceil(maxY - 0.5f)));
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    double xl = 1e30, xr = -1e30;
    int hits = 0;
    for (int i = 0; i < ne; ++i) {
      const Edge& e = edges[i];
      // Lower end included, upper end excluded: a row centre exactly at a corner between two
      // stacked edges meets one of them, not both.
      if (yc < e.lo || yc >= e.hi) continue;
      double x = e.x0 + (yc - e.y0) * e.slope;
      xl = std::min(xl, x);
      xr = std::max(xr, x);
      ++hits;
    }
    if (hits < 2) continue;
    // The first pixel is the one whose centre is at or right of xl; a centre exactly on xr is left
    // out. From 2.5 to 5.5 this gives pixels 2, 3 and 4, and pixel 5 falls to a shape that begins
    // there, so touching shapes do not blend it twice.
    int x0 = std::max(clip.x, static_cast<int>(std::ceil(xl - 0.5)));
    int x1 = std::min(clip.right(), static_cast<int>(std::ceil(xr - 0.5)));
    if (x1 > x0) row(y, x0, x1);
  }
}

// Clips a convex polygon by the half-plane a*x + b*y <= c (Sutherland-Hodgman).
int clipPolygon(const Vec2* in, int n, double a, double b, double c, Vec2* out) {
  int m = 0;
  // One pass can add two points, so the loop needs two free places in out. The input is read again
  // after output is written, so in and out must be different arrays.
  for (int i = 0; i < n && m < kMaxPoly - 1; ++i) {
    Vec2 p = in[i], q = in[(i + 1) % n];
    double dp = a * p.x + b * p.y - c, dq = a * q.x + b * q.y - c;
    if (dp <= 0) out[m++] = p;
    if ((dp <= 0) != (dq <= 0)) {
      // The two ends lie on different sides, so dp - dq is not zero. For the limit x <= 3 and a
      // line from x = 2 to x = 6, dp is -1 and dq is 3, t is 0.25 and the new point has x = 3.
      double t = dp / (dp - dq);
      out[m++] = {static_cast<float>(p.x + (q.x - p.x) * t), static_cast<float>(p.y + (q.y - p.y) * t)};
    }
  }
  return m;
}

// Rounds to the nearest 1/65536. The clamp comes before the cast because converting a double that
// does not fit in int32_t is undefined.
inline int32_t toFixed(double v) {
  double f = std::floor(v * 65536.0 + 0.5);
  return static_cast<int32_t>(std::clamp(f, -2147483000.0, 2147483000.0));
}

// Rejects infinities, NaN and huge positions, which keeps the pixel bounds in scanPolygon well
// inside the range of int.
bool sane(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f; }

}  // namespace

// Rounds each channel to 8 bits and then stretches it to 0..256. Colours are capped at alpha but
// not multiplied by it, so they should come in premultiplied. With alpha 0.5 (128, then 129), a
// red of 1.0 is cut from 256 to 129.
Tint MakeTint(float r, float g, float b, float a) {
  auto q = [](float v) { return q8to256(static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f))); };
  Tint t;
  t.a = q(a);
  t.r = std::min(q(r), t.a);
  t.g = std::min(q(g), t.a);
  t.b = std::min(q(b), t.a);
  return t;
}

// Writes kHullPlanes triples (a, b, c) to planes, in the form a * x + b * y <= c that clipPolygon
// takes. Only the outermost non-clear texels of a row matter, as those between them cannot push a
// convex outline further out.
void ComputeHull(const uint32_t* px, int w, int h, float* planes) {
  // Per row, the samples that reach its first/last non-clear texel lie in
  // [xmin - 0.5, xmax + 1.5) x [y - 0.5, y + 1.5); the hull bounds those boxes in 16 directions.
  double best[kHullPlanes];
  double dx[kHullPlanes], dy[kHullPlanes];
  for (int k = 0; k < kHullPlanes; ++k) {
    double a = 2 * 3.14159265358979 * k / kHullPlanes;
    dx[k] = std::cos(a);
    dy[k] = std::sin(a);
    best[k] = -1e30;
  }
  bool any = false;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = px + static_cast<size_t>(y) * w;
    int xmin = -1, xmax = -1;
    for (int x = 0; x < w; ++x) {
      if (row[x] >> 24) {
        xmin = x;
        break;
      }
    }
    if (xmin < 0) continue;
    for (int x = w - 1; x >= xmin; --x) {
      if (row[x] >> 24) {
        xmax = x;
        break;
      }
    }
    any = true;
    const double xs[2] = {xmin - 0.5, xmax + 1.5}, ys[2] = {y - 0.5, y + 1.5};
    for (int k = 0; k < kHullPlanes; ++k) {
      for (double cx : xs)
        for (double cy : ys) best[k] = std::max(best[k], cx * dx[k] + cy * dy[k]);
    }
  }
  // A single texel at (5, 2) gives an offset of 6.5 in direction 0, stored as 6.51. An image with
  // no visible texel gets -1e30, which puts every point outside, so clipping leaves nothing.
  for (int k = 0; k < kHullPlanes; ++k) {
    planes[3 * k] = static_cast<float>(dx[k]);
    planes[3 * k + 1] = static_cast<float>(dy[k]);
    // A little slack keeps float rounding on the safe side.
    planes[3 * k + 2] = any ? static_cast<float>(best[k] + 0.01) : -1e30f;
  }
}

// Uses the same test as the span functions, though SpanBest still takes the scalar path for
// textures one texel wide.
const char* KernelName() {
#ifdef SS_HAVE_X86
  if (!g_forceScalar && cpuHasAvx2()) return "avx2";
#endif
  return "scalar";
}

// The flag is read anew for each span, so the change takes hold from the next span on.
void ForceScalar(bool scalar) { g_forceScalar = scalar; }

// The plain form of the textured span, which also draws the clamped ends for spanTranslateAvx2. It
// accepts any texture size from 1 x 1 up.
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
  if (!g_forceScalar && s.tw >= 2 && cpuHasAvx2()) {
    // Exactly one texel per pixel along a row. This is tested first because that kernel deals with
    // the texture edges itself.
    if (s.du == 0x10000 && s.dv == 0) {
      spanTranslateAvx2(dst, n, s);
      return;
    }
    // Interior spans (both texel pairs of every sample inside the texture) skip the clamps.
    int64_t u1 = static_cast<int64_t>(s.u) + static_cast<int64_t>(s.du) * (n - 1);
    int64_t v1 = static_cast<int64_t>(s.v) + static_cast<int64_t>(s.dv) * (n - 1);
    auto inside = [&](int64_t u, int64_t v) {
      int64_t x = u >> 16, y = v >> 16;
      return x >= 0 && x <= s.tw - 2 && y >= 0 && y <= s.th - 2;
    };
    if (inside(s.u, s.v) && inside(u1, v1)) {
      if (s.dv == 0) {
        spanAvx2<true, true>(dst, n, s);
      } else {
        spanAvx2<true>(dst, n, s);
      }
    } else {
      spanAvx2<false>(dst, n, s);
    }
    return;
  }
#endif
  SpanScalar(dst, n, s);
}

// Replaces pixels without blending, so the colour's alpha is simply stored. The stride counts
// pixels, not bytes.
void Fill(Canvas& c, RectI r, uint32_t color) {
  r = r.Intersect({0, 0, c.width, c.height});
  for (int y = r.y; y < r.bottom(); ++y) {
    uint32_t* row = c.px + static_cast<size_t>(y) * c.stride;
    std::fill(row + r.x, row + r.right(), color);
  }
}

namespace {
// A texture span stepping along u and v's planes; startSpan places it at a pixel centre.
Span textureSpan(const Sampler& s, const Plane& pu, const Plane& pv, Tint tint, Blend blend, bool opaque) {
  Span sp{};
  sp.tex = s.px;
  sp.tw = s.width;
  sp.th = s.height;
  sp.du = toFixed(pu.a);
  sp.dv = toFixed(pv.a);
  sp.tint = tint;
  sp.blend = blend;
  sp.opaque = opaque;
  return sp;
}

// Bilinear samples sit half a texel off the point sample's grid.
void startSpan(Span& sp, const Sampler& s, const Plane& pu, const Plane& pv, double xc, double yc) {
  // Take a pixel that maps to 3.5, the centre of texel 3. For bilinear sampling it becomes 3.0,
  // which is texel 3 with fraction 0; point sampling keeps 3.5 and truncates to 3.
  const double half = s.bilinear ? 0.5 : 0.0;
  sp.u = toFixed(pu.at(xc, yc) - half);
  sp.v = toFixed(pv.at(xc, yc) - half);
}
}  // namespace

void DrawParallelogram(Canvas& c, RectI clip, const Sampler* s, RectI source, Vec2 tl, Vec2 tr, Vec2 bl, Tint tint,
                       Blend blend) {
  clip = clip.Intersect({0, 0, c.width, c.height});
  if (clip.empty() || !sane(tl) || !sane(tr) || !sane(bl)) return;
  // Zero alpha leaves nothing to draw in Over mode. Mask must carry on, because there zero alpha
  // clears the destination.
  if (tint.a == 0 && blend == Blend::Over) return;
  if (!s) {
    // The fourth corner follows from the other three. The order tl, tr, br, bl walks around the
    // outline, as scanPolygon joins each point to the next.
    Vec2 br = tr + bl - tl;
    Vec2 poly[4] = {tl, tr, br, bl};
    scanPolygon(poly, 4, clip, [&](int y, int x0, int x1) {
      solidSpan(c.px + static_cast<size_t>(y) * c.stride + x0, x1 - x0, tint, blend);
    });
    return;
  }
  if (source.empty() || (s->content.empty() && blend != Blend::Mask)) return;
  // Texel-space planes of the whole source rect.
  double xs[3] = {tl.x, tr.x, bl.x}, ys[3] = {tl.y, tr.y, bl.y};
  double us[3] = {static_cast<double>(source.x), static_cast<double>(source.right()), static_cast<double>(source.x)};
  double vs[3] = {static_cast<double>(source.y), static_cast<double>(source.y), static_cast<double>(source.bottom())};
  Plane pu, pv;
  // Fails when the three corners have no area, and then nothing is drawn.
  if (!makePlane(xs, ys, us, pu) || !makePlane(xs, ys, vs, pv)) return;
  // Only the part whose samples can touch a non-clear texel is drawn (exact: the rest
  // would blend nothing): the source rect cut by the texture's content hull.
  // A mask's clear texels clear what is under them, so a mask is never cut.
  const bool trim = blend != Blend::Mask;
  // The cut is made in texel coordinates. Content from 10 to 20 is widened to 9.5 and 20.5, since
  // a bilinear sample reaches half a texel past its own position.
  double cu0 = source.x, cu1 = source.right(), cv0 = source.y, cv1 = source.bottom();
  if (trim) {
    cu0 = std::max<double>(cu0, s->content.x - 0.5);
    cu1 = std::min<double>(cu1, s->content.right() + 0.5);
    cv0 = std::max<double>(cv0, s->content.y - 0.5);
    cv1 = std::min<double>(cv1, s->content.bottom() + 0.5);
  }
  if (cu1 <= cu0 || cv1 <= cv0) return;
  Vec2 bufA[kMaxPoly], bufB[kMaxPoly];
  int np = 4;
  bufA[0] = {static_cast<float>(cu0), static_cast<float>(cv0)};
  bufA[1] = {static_cast<float>(cu1), static_cast<float>(cv0)};
  bufA[2] = {static_cast<float>(cu1), static_cast<float>(cv1)};
  bufA[3] = {static_cast<float>(cu0), static_cast<float>(cv1)};
  Vec2* cur = bufA;
  Vec2* nxt = bufB;
  // Each pass reads cur and writes nxt, and after the swap cur holds the newest outline. Fewer
  // than three points means no area is left, so the loop ends early.
  for (int k = 0; trim && k < s->hullPlanes && np >= 3; ++k) {
    const float* h = s->hull + 3 * k;
    np = clipPolygon(cur, np, h[0], h[1], h[2], nxt);
    std::swap(cur, nxt);
  }
  if (np < 3) return;
  // Screen distance covered by one texel along each side. The trimmed outline is mapped back with
  // these, while pu and pv still describe the full source rect, so trimming does not shift the
  // picture.
  Vec2 ex = (tr - tl) / static_cast<float>(source.w), ey = (bl - tl) / static_cast<float>(source.h);
  Vec2 poly[kMaxPoly];
  for (int i = 0; i < np; ++i)
    poly[i] = tl + ex * (cur[i].x - static_cast<float>(source.x)) + ey * (cur[i].y - static_cast<float>(source.y));
  // The destination may be overwritten unread only if texture and tint are both fully opaque in
  // Over mode.
  Span sp = textureSpan(*s, pu, pv, tint, blend, s->opaque && tint.a == 256 && blend == Blend::Over);
  scanPolygon(poly, np, clip, [&](int y, int x0, int x1) {
    double xc = x0 + 0.5, yc = y + 0.5;
    // The start is computed from the planes for each row, so rounding in the steps does not add up
    // from row to row.
    startSpan(sp, *s, pu, pv, xc, yc);
    uint32_t* dst = c.px + static_cast<size_t>(y) * c.stride + x0;
    if (s->bilinear) {
      SpanBest(dst, x1 - x0, sp);
    } else {
      pointSpan(dst, x1 - x0, sp, nullptr);
    }
  });
}

// Vertex colours are interpolated across the triangle, and vertex u and v are texel positions, not
// fractions of the texture size. Three equal vertex colours take the cheaper single-tint spans.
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
  // These planes also weed out triangles without area, before any pixel is touched.
  if (!plane(&RVertex::r, pr) || !plane(&RVertex::g, pg) || !plane(&RVertex::b, pb) || !plane(&RVertex::a, pa)) return;
  bool uniform = v[0].r == v[1].r && v[1].r == v[2].r && v[0].g == v[1].g && v[1].g == v[2].g && v[0].b == v[1].b &&
                 v[1].b == v[2].b && v[0].a == v[1].a && v[1].a == v[2].a;
  // Taken from the first vertex, so it describes the whole triangle only when uniform is true;
  // both uses that decide something test that first.
  Tint flat = MakeTint(v[0].r, v[0].g, v[0].b, v[0].a);
  if (uniform && flat.a == 0 && blend == Blend::Over) return;
  // Colours step in 16.16 of the 0..256 scale, quantised like the flat tint.
  auto gouraudAt = [&](double xc, double yc) {
    GouraudSpan g{};
    auto ch = [&](const Plane& p, int32_t& base, int32_t& d) {
      // The start value is clamped here and later pixels in tintAt or to8. A red of 0.25 becomes
      // 64 on the 0..256 scale, which is 64 * 65536 in 16.16.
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
  // A texture with no visible texels adds nothing, except as a mask, where its clear texels clear
  // the canvas.
  if (s->content.empty() && blend != Blend::Mask) return;
  Plane pu, pv;
  if (!plane(&RVertex::u, pu) || !plane(&RVertex::v, pv)) return;
  Span sp = textureSpan(*s, pu, pv, flat, blend, uniform && s->opaque && flat.a == 256 && blend == Blend::Over);
  scanPolygon(poly, 3, clip, [&](int y, int x0, int x1) {
    double xc = x0 + 0.5, yc = y + 0.5;
    startSpan(sp, *s, pu, pv, xc, yc);
    uint32_t* dst = c.px + static_cast<size_t>(y) * c.stride + x0;
    if (!s->bilinear) {
      GouraudSpan g = gouraudAt(xc, yc);
      pointSpan(dst, x1 - x0, sp, uniform ? nullptr : &g);
    } else if (uniform) {
      SpanBest(dst, x1 - x0, sp);
    } else {
      // The span still carries the first vertex's tint, but this routine uses the ramp in its
      // place.
      texGouraudSpan(dst, x1 - x0, sp, gouraudAt(xc, yc));
    }
  });
}

}  // namespace engine::raster
