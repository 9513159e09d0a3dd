// The "sdl" back-end: SDL2's accelerated renderer on a window. Every primitive goes through
// SDL_RenderGeometry with a premultiplied-alpha blend mode; the frame is drawn into an
// off-screen target first so it can still be read back after it was presented.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Carries out the base renderer's target, clear, quad, triangle and read-back hooks with SDL
// calls, keeping GPU copies of the engine textures it draws. MakeSdlRenderer vets an SDL_Renderer
// and hands it to SdlRenderer, which owns it from then on. BeginFrame fits the frame texture to
// the output and drops copies of dead textures; quads and triangles then meet in geometry, which
// gets its source through sampling and entry; EndFrame copies the frame texture to the window.
// These steps share SDL's current target, so code that switches it for a moment must put it back
// to match current_.
SDL_BlendMode premultipliedOver() {
  // Composed once, on the first call. Result = source + destination * (1 - source alpha):
  // half-covering red (128, 0, 0, 128) over white gives red 128 + 127 = 255 and green 0 + 127 =
  // 127.
  static SDL_BlendMode m =
      SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                 SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  return m;
}
SDL_BlendMode premultipliedAdd() {
  // Source and destination are summed in all four channels and saturate: 200 + 100 is stored as
  // 255.
  static SDL_BlendMode m = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
  return m;
}
SDL_BlendMode premultipliedMask() {
  // The source colour is ignored; its alpha scales the destination's colour and alpha alike, which
  // keeps the destination premultiplied. With source alpha 128, (100, 50, 0, 200) becomes about
  // (50, 25, 0, 100).
  static SDL_BlendMode m =
      SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                 SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  return m;
}
SDL_BlendMode sdlBlend(BlendMode b) {
  switch (b) {
    case BlendMode::Additive: return premultipliedAdd();
    case BlendMode::Mask: return premultipliedMask();
    default: return premultipliedOver();
  }
}

SDL_Color toSdl(float r, float g, float b, float a) {
  // Clamping comes before the narrowing cast: 1.2 would give 306, which wraps to 50 in a Uint8.
  // Rounding is to nearest, so 0.5 becomes 128.
  auto q = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
  return {q(r), q(g), q(b), q(a)};
}

class SdlRenderer : public Renderer {
 public:
  // fitFrame runs here so that width() and height() hold real values before the first BeginFrame.
  SdlRenderer(SDL_Window* window, SDL_Renderer* r) : sdl_(r), exposure_(window) { fitFrame(); }
  bool WindowNeedsRedraw() override { return exposure_.Take(); }
  ~SdlRenderer() override {
    // Textures go before the renderer, because SDL_DestroyRenderer frees the textures that belong
    // to it and their handles would then dangle. Entry has no destructor, so they are released by
    // hand.
    for (auto& [id, e] : cache_) destroy(e);
    if (frameTex_) SDL_DestroyTexture(frameTex_);
    SDL_DestroyRenderer(sdl_);
  }

  const char* name() const override { return "sdl"; }
  int width() const override { return frameW_; }
  int height() const override { return frameH_; }
  // Nothing to do: fitFrame asks SDL for the output size at each BeginFrame.
  void Resize(int, int) override {}

  void BeginFrame() override {
    // A texture target is left before sweep runs, since leaving one reads its pixels back through
    // its cache entry.
    SetRenderTarget(nullptr);
    fitFrame();
    sweep();
    resetFrameState();
    SDL_SetRenderTarget(sdl_, frameTex_);
  }

