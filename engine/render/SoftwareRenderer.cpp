// The "software" back-end: our rasteriser into an RGBA buffer, optionally shown in a window.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Raster.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

raster::Blend toBlend(BlendMode b) { return b == BlendMode::Additive ? raster::Blend::Add : raster::Blend::Over; }

class SoftwareRenderer : public Renderer {
 public:
  SoftwareRenderer(int w, int h, SDL_Window* window) : window_(window) {
    if (window_) {
      SDL_GetWindowSize(window_, &w, &h);
    }
    allocate(w, h);
  }
  ~SoftwareRenderer() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
  }

  const char* name() const override { return "software"; }
  int width() const override { return frame_.width; }
  int height() const override { return frame_.height; }
  void Resize(int w, int h) override {
    if (w != frame_.width || h != frame_.height) allocate(w, h);
  }

  void BeginFrame() override {
    if (window_) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      Resize(w, h);
    }
    SetRenderTarget(nullptr);
    resetFrameState();
  }

  void EndFrame() override {
    SetRenderTarget(nullptr);
    if (window_) present();
  }

 protected:
  void doSetTarget(Texture* t) override {
    if (current_) current_->MarkChanged();
    current_ = t;
    if (t) {
      Image& img = t->mutableImage();
      canvas_ = {reinterpret_cast<uint32_t*>(img.rgba.data()), img.width, img.height, img.width};
    } else {
      canvas_ = {reinterpret_cast<uint32_t*>(frame_.rgba.data()), frame_.width, frame_.height, frame_.width};
    }
  }

  void doClear(RectI r, PColor c) override {
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    uint32_t px = static_cast<uint32_t>(q(c.r)) | (static_cast<uint32_t>(q(c.g)) << 8) |
                  (static_cast<uint32_t>(q(c.b)) << 16) | (static_cast<uint32_t>(q(c.a)) << 24);
    raster::Fill(canvas_, r, px);
  }

  void doQuad(const Texture* tex, RectI src, const Vec2 c[4], PColor t, BlendMode b, RectI clip) override {
    raster::Tint tint = raster::MakeTint(t.r, t.g, t.b, t.a);
    raster::Sampler s;
    if (tex) s = sampler(tex);
    // A parallelogram takes the fast path; anything else is two triangles like on the GPU.
    Vec2 d = c[0] + c[2] - c[1] - c[3];
    if (std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f) {
      raster::DrawParallelogram(canvas_, clip, tex ? &s : nullptr, src, c[0], c[1], c[3], tint, toBlend(b));
      return;
    }
    float u0 = static_cast<float>(src.x), v0 = static_cast<float>(src.y);
    float u1 = static_cast<float>(src.right()), v1 = static_cast<float>(src.bottom());
    raster::RVertex v[4] = {{c[0].x, c[0].y, u0, v0, t.r, t.g, t.b, t.a},
                            {c[1].x, c[1].y, u1, v0, t.r, t.g, t.b, t.a},
                            {c[2].x, c[2].y, u1, v1, t.r, t.g, t.b, t.a},
                            {c[3].x, c[3].y, u0, v1, t.r, t.g, t.b, t.a}};
    raster::RVertex a[3] = {v[0], v[1], v[2]}, bb[3] = {v[0], v[2], v[3]};
    raster::DrawTriangle(canvas_, clip, tex ? &s : nullptr, a, toBlend(b));
    raster::DrawTriangle(canvas_, clip, tex ? &s : nullptr, bb, toBlend(b));
  }

  void doTriangles(const Texture* tex, const Vertex* v, int, const int* idx, int ni, BlendMode b, RectI clip) override {
    raster::Sampler s;
    if (tex) s = sampler(tex);
    float tw = tex ? static_cast<float>(tex->width()) : 1.0f, th = tex ? static_cast<float>(tex->height()) : 1.0f;
    for (int i = 0; i + 2 < ni; i += 3) {
      raster::RVertex rv[3];
      for (int k = 0; k < 3; ++k) {
        const Vertex& x = v[idx[i + k]];
        rv[k] = {x.position.x, x.position.y, x.uv.x * tw, x.uv.y * th, x.color.r, x.color.g, x.color.b, x.color.a};
      }
      raster::DrawTriangle(canvas_, clip, tex ? &s : nullptr, rv, toBlend(b));
    }
  }

  Image doReadPixels(RectI r) override {
    Image out;
    out.width = r.w;
    out.height = r.h;
    out.rgba.resize(static_cast<size_t>(r.w) * r.h * 4);
    for (int y = 0; y < r.h; ++y) {
      std::memcpy(out.at(0, y), canvas_.px + static_cast<size_t>(r.y + y) * canvas_.stride + r.x, static_cast<size_t>(r.w) * 4);
    }
    return out;
  }

  Image doReadFrame() override { return frame_; }

 private:
  raster::Sampler sampler(const Texture* tex) const {
    const Image& img = greyscale() ? tex->grey() : tex->image();
    raster::Sampler s;
    s.px = reinterpret_cast<const uint32_t*>(img.rgba.data());
    s.width = img.width;
    s.height = img.height;
    s.bilinear = tex->filter() == FilterMode::Bilinear;
    s.opaque = tex->opaque();
    s.content = tex->contentBounds();
    s.hull = tex->contentHull();
    s.hullPlanes = s.hull ? raster::kHullPlanes : 0;
    return s;
  }

  void allocate(int w, int h) {
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    frame_.width = w;
    frame_.height = h;
    frame_.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 3; i < frame_.rgba.size(); i += 4) frame_.rgba[i] = 255;
    if (!current_) canvas_ = {reinterpret_cast<uint32_t*>(frame_.rgba.data()), w, h, w};
  }

  void present() {
    if (!sdl_) {
      // SDL's renderer only carries our finished picture to the screen.
      sdl_ = SDL_CreateRenderer(window_, -1, 0);
      if (!sdl_) {
        Log::Error(std::string("Renderer: cannot present to the window: ") + SDL_GetError());
        window_ = nullptr;
        return;
      }
    }
    if (!texture_ || texW_ != frame_.width || texH_ != frame_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame_.width, frame_.height);
      texW_ = frame_.width;
      texH_ = frame_.height;
      if (!texture_) return;
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(texture_, nullptr, frame_.rgba.data(), frame_.width * 4);
    SDL_RenderCopy(sdl_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdl_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  Image frame_;
  raster::Canvas canvas_;
  Texture* current_ = nullptr;
};

}  // namespace

std::unique_ptr<Renderer> MakeSoftwareRenderer(int w, int h, int /*threads*/) {
  return std::make_unique<SoftwareRenderer>(w, h, nullptr);
}

std::unique_ptr<Renderer> MakeSoftwareWindowRenderer(SDL_Window* window, int /*threads*/) {
  if (!window) return nullptr;
  return std::make_unique<SoftwareRenderer>(0, 0, window);
}

}  // namespace engine
