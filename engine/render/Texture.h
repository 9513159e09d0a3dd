#pragma once
// Textures: RGBA8 pixels, premultiplied alpha, rows top to bottom.
//
// A texture's greyscale twin is made the first time a greyscale look draws it, so the
// look is a swap of source pixels, never a pass over the frame.
// Back-ends keep their own copies (GPU textures) keyed by id() and refreshed when
// version() changes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Integer pixel rectangle, origin top-left, y down (image and frame coordinates).
struct RectI {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr RectI() = default;
  constexpr RectI(int x, int y, int w, int h) : x(x), y(y), w(w), h(h) {}
  constexpr bool empty() const { return w <= 0 || h <= 0; }
  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }
  constexpr RectI Intersect(const RectI& o) const {
    int l = x > o.x ? x : o.x, t = y > o.y ? y : o.y;
    int r = right() < o.right() ? right() : o.right(), b = bottom() < o.bottom() ? bottom() : o.bottom();
    return r > l && b > t ? RectI{l, t, r - l, b - t} : RectI{l, t, 0, 0};
  }
  constexpr bool operator==(const RectI&) const = default;
};

// A plain RGBA8 picture (straight or premultiplied as the producer says), rows top to bottom.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// PNG files: decoded with stb_image (straight alpha), sizes capped at 8192 x 8192.
bool LoadPng(const std::filesystem::path& p, Image& out);
bool DecodePng(const void* data, size_t size, Image& out);
bool SavePng(const std::filesystem::path& p, const Image& img);

void Premultiply(Image& img);
void Unpremultiply(Image& img);
// Rec. 601 luma, the same weights everywhere the greyscale look is made.
inline uint8_t Luma8(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}
// Box/bilinear resample to a new size (read-back at the recorder's size).
Image ResizeImage(const Image& src, int w, int h);

enum class FilterMode { Bilinear, Point };

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // From straight-alpha RGBA (a decoded PNG): premultiplies and makes the grey twin.
  static std::shared_ptr<Texture> FromImage(const Image& straight, std::string name = {});
  // From pixels that are already premultiplied.
  static std::shared_ptr<Texture> FromPremultiplied(Image premultiplied, std::string name = {});
  // A render target: cleared to transparent; a renderer draws into it (Renderer::SetRenderTarget).
  static std::shared_ptr<Texture> CreateTarget(int w, int h, std::string name = {});
  // A solid 1x1 white texture, for untextured drawing through the textured path.
  static const std::shared_ptr<Texture>& White();

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const std::string& name() const { return name_; }
  uint32_t id() const { return id_; }
  uint64_t version() const { return version_; }
  bool isRenderTarget() const { return target_; }
  // True when every pixel has alpha 255 (lets the rasteriser skip blending).
  bool opaque() const { return opaque_; }
  // Bounding box of the pixels with alpha > 0 (empty for a fully clear texture); the
  // rasteriser skips what lies outside it.
  RectI contentBounds() const { return content_; }
  // Tighter: a convex region in texel coordinates as kHullPlanes half-planes (a, b, c) with
  // a*u + b*v <= c; null when unknown (render targets).
  static constexpr int kHullPlanes = 16;
  const float* contentHull() const { return hasHull_ ? hull_ : nullptr; }
  FilterMode filter() const { return filter_; }
  void setFilter(FilterMode f) { filter_ = f; }

  // Premultiplied RGBA, rows top to bottom. For a render target these are valid once the
  // renderer has left the target (SetRenderTarget to something else or EndFrame).
  const Image& image() const { return image_; }
  // The greyscale twin (same size, premultiplied, r = g = b).
  const Image& grey() const;
  // Replaces the pixels (premultiplied); bumps the version, rebuilds the twin.
  void SetPixels(Image premultiplied);

  // Used by the back-ends.
  Image& mutableImage() { return image_; }
  void MarkChanged();  // pixels were written in place: new version, twin rebuilt on demand

  // Textures alive now and their pixel bytes, twins included (benches, leak tests).
  struct LiveStats {
    size_t count = 0;
    size_t bytes = 0;
  };
  static LiveStats Live();

 private:
  Texture();
  void rebuildGrey() const;
  void scanOpaque();

  Image image_;
  mutable Image grey_;
  mutable uint64_t greyVersion_ = 0;
  std::string name_;
  uint32_t id_ = 0;
  uint64_t version_ = 1;
  bool target_ = false;
  bool opaque_ = false;
  RectI content_;
  float hull_[3 * kHullPlanes] = {};
  bool hasHull_ = false;
  FilterMode filter_ = FilterMode::Bilinear;
};

using TexturePtr = std::shared_ptr<Texture>;

// A picture in a texture: rect in texture pixels (origin top-left, y down), pivot normalised
// with (0, 0) at the sprite's bottom-left and (0.5, 0.5) its centre, pixels per world unit,
// and nine-slice borders in pixels (left, bottom, right, top).
struct Sprite {
  TexturePtr texture;
  RectI rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  float border[4] = {0, 0, 0, 0};
  std::string name;

  static std::shared_ptr<Sprite> Create(TexturePtr tex, RectI rect = {}, Vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.0f);
  // Size in world units.
  Vec2 size() const { return {rect.w / pixelsPerUnit, rect.h / pixelsPerUnit}; }
};
using SpritePtr = std::shared_ptr<Sprite>;

// Texture cache over the built-in assets directory: it hands out the same texture while
// something holds it and decodes the file again once nothing does. A missing or damaged file logs one
// line (once per path) and yields the placeholder, so callers never get null.
namespace Textures {
// `relative` is under engine::Paths::AssetsDir(), e.g. "art/bg/forest.png". Paths that
// climb out of the assets directory are refused (placeholder).
TexturePtr Load(const std::string& relative);
// Whether the picture is in memory now (held by something), without loading it.
bool IsLoaded(const std::string& relative);
// Whether Load would find a real file (no placeholder, no log line).
bool Exists(const std::string& relative);
// A sprite over the whole texture, cached with it.
SpritePtr LoadSprite(const std::string& relative, float pixelsPerUnit = 100.0f, Vec2 pivot = {0.5f, 0.5f});
// Magenta and black checker, 64 x 64.
const TexturePtr& Placeholder();
bool IsPlaceholder(const Texture* t);
void Clear();  // drops the cache (tests, scene unload)
}  // namespace Textures

}  // namespace engine