  void EndFrame() override {
    SetRenderTarget(nullptr);
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_RenderSetClipRect(sdl_, nullptr);
    // The copy replaces what the window's back buffer holds instead of blending with it.
    SDL_SetTextureBlendMode(frameTex_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(sdl_, frameTex_, nullptr, nullptr);
    SDL_RenderPresent(sdl_);
    // Reads after presenting must find the finished frame; the window's back buffer is undefined
    // once presented.
    SDL_SetRenderTarget(sdl_, frameTex_);
  }

 protected:
  // Switches in two halves: the old target's pixels are copied to the CPU, then the new target's
  // GPU texture is bound. Null means the frame texture.
  void doSetTarget(Texture* t) override {
    if (current_) {
      // Leaving a target: its CPU pixels become valid.
      Entry& e = cache_[current_->id()];
      Image& img = current_->mutableImage();
      SDL_SetRenderTarget(sdl_, e.colour);
      SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4);
      current_->MarkChanged();
      // The GPU copy already holds these pixels, so recording the new version keeps entry from
      // uploading them again. greyVersion stays behind, so the next greyscale draw uploads a new
      // twin.
      e.version = current_->version();
    }
    current_ = t;
    if (t) {
      Entry& e = entry(t);
      SDL_SetRenderTarget(sdl_, e.colour);
    } else {
      SDL_SetRenderTarget(sdl_, frameTex_);
    }
  }

  void doClear(RectI r, PColor c) override {
    // The clip left by the previous draw would otherwise cut the fill.
    setClip(r);
    SDL_Color col = toSdl(c.r, c.g, c.b, c.a);
    // Without blending, the fill overwrites alpha too; blended, a clear to transparent would
    // change nothing.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, col.r, col.g, col.b, col.a);
    SDL_Rect rr{r.x, r.y, r.w, r.h};
    SDL_RenderFillRect(sdl_, &rr);
  }

  void doQuad(const Texture* tex, RectI src, const Vec2 c[4], PColor t, BlendMode b, RectI clip) override {
    SDL_Color col = toSdl(t.r, t.g, t.b, t.a);
    float tw = tex ? static_cast<float>(tex->width()) : 1.0f, th = tex ? static_cast<float>(tex->height()) : 1.0f;
    // Texel edges become 0..1 coordinates: in a texture 64 wide, a source at x = 16 with width 32
    // gives u0 = 0.25 and u1 = 0.75. Without a texture the divisor is 1 and the coordinates go
    // unused.
    float u0 = src.x / tw, v0 = src.y / th, u1 = src.right() / tw, v1 = src.bottom() / th;
    SDL_Vertex v[4] = {{{c[0].x, c[0].y}, col, {u0, v0}},
                       {{c[1].x, c[1].y}, col, {u1, v0}},
                       {{c[2].x, c[2].y}, col, {u1, v1}},
                       {{c[3].x, c[3].y}, col, {u0, v1}}};
    // Two triangles share the diagonal from corner 0 to corner 2, so the corners must run around
    // the quad in order, starting at the source's top-left.
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    geometry(tex, v, 4, kIdx, 6, b, clip);
  }

  void doTriangles(const Texture* tex, const Vertex* v, int nv, const int* idx, int ni, BlendMode b,
                   RectI clip) override {
    // The buffer is a member so its capacity is reused between calls. Vertex order is kept, so the
    // caller's indices stay valid.
    verts_.resize(nv);
    for (int i = 0; i < nv; ++i) {
      verts_[i] = {{v[i].position.x, v[i].position.y},
                   toSdl(v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a),
                   {v[i].uv.x, v[i].uv.y}};
    }
    geometry(tex, verts_.data(), nv, idx, ni, b, clip);
  }

