/*
 * Converts points between world, viewport, screen and target pixels for an orthographic view, and
 * draws the scene through it. The conversions build on one another: dot products with the camera's
 * rotated axes give viewport coordinates, the pixel rectangle turns those into screen points, and
 * a y flip gives target pixels. Render sets target, clip and greyscale, culls and sorts the
 * drawables by the same axes, draws them, then restores clip and greyscale.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SortingGroup.h"
#include "engine/input/Input.h"
#include "engine/render/Drawables.h"
#include "engine/render/RenderPipeline.h"

namespace engine {

namespace {
struct Basis {
  Vec3 pos, right, up, fwd;
};
Basis basisOf(const Camera& c) {
  Transform& t = const_cast<Camera&>(c).transform();
  Quat q = t.rotation();
  return {t.position(), q * Vec3{1, 0, 0}, q * Vec3{0, 1, 0}, q * Vec3{0, 0, 1}};
}
}  // namespace

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : Engine::Get().FindObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->object().tag() == "MainCamera") return c;
    // Remembered only as the fallback; the loop goes on because a tagged camera may still follow.
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Engine::Get().FindObjectsOfType<Camera>()) {
    if (c->isActiveAndEnabled()) out.push_back(c);
  }
  // Stable, so cameras of equal depth keep the order in which the engine returned them.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

int Camera::targetWidth() const {
  if (targetTexture) return targetTexture->width();
  if (Renderer* r = RenderPipeline::renderer()) return r->width();
  return std::max(1, Screen::width());
}

int Camera::targetHeight() const {
  if (targetTexture) return targetTexture->height();
  if (Renderer* r = RenderPipeline::renderer()) return r->height();
  return std::max(1, Screen::height());
}

Rect Camera::pixelRect() const {
  float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
  // Edges are clamped rather than the size, so a viewport hanging over the target is cut, not
  // shifted: x -0.5 with width 1 on an 800-pixel target gives 0 to 400.
  float x0 = Clamp01(viewport.x), y0 = Clamp01(viewport.y);
  float x1 = Clamp01(viewport.xMax()), y1 = Clamp01(viewport.yMax());
  return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Basis b = basisOf(*this);
  Vec3 d = world - b.pos;
  float halfH = orthographicSize > 1e-6f ? orthographicSize : 1e-6f, halfW = halfH * aspect();
  // Offsets of -half to +half become 0 to 1. With orthographicSize 5, a point 2.5 units above the
  // centre gives (2.5 / 5 + 1) * 0.5 = 0.75. z stays a distance in world units.
  return {(Vec3::Dot(d, b.right) / halfW + 1) * 0.5f, (Vec3::Dot(d, b.up) / halfH + 1) * 0.5f, Vec3::Dot(d, b.fwd)};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
  Basis b = basisOf(*this);
  float halfH = orthographicSize, halfW = halfH * aspect();
  return b.pos + b.right * ((vp.x * 2 - 1) * halfW) + b.up * ((vp.y * 2 - 1) * halfH) + b.fwd * vp.z;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 vp = WorldToViewportPoint(world);
  Rect r = pixelRect();
  return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Rect r = pixelRect();
  // A viewport without width or height has no inverse, so that axis falls back to its middle.
  float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
  float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
  return ViewportToWorldPoint({vx, vy, screen.z});
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  Basis b = basisOf(*this);
  return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}), b.fwd.normalized()};
}

bool Camera::IntersectsFrustum(Vec3 c, Vec3 e) const {
  Basis b = basisOf(*this);
  Vec3 d = c - b.pos;
  // Centre and half extents of the box seen along the camera's axes.
  auto extentAlong = [&](Vec3 axis) {
    // Half length of the box's shadow on an axis. Absolute values make the corners add up whatever
    // the signs: axis (0.6, 0.8, 0) with extents (1, 2, 0) gives 0.6 + 1.6 = 2.2.
    return std::fabs(axis.x) * std::fabs(e.x) + std::fabs(axis.y) * std::fabs(e.y) + std::fabs(axis.z) * std::fabs(e.z);
  };
  float vx = Vec3::Dot(d, b.right), vy = Vec3::Dot(d, b.up), vz = Vec3::Dot(d, b.fwd);
  float ex = extentAlong(b.right), ey = extentAlong(b.up), ez = extentAlong(b.fwd);
  float halfH = orthographicSize, halfW = halfH * aspect();
  if (vx + ex < -halfW || vx - ex > halfW) return false;
  if (vy + ey < -halfH || vy - ey > halfH) return false;
  if (vz + ez < nearClipPlane || vz - ez > farClipPlane) return false;
  return true;
}

Vec2 Camera::WorldToPixel(Vec3 world) const {
  Vec3 s = WorldToScreenPoint(world);
  return {s.x, static_cast<float>(targetHeight()) - s.y};
}

Affine2D Camera::PlaneToPixel(const Mat4& m) const {
  // An orthographic view has no perspective divide, so the map is affine and three points fix it:
  // the origin gives the translation, the two unit steps give the columns.
  Vec2 o = WorldToPixel(m.MultiplyPoint({0, 0, 0}));
  Vec2 px = WorldToPixel(m.MultiplyPoint({1, 0, 0})) - o;
  Vec2 py = WorldToPixel(m.MultiplyPoint({0, 1, 0})) - o;
  return {px.x, px.y, py.x, py.y, o.x, o.y};
}

float Camera::unitsPerPixel() const {
  Rect r = pixelRect();
  return r.height > 0 ? 2 * orthographicSize / r.height : 1.0f;
}

float Camera::ViewDepth(Vec3 world) const {
  Basis b = basisOf(*this);
  return Vec3::Dot(world - b.pos, b.fwd);
}

void Camera::Render() {
  Renderer* r = RenderPipeline::renderer();
  if (!r) return;
  r->SetRenderTarget(targetTexture);
  Rect pr = pixelRect();
  int th = targetHeight();
  // The clip box counts from the top, so its y is the target height less the rectangle's upper
  // edge: the lower half of a 600-pixel target starts at 600 - 300 = 300.
  RectI box{static_cast<int>(std::lround(pr.x)), static_cast<int>(std::lround(th - pr.yMax())),
            static_cast<int>(std::lround(pr.width)), static_cast<int>(std::lround(pr.height))};
  r->PushClip(box);
  bool wasGrey = r->greyscale();
  r->SetGreyscale(greyscale);
  if (clearFlags == CameraClear::SolidColor) r->Clear(backgroundColor);

  struct Item {
    Drawable* d;
    DrawOrderKey key;
  };
  std::vector<Item> items;
  for (Drawable* d : Engine::Get().FindObjectsOfType<Drawable>()) {
    if (!d->isActiveAndEnabled()) continue;
    // The & 31 keeps the shift within the mask's 32 bits, so layer 33 tests the same bit as layer
    // 1.
    if (!(cullingMask & (1 << (d->object().layer() & 31)))) continue;
    Vec3 c, e;
    d->GetBounds(c, e);
    // A negative x extent marks a drawable without usable bounds; it skips the frustum test.
    if (e.x >= 0 && !IntersectsFrustum(c, e)) continue;
    items.push_back({d, DrawOrderKey::For(d->object(), d->sortingOrder, ViewDepth(d->sortPosition()),
                                          [this](Vec3 w) { return ViewDepth(w); })});
  }
  // Sorting order first, then farther before nearer (groups as one); creation order breaks ties.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return DrawOrderKey::Before(a.key, b.key); });
  for (const Item& it : items) it.d->Draw(*r, *this);
  RenderPipeline::DrawCameraLayers(*r, *this);

  r->SetGreyscale(wasGrey);
  r->PopClip();
  // A camera that drew into a texture hands the target back to the frame for whatever draws next.
  if (targetTexture) r->SetRenderTarget(nullptr);
}

}  // namespace engine
