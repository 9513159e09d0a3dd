#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine {

Affine2D Affine2D::inverse() const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-20f) return {};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2D::Box Affine2D::Bounds(const Rect& r) const {
  const Vec2 p[4] = {Apply({r.x, r.y}), Apply({r.x, r.yMax()}), Apply({r.xMax(), r.yMax()}), Apply({r.xMax(), r.y})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Vec2& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {{x0, y0}, {x1, y1}};
}

Affine2D Affine2D::Rotate(float degrees) {
  float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

void Renderer::resetFrameState() {
  clips_.clear();
  stats_ = {};
  ++framesDrawn_;
}

// FNV-1a: cheap, and the key only has to tell one frame's draws from another's.
void Renderer::fold(const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = probeKey_;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  probeKey_ = h;
}

void Renderer::foldTexture(const Texture* t) {
  // A render target's pixels come from draws this key already holds; its version moves
  // every time it is drawn into, so only its identity counts.
  uint64_t v[4] = {t ? t->id() : 0u, t && !t->isRenderTarget() ? t->version() : 0u,
                   t ? static_cast<uint64_t>(t->filter()) : 0u, greyscale_ ? 1u : 0u};
  fold(v, sizeof v);
}

void Renderer::BeginProbe() {
  SetRenderTarget(nullptr);
  clips_.clear();
  probing_ = true;
  probeKey_ = 14695981039346656037ull;
  int size[2] = {width(), height()};
  fold(size, sizeof size);
}

uint64_t Renderer::EndProbe() {
  target_.reset();
  clips_.clear();
  probing_ = false;
  return probeKey_;
}

void Renderer::SetRenderTarget(const TexturePtr& target) {
  if (target && !target->isRenderTarget()) return;  // only textures made as targets
  if (target == target_) return;
  target_ = target;
  clips_.clear();
  if (probing_) {
    const char tag = 'T';
    fold(&tag, 1);
    foldTexture(target.get());
    return;
  }
  doSetTarget(target.get());
}

void Renderer::PushClip(RectI r) { clips_.push_back(r.Intersect(clip())); }

void Renderer::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
}

RectI Renderer::clip() const {
  RectI full{0, 0, targetWidth(), targetHeight()};
  return clips_.empty() ? full : clips_.back().Intersect(full);
}

Renderer::PColor Renderer::prepare(Color c) const {
  float a = Clamp01(c.a);
  float r = Clamp01(c.r), g = Clamp01(c.g), b = Clamp01(c.b);
  if (greyscale_) r = g = b = (r * 77 + g * 150 + b * 29) / 256.0f;
  return {r * a, g * a, b * a, a};
}

void Renderer::Clear(Color c) {
  RectI r = clip();
  if (r.empty()) return;
  PColor p = prepare(c);
  if (probing_) {
    const char tag = 'C';
    fold(&tag, 1);
    fold(&r, sizeof r);
    fold(&p, sizeof p);
    return;
  }
  doClear(r, p);
}

void Renderer::DrawQuad(const QuadDraw& q) {
  RectI cl = q.hasClip ? clip().Intersect(q.clip) : clip();
  if (cl.empty()) return;
  RectI src = q.source;
  if (q.texture) {
    RectI whole{0, 0, q.texture->width(), q.texture->height()};
    src = src.empty() ? whole : src.Intersect(whole);
    if (src.empty()) return;
  }
  PColor t = prepare(q.tint);
  if (t.a <= 0 && q.blend == BlendMode::Alpha) return;
  if (probing_) {
    const char tag = 'Q';
    fold(&tag, 1);
    foldTexture(q.texture);
    fold(&src, sizeof src);
    fold(q.corners, sizeof q.corners);
    fold(&t, sizeof t);
    fold(&q.blend, sizeof q.blend);
    fold(&cl, sizeof cl);
    return;
  }
  ++stats_.draws;
  stats_.triangles += 2;
  doQuad(q.texture, src, q.corners, t, q.blend, cl);
}

void Renderer::DrawSprite(const Texture* tex, RectI source, const Affine2D& xf, Color tint, BlendMode blend) {
  QuadDraw q;
  q.texture = tex;
  if (tex && source.empty()) source = {0, 0, tex->width(), tex->height()};
  q.source = source;
  float w = static_cast<float>(source.w), h = static_cast<float>(source.h);
  q.corners[0] = xf.Apply({0, 0});
  q.corners[1] = xf.Apply({w, 0});
  q.corners[2] = xf.Apply({w, h});
  q.corners[3] = xf.Apply({0, h});
  q.tint = tint;
  q.blend = blend;
  DrawQuad(q);
}

void Renderer::FillRect(float x, float y, float w, float h, Color c) {
  QuadDraw q;
  q.corners[0] = {x, y};
  q.corners[1] = {x + w, y};
  q.corners[2] = {x + w, y + h};
  q.corners[3] = {x, y + h};
  q.tint = c;
  DrawQuad(q);
}

void Renderer::DrawTriangles(const Texture* tex, const Vertex* v, int nv, const int* idx, int ni, BlendMode blend) {
  if (!v || nv < 3) return;
  RectI cl = clip();
  if (cl.empty()) return;
  // Colours go in premultiplied (and greyed for the look) like every other draw.
  std::vector<Vertex>& pv = scratchVertices_;
  pv.assign(v, v + nv);
  for (auto& x : pv) {
    PColor p = prepare(x.color);
    x.color = {p.r, p.g, p.b, p.a};
  }
  std::vector<int>& checked = scratchIndices_;
  checked.clear();
  if (idx) {
    checked.reserve(ni);
    for (int i = 0; i + 2 < ni; i += 3) {
      if (idx[i] < 0 || idx[i] >= nv || idx[i + 1] < 0 || idx[i + 1] >= nv || idx[i + 2] < 0 || idx[i + 2] >= nv)
        continue;
      checked.insert(checked.end(), {idx[i], idx[i + 1], idx[i + 2]});
    }
  } else {
    for (int i = 0; i + 2 < nv; i += 3) checked.insert(checked.end(), {i, i + 1, i + 2});
  }
  if (checked.empty()) return;
  if (probing_) {
    const char tag = 'V';
    fold(&tag, 1);
    foldTexture(tex);
    fold(pv.data(), pv.size() * sizeof(Vertex));
    fold(checked.data(), checked.size() * sizeof(int));
    fold(&blend, sizeof blend);
    fold(&cl, sizeof cl);
    return;
  }
  ++stats_.draws;
  stats_.triangles += static_cast<int>(checked.size() / 3);
  doTriangles(tex, pv.data(), nv, checked.data(), static_cast<int>(checked.size()), blend, cl);
}

Image Renderer::ReadPixels(RectI r) {
  r = r.Intersect({0, 0, targetWidth(), targetHeight()});
  if (r.empty()) return {};
  if (probing_) {
    // What is read back may steer what is drawn next: such a frame never matches.
    static uint64_t reads = 0;
    probeKey_ ^= ++reads * 0x9E3779B97F4A7C15ull;
    return {};
  }
  return doReadPixels(r);
}

Image Renderer::ReadFrame(int w, int h) {
  Image full = doReadFrame();
  if (full.empty() || w <= 0 || h <= 0) return {};
  if (w == full.width && h == full.height) return full;
  return ResizeImage(full, w, h);
}

}  // namespace engine

namespace engine {

bool SoftwareGlOnly() {
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::string(forced) != "0") return true;
#ifdef __linux__
  std::error_code ec;
  return !std::filesystem::exists("/dev/dri", ec);
#else
  return false;
#endif
}

WindowExposure::WindowExposure(SDL_Window* window) : windowId_(window ? SDL_GetWindowID(window) : 0) {
  SDL_AddEventWatch(&WindowExposure::watch, this);
}

WindowExposure::~WindowExposure() { SDL_DelEventWatch(&WindowExposure::watch, this); }

bool WindowExposure::Take() {
  bool p = pending_;
  pending_ = false;
  return p;
}

int WindowExposure::watch(void* self, SDL_Event* e) {
  auto* w = static_cast<WindowExposure*>(self);
  if (e->type != SDL_WINDOWEVENT || e->window.windowID != w->windowId_) return 0;
  switch (e->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: w->pending_ = true; break;
    default: break;
  }
  return 0;
}

}  // namespace engine