  // Reads from whichever target SDL has bound. A failed read is logged, and the image still comes
  // back at the requested size.
  Image doReadPixels(RectI r) override {
    Image out;
    out.width = r.w;
    out.height = r.h;
    out.rgba.resize(static_cast<size_t>(r.w) * r.h * 4);
    SDL_Rect rr{r.x, r.y, r.w, r.h};
    SDL_RenderSetClipRect(sdl_, nullptr);
    clipSet_ = false;
    if (SDL_RenderReadPixels(sdl_, &rr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), r.w * 4) != 0) {
      Log::Error(std::string("Renderer: read-back failed: ") + SDL_GetError());
    }
    return out;
  }

  Image doReadFrame() override {
    Texture* keep = current_;
    SDL_SetRenderTarget(sdl_, frameTex_);
    Image out;
    out.width = frameW_;
    out.height = frameH_;
    out.rgba.resize(static_cast<size_t>(frameW_) * frameH_ * 4);
    SDL_RenderSetClipRect(sdl_, nullptr);
    clipSet_ = false;
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), frameW_ * 4) != 0) {
      Log::Error(std::string("Renderer: read-back failed: ") + SDL_GetError());
    }
    // Binds the target again directly, leaving current_ untouched and skipping the read-back that
    // doSetTarget does on leaving. The entry exists because doSetTarget made it on entering.
    if (keep) SDL_SetRenderTarget(sdl_, cache_[keep->id()].colour);
    return out;
  }

 private:
  // GPU copies of one engine texture. The weak owner lets the texture die while cached; the
  // versions tell which Texture::version each copy holds, 0 meaning nothing uploaded, since
  // textures start at 1.
  struct Entry {
    std::weak_ptr<const Texture> owner;
    SDL_Texture* colour = nullptr;
    SDL_Texture* grey = nullptr;
    uint64_t version = 0, greyVersion = 0;
    bool target = false;
    int w = 0, h = 0;
  };

  void destroy(Entry& e) {
    if (e.colour) SDL_DestroyTexture(e.colour);
    if (e.grey) SDL_DestroyTexture(e.grey);
    // Null handles make entry and sampling build new textures and make a second destroy harmless.
    e.colour = e.grey = nullptr;
  }

  void sweep() {
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (it->second.owner.expired()) {
        destroy(it->second);
        it = cache_.erase(it);
      } else {
        ++it;
      }
    }
  }

  SDL_Texture* make(int w, int h, bool target, const Texture* t) {
    SDL_Texture* s = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32,
                                       target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, w, h);
    if (!s) {
      Log::Error(std::string("Renderer: cannot create a texture: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureScaleMode(s, t->filter() == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return s;
  }

  // Finds or builds the colour copy and brings it up to date. If creation fails, colour stays null
  // and the next call tries again.
  Entry& entry(const Texture* t) {
    Entry& e = cache_[t->id()];
    // A new entry's empty weak_ptr counts as expired, so it gets its owner here; without one,
    // sweep would drop it at the next frame.
    if (e.owner.expired()) e.owner = t->weak_from_this();
    // An SDL texture cannot change size, so a new size discards both copies.
    if (!e.colour || e.w != t->width() || e.h != t->height()) {
      destroy(e);
      e.w = t->width();
      e.h = t->height();
      e.target = t->isRenderTarget();
      e.colour = make(e.w, e.h, e.target, t);
      e.version = 0;
      if (e.target && e.colour) {
        // Targets start from their CPU pixels (cleared, or what was read back last).
        SDL_UpdateTexture(e.colour, nullptr, t->image().rgba.data(), e.w * 4);
        e.version = t->version();
      }
    }
    if (e.colour && e.version != t->version()) {
      SDL_UpdateTexture(e.colour, nullptr, t->image().rgba.data(), e.w * 4);
      e.version = t->version();
    }
    return e;
  }

  // Picks the colour copy or, in greyscale, the twin, made on first need. entry runs first because
  // it drops a twin of the wrong size.
  SDL_Texture* sampling(const Texture* t) {
    Entry& e = entry(t);
    if (!greyscale()) return e.colour;
    if (!e.grey) {
      e.grey = make(e.w, e.h, false, t);
      e.greyVersion = 0;
    }
    if (e.grey && e.greyVersion != t->version()) {
      SDL_UpdateTexture(e.grey, nullptr, t->grey().rgba.data(), e.w * 4);
      e.greyVersion = t->version();
    }
    return e.grey;
  }

  void setClip(RectI r) {
    SDL_Rect rr{r.x, r.y, r.w, r.h};
    SDL_RenderSetClipRect(sdl_, &rr);
    clipSet_ = true;
  }

  void geometry(const Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni, BlendMode b, RectI clip) {
    setClip(clip);
    SDL_Texture* s = nullptr;
    if (tex) {
      if (tex == current_) return;  // drawing a target into itself is undefined
      s = sampling(tex);
      // Going on with a null texture would draw a solid shape, so the draw is dropped.
      if (!s) return;
      // SDL takes the blend mode from the texture when there is one and from the renderer
      // otherwise. It is set for each draw because one texture may be drawn with different modes.
      SDL_SetTextureBlendMode(s, sdlBlend(b));
      // setFilter does not change the version, so a filter changed after the upload is picked up
      // here.
      SDL_SetTextureScaleMode(s, tex->filter() == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    } else {
      SDL_SetRenderDrawBlendMode(sdl_, sdlBlend(b));
    }
    // Logged once per renderer; a lasting failure would otherwise add a line for every draw.
    if (SDL_RenderGeometry(sdl_, s, v, nv, idx, ni) != 0 && !warned_) {
      warned_ = true;
      Log::Error(std::string("Renderer: SDL_RenderGeometry failed: ") + SDL_GetError());
    }
  }

  void fitFrame() {
    int w = 0, h = 0;
    // With a texture bound, SDL reports that texture's size as the output size, so the window must
    // be the target before asking.
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    // SDL cannot create a texture with a zero side, which an output of size 0 would ask for.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (!frameTex_ || w != frameW_ || h != frameH_) {
      if (frameTex_) SDL_DestroyTexture(frameTex_);
      frameTex_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
      frameW_ = w;
      frameH_ = h;
    }
    SDL_SetRenderTarget(sdl_, frameTex_);
  }

  SDL_Renderer* sdl_;
  SDL_Texture* frameTex_ = nullptr;
  int frameW_ = 0, frameH_ = 0;
  // Engine texture being drawn into, not owned; null while drawing goes to the frame texture.
  Texture* current_ = nullptr;
  std::unordered_map<uint32_t, Entry> cache_;
  std::vector<SDL_Vertex> verts_;
  bool clipSet_ = false;
  bool warned_ = false;
  WindowExposure exposure_;
};

}  // namespace

