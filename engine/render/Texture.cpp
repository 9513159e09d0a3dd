/*
 * Turns PNG files and raw pixels into premultiplied RGBA textures, resizes and saves images, and
 * shares loaded art through a cache keyed by path. Load() looks in the cache, resolves the path
 * under the assets folder, decodes to straight alpha and passes the image to FromImage(), which
 * premultiplies it. SetPixels() and MarkChanged() raise version_, which tells grey() that its
 * greyscale twin is stale. The cache holds weak pointers under one mutex, which is released while
 * files are read and decoded.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/Raster.h"

// Static copies so other libraries may carry their own stb implementations.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
constexpr int kMaxSide = 8192;
// This is 268435456 bytes, which also fits the int that stb_image takes as a length.
constexpr size_t kMaxPngBytes = 256u << 20;
std::atomic<uint32_t> g_nextId{1};
}  // namespace

bool DecodePng(const void* data, size_t size, Image& out) {
  if (!data || size == 0 || size > kMaxPngBytes) return false;
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &n)) return false;
  // Checked from the header alone, before memory for the pixels is allocated: 8192 x 8192 would
  // take 256 MiB.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  // The final 4 asks for RGBA whatever channels the file holds, and alpha comes out straight. On
  // failure out is left untouched.
  stbi_uc* px = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &n, 4);
  if (!px) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return true;
}

bool LoadPng(const std::filesystem::path& p, Image& out) {
  std::error_code ec;
  auto size = std::filesystem::file_size(p, ec);
  if (ec || size == 0 || size > kMaxPngBytes) return false;
  std::string bytes;
  if (!Paths::ReadFile(p, bytes)) return false;
  return DecodePng(bytes.data(), bytes.size(), out);
}

bool SavePng(const std::filesystem::path& p, const Image& img) {
  if (img.empty()) return false;
  int len = 0;
  // PNG stores straight alpha and nothing is converted here, so premultiplied pixels need
  // Unpremultiply() first.
  unsigned char* png = stbi_write_png_to_mem(img.rgba.data(), img.width * 4, img.width, img.height, 4, &len);
  if (!png) return false;
  bool ok = Paths::WriteFileAtomic(p, png, static_cast<size_t>(len));
  STBIW_FREE(png);
  return ok;
}

void Premultiply(Image& img) {
  uint8_t* p = img.rgba.data();
  for (size_t i = 0, n = img.rgba.size(); i < n; i += 4) {
    unsigned a = p[i + 3];
    if (a == 255) continue;
    // Rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. The result cannot
    // exceed alpha, since a channel of 255 gives alpha itself.
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<uint8_t>((p[i + c] * a + 127) / 255);
  }
}

void Unpremultiply(Image& img) {
  uint8_t* p = img.rgba.data();
  for (size_t i = 0, n = img.rgba.size(); i < n; i += 4) {
    unsigned a = p[i + 3];
    if (a == 255) continue;
    // Not an exact inverse: 100 at alpha 128 gives 25564 / 128 = 199, where Premultiply() may have
    // begun with 200. Colour under alpha 0 is lost and becomes 0, and the cap covers channels
    // larger than alpha.
    for (int c = 0; c < 3; ++c) p[i + c] = a ? static_cast<uint8_t>(std::min(255u, (p[i + c] * 255 + a / 2) / a)) : 0;
  }
}

namespace {
// Taps of a 1-D resample: for each output sample, source indices and weights (sum 4096).
// Downscaling averages the covered source span; upscaling interpolates linearly.
struct Taps {
  // start and count have one entry per output sample. index and weight are flat lists, where
  // sample o owns the entries from start[o] up to but not including start[o] + count[o].
  std::vector<int> start, count, index;
  std::vector<uint32_t> weight;
};

Taps makeTaps(int srcLen, int dstLen) {
  Taps t;
  t.start.resize(dstLen);
  t.count.resize(dstLen);
  double scale = static_cast<double>(srcLen) / dstLen;
  for (int o = 0; o < dstLen; ++o) {
    std::vector<std::pair<int, double>> raw;
    if (scale > 1) {
      // Going from 3 samples to 2, scale is 1.5 and output 0 covers 0 to 1.5: source 0 counts 1
      // and source 1 counts 0.5, which become weights 2731 and 1365.
      double a = o * scale, b = (o + 1) * scale;
      for (int i = static_cast<int>(a); i < b && i < srcLen; ++i) {
        double wgt = std::min(b, i + 1.0) - std::max(a, static_cast<double>(i));
        if (wgt > 0) raw.push_back({i, wgt});
      }
    } else {
      // Aligns pixel centres. Going from 2 samples to 4, output 1 sits at 1.5 * 0.5 - 0.5 = 0.25,
      // giving weights 3072 and 1024. Output 0 would sit at -0.25 and is held at the edge.
      double c = std::max(0.0, (o + 0.5) * scale - 0.5);
      int i = std::min(static_cast<int>(c), srcLen - 1);
      double f = c - i;
      raw.push_back({i, 1 - f});
      if (f > 0 && i + 1 < srcLen) raw.push_back({i + 1, f});
    }
    double sum = 0;
    for (auto& r : raw) sum += r.second;
    t.start[o] = static_cast<int>(t.index.size());
    uint32_t given = 0;
    for (size_t k = 0; k < raw.size(); ++k) {
      // The last tap takes what is left, so the weights sum to exactly 4096 and a flat colour
      // keeps its value despite rounding.
      uint32_t wq = k + 1 == raw.size() ? 4096 - given : static_cast<uint32_t>(std::lround(raw[k].second / sum * 4096));
      wq = std::min(wq, 4096 - given);
      given += wq;
      t.index.push_back(raw[k].first);
      t.weight.push_back(wq);
    }
    t.count[o] = static_cast<int>(raw.size());
  }
  return t;
}
}  // namespace

// One output row from an 8.8 fixed-point row: taps along x, 4 channels at once.
#if defined(__x86_64__)
__attribute__((target("sse4.1"))) static void resampleRowSse(const uint16_t* t, const Taps& tx, int w, uint8_t* o) {
  // The row has 8 fraction bits and the weights 12, so the sum is shifted down by 20 and 1 << 19
  // rounds it. The largest sum, 255 * 256 * 4096 = 267386880, fits in 32 bits.
  const __m128i round = _mm_set1_epi32(1 << 19);
  for (int x = 0; x < w; ++x) {
    __m128i acc = _mm_setzero_si128();
    for (int k = tx.start[x], e = k + tx.count[x]; k < e; ++k) {
      __m128i p = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + tx.index[k] * 4)));
      acc = _mm_add_epi32(acc, _mm_mullo_epi32(p, _mm_set1_epi32(static_cast<int>(tx.weight[k]))));
    }
    acc = _mm_srli_epi32(_mm_add_epi32(acc, round), 20);
    acc = _mm_packus_epi32(acc, acc);
    acc = _mm_packus_epi16(acc, acc);
    int v = _mm_cvtsi128_si32(acc);
    std::memcpy(o + x * 4, &v, 4);
  }
}
#endif

static void resampleRow(const uint16_t* t, const Taps& tx, int w, uint8_t* o) {
#if defined(__x86_64__)
  // resampleRowSse() alone is compiled for SSE4.1, so the processor has to be asked at run time;
  // the static keeps the answer.
  static const bool kSse41 = __builtin_cpu_supports("sse4.1");
  if (kSse41) {
    resampleRowSse(t, tx, w, o);
    return;
  }
#endif
  // Same arithmetic as resampleRowSse(). A change in one needs the same change in the other, or
  // results differ between machines.
  for (int x = 0; x < w; ++x) {
    uint32_t acc[4] = {0, 0, 0, 0};
    for (int k = tx.start[x], e = k + tx.count[x]; k < e; ++k) {
      const uint16_t* p = t + tx.index[k] * 4;
      for (int c = 0; c < 4; ++c) acc[c] += p[c] * tx.weight[k];
    }
    for (int c = 0; c < 4; ++c)
      o[x * 4 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (acc[c] + (1u << 19)) >> 20));
  }
}

Image ResizeImage(const Image& src, int w, int h) {
  Image out;
  // An empty source or a size out of range gives an empty image. Channels are averaged
  // independently, so colour hidden under transparent pixels bleeds in unless the source is
  // premultiplied.
  if (src.empty() || w <= 0 || h <= 0 || w > 16384 || h > 16384) return out;
  out.width = w;
  out.height = h;
  if (w == src.width && h == src.height) {
    out.rgba = src.rgba;
    return out;
  }
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  // Separable: columns first (contiguous rows, vectorised by the compiler) into 8.8 fixed
  // point at the source width, then along each of the fewer output rows.
  Taps tx = makeTaps(src.width, w), ty = makeTaps(src.height, h);
  const int sw4 = src.width * 4;
  std::vector<uint16_t> tmp(static_cast<size_t>(sw4) * h);
  std::vector<uint32_t> acc(static_cast<size_t>(sw4));
  for (int y = 0; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), 0u);
    for (int k = ty.start[y], e = k + ty.count[y]; k < e; ++k) {
      const uint8_t* row = src.at(0, ty.index[k]);
      uint32_t wq = ty.weight[k];
      uint32_t* a = acc.data();
      for (int i = 0; i < sw4; ++i) a[i] += row[i] * wq;
    }
    uint16_t* t = tmp.data() + static_cast<size_t>(y) * sw4;
    // Goes from 12 fraction bits to 8: a full channel sums to 255 * 4096 = 1044480 and becomes
    // 65280, which fits 16 bits.
    for (int i = 0; i < sw4; ++i) t[i] = static_cast<uint16_t>((acc[i] + 8) >> 4);
  }
  for (int y = 0; y < h; ++y) resampleRow(tmp.data() + static_cast<size_t>(y) * sw4, tx, w, out.at(0, y));
  return out;
}

// ---- Texture ----

std::shared_ptr<Texture> Texture::FromImage(const Image& straight, std::string name) {
  Image img = straight;
  Premultiply(img);
  return FromPremultiplied(std::move(img), std::move(name));
}

std::shared_ptr<Texture> Texture::FromPremultiplied(Image premultiplied, std::string name) {
  std::shared_ptr<Texture> t(new Texture());
  t->name_ = std::move(name);
  t->id_ = g_nextId++;
  // Pixels that do not match the stated size are replaced by one transparent pixel, so the caller
  // gets a usable texture and not null.
  if (premultiplied.empty() ||
      premultiplied.rgba.size() != static_cast<size_t>(premultiplied.width) * premultiplied.height * 4) {
    premultiplied.width = premultiplied.height = 1;
    premultiplied.rgba.assign(4, 0);
  }
  t->image_ = std::move(premultiplied);
  t->scanOpaque();
  return t;  // the grey twin is made when a greyscale look first draws it
}

std::shared_ptr<Texture> Texture::CreateTarget(int w, int h, std::string name) {
  std::shared_ptr<Texture> t(new Texture());
  t->name_ = std::move(name);
  t->id_ = g_nextId++;
  t->target_ = true;
  t->image_.width = std::clamp(w, 1, kMaxSide);
  t->image_.height = std::clamp(h, 1, kMaxSide);
  t->image_.rgba.assign(static_cast<size_t>(t->image_.width) * t->image_.height * 4, 0);
  // A scan of the blank pixels would give an empty rect, so the whole area counts as content from
  // the start.
  t->content_ = {0, 0, t->image_.width, t->image_.height};
  return t;
}

const std::shared_ptr<Texture>& Texture::White() {
  static std::shared_ptr<Texture> white = [] {
    Image img;
    img.width = img.height = 1;
    img.rgba = {255, 255, 255, 255};
    return FromPremultiplied(std::move(img), "white");
  }();
  return white;
}

namespace {
std::mutex g_liveMutex;
std::unordered_set<const Texture*>& live() {
  static auto* s = new std::unordered_set<const Texture*>();  // outlives static teardown
  return *s;
}
}  // namespace

Texture::Texture() {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  live().insert(this);
}

Texture::~Texture() {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  live().erase(this);
}

Texture::LiveStats Texture::Live() {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  LiveStats s;
  for (const Texture* t : live()) {
    ++s.count;
    s.bytes += t->image_.rgba.capacity() + t->grey_.rgba.capacity();
  }
  return s;
}

const Image& Texture::grey() const {
  // After MarkChanged() the versions differ, so the twin is rebuilt on the next call here and not
  // on each change.
  if (greyVersion_ != version_) rebuildGrey();
  return grey_;
}

void Texture::SetPixels(Image premultiplied) {
  if (premultiplied.rgba.size() != static_cast<size_t>(premultiplied.width) * premultiplied.height * 4 ||
      premultiplied.empty())
    return;
  image_ = std::move(premultiplied);
  ++version_;
  scanOpaque();
  if (!grey_.empty()) rebuildGrey();  // only a twin already in use is kept up to date
}

void Texture::MarkChanged() {
  ++version_;
  // These answers hold for any pixels, so nothing has to be scanned after each pass into a target.
  opaque_ = false;
  hasHull_ = false;
  content_ = {0, 0, image_.width, image_.height};
}

void Texture::scanOpaque() {
  opaque_ = true;
  int minX = image_.width, minY = image_.height, maxX = -1, maxY = -1;
  for (int y = 0; y < image_.height; ++y) {
    const uint8_t* row = image_.at(0, y);
    for (int x = 0; x < image_.width; ++x) {
      uint8_t a = row[x * 4 + 3];
      if (a != 255) opaque_ = false;
      if (a) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = y;
      }
    }
  }
  // Visible columns 3 to 7 give x = 3 and width 5. maxX is still -1 when no pixel has alpha, which
  // gives an empty rect.
  content_ = maxX < 0 ? RectI{0, 0, 0, 0} : RectI{minX, minY, maxX - minX + 1, maxY - minY + 1};
  raster::ComputeHull(reinterpret_cast<const uint32_t*>(image_.rgba.data()), image_.width, image_.height, hull_);
  hasHull_ = true;
}

void Texture::rebuildGrey() const {
  grey_.width = image_.width;
  grey_.height = image_.height;
  grey_.rgba.resize(image_.rgba.size());
  const uint8_t* s = image_.rgba.data();
  uint8_t* d = grey_.rgba.data();
  for (size_t i = 0, n = image_.rgba.size(); i < n; i += 4) {
    // Luma of premultiplied values stays premultiplied (weights sum to one).
    uint8_t l = Luma8(s[i], s[i + 1], s[i + 2]);
    // The cap keeps rounding in the luma from lifting a channel above alpha, which premultiplied
    // pixels do not allow.
    d[i] = d[i + 1] = d[i + 2] = std::min(l, s[i + 3]);
    d[i + 3] = s[i + 3];
  }
  greyVersion_ = version_;
}

std::shared_ptr<Sprite> Sprite::Create(TexturePtr tex, RectI rect, Vec2 pivot, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  if (!tex) tex = Textures::Placeholder();
  // An empty rect means the whole texture. Others are clipped: {48, 0, 32, 32} on a 64 x 64
  // texture becomes {48, 0, 16, 32}, and one wholly outside becomes the whole texture too.
  if (rect.empty()) rect = {0, 0, tex->width(), tex->height()};
  s->rect = rect.Intersect({0, 0, tex->width(), tex->height()});
  if (s->rect.empty()) s->rect = {0, 0, tex->width(), tex->height()};
  s->texture = std::move(tex);
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  s->name = s->texture->name();
  return s;
}

// ---- cache ----

namespace Textures {
namespace {
// mu guards the three containers. reported holds the paths already warned about, so each is logged
// once until Clear().
struct Cache {
  std::mutex mu;
  // Weak: a picture stays in memory while something shows or holds it, not for the whole run.
  std::map<std::string, std::weak_ptr<Texture>> textures;
  std::map<std::string, std::weak_ptr<Sprite>> sprites;
  std::set<std::string> reported;
};
Cache& cache() {
  static Cache c;
  return c;
}

// Resolves a relative asset path; empty when it is absolute or climbs out.
std::filesystem::path resolve(const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return {};
  std::filesystem::path rel(relative);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return {};
  // Refuses any ".." part, even in "a/../b", which would stay inside; a name such as "a..b"
  // passes.
  for (const auto& part : rel) {
    if (part == "..") return {};
  }
  return Paths::AssetsDir() / rel;
}
}  // namespace

const TexturePtr& Placeholder() {
  static TexturePtr ph = [] {
    Image img;
    img.width = img.height = 64;
    img.rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        bool m = ((x / 8) + (y / 8)) % 2 == 0;
        uint8_t* p = img.at(x, y);
        p[0] = m ? 255 : 0;
        p[1] = 0;
        p[2] = m ? 255 : 0;
        p[3] = 255;
      }
    }
    return Texture::FromPremultiplied(std::move(img), "placeholder");
  }();
  return ph;
}

bool IsPlaceholder(const Texture* t) { return t && t == Placeholder().get(); }

bool IsLoaded(const std::string& relative) {
  std::lock_guard lk(cache().mu);
  auto it = cache().textures.find(relative);
  // Art that failed to load counts as loaded too, because Load() stores the placeholder under its
  // path.
  return it != cache().textures.end() && !it->second.expired();
}

bool Exists(const std::string& relative) {
  auto p = resolve(relative);
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

TexturePtr Load(const std::string& relative) {
  Cache& c = cache();
  {
    std::lock_guard lk(c.mu);
    auto it = c.textures.find(relative);
    if (it != c.textures.end())
      if (TexturePtr t = it->second.lock()) return t;
  }
  // The lock is released while the file is read and decoded, so other loads are not held up. Two
  // threads may decode the same picture; the check before storing keeps the first.
  auto p = resolve(relative);
  Image img;
  TexturePtr tex;
  if (p.empty()) {
    std::lock_guard lk(c.mu);
    if (c.reported.insert(relative).second) Log::Warning("Textures: refused path outside the assets: " + relative);
  } else if (!LoadPng(p, img)) {
    std::lock_guard lk(c.mu);
    if (c.reported.insert(relative).second) Log::Warning("Textures: missing or unreadable art " + relative);
  } else {
    tex = Texture::FromImage(img, relative);
  }
  // The placeholder is stored like real art and stays alive, so a failed path is not read again
  // until Clear().
  if (!tex) tex = Placeholder();
  std::lock_guard lk(c.mu);
  // Removes dead entries alone, so the map can stay above 256 while that many textures are in use.
  if (c.textures.size() > 256) std::erase_if(c.textures, [](const auto& e) { return e.second.expired(); });
  if (TexturePtr other = c.textures[relative].lock()) return other;  // another thread was first
  c.textures[relative] = tex;
  return tex;
}

SpritePtr LoadSprite(const std::string& relative, float pixelsPerUnit, Vec2 pivot) {
  // to_string() writes six decimals, so a key reads like "a.png|100.000000|0.500000,0.500000", and
  // pivots that differ only beyond that share a sprite.
  std::string key =
      relative + "|" + std::to_string(pixelsPerUnit) + "|" + std::to_string(pivot.x) + "," + std::to_string(pivot.y);
  {
    std::lock_guard lk(cache().mu);
    auto it = cache().sprites.find(key);
    if (it != cache().sprites.end())
      if (SpritePtr s = it->second.lock()) return s;
  }
  // The mutex must not be held here: Load() locks it too, and one thread cannot lock a std::mutex
  // twice.
  auto s = Sprite::Create(Load(relative), {}, pivot, pixelsPerUnit);
  s->name = relative;
  std::lock_guard lk(cache().mu);
  auto& sprites = cache().sprites;
  if (sprites.size() > 256) std::erase_if(sprites, [](const auto& e) { return e.second.expired(); });
  if (SpritePtr other = sprites[key].lock()) return other;
  sprites[key] = s;
  return s;
}

void Clear() {
  std::lock_guard lk(cache().mu);
  // The entries are weak, so pictures in use live on, but a later Load() decodes a fresh copy
  // beside them. Failed paths are tried and reported anew.
  cache().textures.clear();
  cache().sprites.clear();
  cache().reported.clear();
}

}  // namespace Textures
}  // namespace engine