namespace {
// GL_RENDERER of the renderer's current context, or "" when it is not an OpenGL one.
std::string glRendererName(const SDL_RendererInfo& info) {
  std::string n = info.name;
  // A prefix test: "opengl" and "opengles2" pass, "direct3d11" does not. It comes before the GL
  // call, which needs a current GL context.
  if (n.rfind("opengl", 0) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* s = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}
// Looks for a case-sensitive substring, so extra driver details around the name do not matter. An
// empty name matches nothing.
bool isSoftwareGl(const std::string& glRenderer) {
  for (const char* w : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (glRenderer.find(w) != std::string::npos) return true;
  return false;
}
}  // namespace

// Returns null whenever SDL cannot give a suitable renderer, after destroying any it had created,
// so the caller must be ready to use another back-end.
std::unique_ptr<Renderer> MakeSdlRenderer(SDL_Window* window, bool vsync, bool refuseSoftwareGl) {
  if (!window) return nullptr;
  // Target textures are required because the frame itself is drawn into one.
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
  if (!r) {
    Log::Warning(std::string("Renderer: no accelerated SDL renderer: ") + SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  if (std::string(info.name) == "software") {
    // SDL's own software renderer lacks custom blend modes and is slow; ours is better.
    SDL_DestroyRenderer(r);
    Log::Warning("Renderer: SDL offers only its software renderer");
    return nullptr;
  }
  if (refuseSoftwareGl && isSoftwareGl(glRendererName(info))) {
    SDL_DestroyRenderer(r);
    Log::Info("Renderer: OpenGL here is a software one; drawing with our rasteriser");
    return nullptr;
  }
  // Premultiplied blending must be supported, or the picture would differ from ours.
  SDL_SetRenderDrawBlendMode(r, premultipliedOver());
  if (SDL_SetRenderDrawBlendMode(r, premultipliedOver()) != 0) {
    SDL_DestroyRenderer(r);
    Log::Warning("Renderer: SDL renderer lacks premultiplied blending");
    return nullptr;
  }
  return std::make_unique<SdlRenderer>(window, r);
}

}  // namespace engine
