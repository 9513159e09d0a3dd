/*
 * Keeps a registry of enabled canvases and takes each root through placement, layout, drawing and
 * pointer tests. The first canvas enabled hooks into the engine and render pipeline, and the first
 * draw hook in a frame then lays out all root canvases before anything is drawn. Drawing and
 * hit-testing are separate recursive walks over the same tree, and both build each object's pixel
 * mapping by multiplying local affines down from RootToPixel. A change to the mapping, group or
 * clipping rules in one walk therefore needs its match in the other, or hits drift from what is
 * seen. RaycastAll does no layout itself and works on the transforms as they stand.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

namespace {
// Holds raw pointers that own nothing: OnEnable adds a canvas, and OnDisable, OnDestroy and the
// destructor take it out.
struct CanvasRegistry {
  std::vector<Canvas*> canvases;  // enabled, in enable order
  bool hooks = false;
  unsigned long long frame = 0;        // bumped at the start of every engine frame
  unsigned long long renderFrame = 0;  // frame whose layout the drawing used
};
// Allocated once and never deleted, so a canvas destroyed during static teardown still finds a
// live list to leave.
CanvasRegistry& registry() {
  static CanvasRegistry* r = new CanvasRegistry();
  return *r;
}

// Size of the surface being drawn, which may differ from the Screen size that layout and input
// use; without a renderer the two are taken as equal.
Vec2 frameSize() {
  if (Renderer* r = RenderPipeline::renderer())
    return {static_cast<float>(r->width()), static_cast<float>(r->height())};
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Both the camera layer and the overlay call this, possibly several times a frame. Only the first
// call after the frame counter moves runs the layout, so all cameras draw the same result.
void updateForRender() {
  auto& reg = registry();
  if (reg.renderFrame == reg.frame) return;
  reg.renderFrame = reg.frame;
  Canvas::UpdateAll();
}

void installHooks() {
  auto& reg = registry();
  if (reg.hooks) return;
  reg.hooks = true;
  // A frame counter of our own: the engine's restarts on reset.
  Engine::Get().AddSystem(SystemPhase::Input, [] { ++registry().frame; });
  RenderPipeline::AddCameraLayer(0, [](Renderer& r, Camera& cam) {
    updateForRender();
    for (Canvas* c : Canvas::RootCanvases()) {
      if (c->renderMode == RenderMode::ScreenSpaceCamera && c->worldCamera.get() == &cam) c->Draw(r, &cam);
      // The mask with 31 keeps the shift count within the 32 bits of an int.
      if (c->renderMode == RenderMode::WorldSpace && (cam.cullingMask & (1 << (c->object().layer() & 31))))
        c->Draw(r, &cam);
    }
  });
  RenderPipeline::AddOverlay(0, [](Renderer& r) {
    updateForRender();
    for (Canvas* c : Canvas::RootCanvases()) {
      // A camera canvas with no camera set is drawn as an overlay; PlaceRoot and RootToPixel make
      // the same choice, and the three must agree.
      bool overlay = c->renderMode == RenderMode::ScreenSpaceOverlay ||
                     (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera);
      if (overlay) c->Draw(r, nullptr);
    }
  });
}

void syncTree(SceneObject& o) {
  if (!o.activeSelf()) return;
  if (auto* rt = o.GetComponent<RectTransform>()) rt->Sync();
  for (auto& ch : o.children()) syncTree(*ch);
}

// Affine of a Mat4's xy plane.
Affine2D planeOf(const Mat4& m) { return {m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]}; }
}  // namespace

// The lengths of the transformed x and y axes are the scales, so rotation does not change them.
// The larger wins: axes scaled by 2 and -3 give 3.
float DrawContext::pixelScale() const {
  float sx = std::sqrt(xf.a * xf.a + xf.b * xf.b);
  float sy = std::sqrt(xf.c * xf.c + xf.d * xf.d);
  return std::max(sx, sy);
}

float CanvasScaler::ScaleFor(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
  // Sizes of zero or less have no usable logarithm, and PlaceRoot divides by the result, so the
  // factor falls back to 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  float lw = std::log2(screen.x / referenceResolution.x);
  float lh = std::log2(screen.y / referenceResolution.y);
  float t = Clamp01(matchWidthOrHeight);
  // Blending exponents makes doubling and halving cancel out. With a 1920x1080 reference, a
  // 3840x1080 screen and a match of 0.5, lw is 1 and lh is 0, giving 2^0.5, about 1.41.
  return std::pow(2.0f, lw + (lh - lw) * t);
}

// Walks from the object up to the root, so a group on the object itself counts. Two nested groups
// of alpha 0.5 give 0.25.
GroupState GroupStateOf(const SceneObject& o) {
  GroupState g;
  for (const SceneObject* p = &o; p; p = p->parent()) {
    auto* cg = p->GetComponent<CanvasGroup>();
    if (!cg || !cg->enabled()) continue;
    g.alpha *= cg->alpha;
    g.interactable = g.interactable && cg->interactable;
    g.blocksRaycasts = g.blocksRaycasts && cg->blocksRaycasts;
    // Tested after the group's own values are folded in, so it cuts off only the groups above it.
    if (cg->ignoreParentGroups) break;
  }
  return g;
}

float Canvas::scaleFactor() const {
  if (renderMode == RenderMode::WorldSpace) return 1.0f;
  auto* s = GetComponent<CanvasScaler>();
  if (!s || !s->enabled()) return 1.0f;
  Vec2 size{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  if (renderMode == RenderMode::ScreenSpaceCamera && worldCamera) {
    Rect pr = worldCamera->pixelRect();
    size = {pr.width, pr.height};
  }
  return s->ScaleFor(size);
}

// The search starts at the parent. A canvas below another enabled one is not listed as a root; its
// objects are drawn and hit as part of the outer tree.
bool Canvas::isRootCanvas() const {
  for (SceneObject* p = object().parent(); p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

Camera* Canvas::eventCamera() const {
  if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  if (renderMode == RenderMode::ScreenSpaceCamera) return worldCamera.get();
  return worldCamera ? worldCamera.get() : Camera::main();
}

void Canvas::PlaceRoot() {
  if (renderMode == RenderMode::WorldSpace) return;
  RectTransform& rt = RectOf(object());
  Transform& t = transform();
  float s = scaleFactor();
  Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
  if (!cam) {
    Vec2 size{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    // Size shrinks by s while the transform grows by s, so the root exactly covers the screen. At
    // 1920x1080 with s = 2 the rect is 960x540, centred on (960, 540) and scaled by 2.
    rt.sizeDelta = size / s;
    Vec3 pos{size.x / 2, size.y / 2, 0};
    // The transform is written only when the value differs, here and below, so a canvas that stays
    // put causes no writes.
    if (!(t.position() == pos)) t.setPosition(pos);
    if (!(t.rotation() == Quat::identity())) t.setRotation(Quat::identity());
    Vec3 sc{s, s, 1};
    if (!(t.localScale() == sc)) t.setLocalScale(sc);
    return;
  }
  Rect pr = cam->pixelRect();
  rt.anchorMin = rt.anchorMax = {0, 0};
  rt.pivot = {0.5f, 0.5f};
  rt.sizeDelta = Vec2{pr.width, pr.height} / s;
  Vec3 pos = cam->ScreenToWorldPoint({pr.x + pr.width / 2, pr.y + pr.height / 2, planeDistance});
  if (!(t.position() == pos)) t.setPosition(pos);
  Quat q = cam->transform().rotation();
  if (!(t.rotation() == q)) t.setRotation(q);
  // One canvas unit spans s pixels, so its world size is s times that of a pixel.
  float u = cam->unitsPerPixel() * s;
  Vec3 sc{u, u, u};
  if (!(t.localScale() == sc)) t.setLocalScale(sc);
}

// The root must be placed first because the rects below depend on its size. The tree is synced
// before layout and again after it, so that rects changed by layout also reach the transforms.
void Canvas::UpdateCanvas() {
  PlaceRoot();
  syncTree(object());
  RunLayout(object());
  syncTree(object());
}

bool Canvas::RootToPixel(const Camera* cam, Affine2D& out) const {
  Mat4 m = transform().localToWorldMatrix();
  if (renderMode == RenderMode::ScreenSpaceOverlay || (renderMode == RenderMode::ScreenSpaceCamera && !worldCamera)) {
    Vec2 f = frameSize();
    float kx = Screen::width() > 0 ? f.x / Screen::width() : 1.0f;
    float ky = Screen::height() > 0 ? f.y / Screen::height() : 1.0f;
    // Scales screen units to frame pixels and flips y. With a 1080 screen and a 540 frame, ky is
    // 0.5: world y 1080 lands on row 0 and y 0 on row 540.
    out = Affine2D{kx, 0, 0, -ky, 0, f.y} * planeOf(m);
    return true;
  }
  if (!cam) return false;
  out = cam->PlaneToPixel(m);
  return true;
}

Vec2 Canvas::ScreenToPixel(Vec2 screen, const Camera* cam) const {
  if (!cam || renderMode == RenderMode::ScreenSpaceOverlay) {
    Vec2 f = frameSize();
    float kx = Screen::width() > 0 ? f.x / Screen::width() : 1.0f;
    float ky = Screen::height() > 0 ? f.y / Screen::height() : 1.0f;
    return {screen.x * kx, f.y - screen.y * ky};
  }
  float tw = static_cast<float>(cam->targetWidth()), th = static_cast<float>(cam->targetHeight());
  float kx = 1, ky = 1;
  // For a camera with a target texture the point is taken to be in that target's pixels already,
  // so only the flip applies.
  if (!cam->targetTexture && Screen::width() > 0 && Screen::height() > 0) {
    kx = tw / Screen::width();
    ky = th / Screen::height();
  }
  return {screen.x * kx, th - screen.y * ky};
}

namespace {
bool Visible(Graphic& g, const Affine2D& xf, RectI clip) {
  const Affine2D::Box b = xf.Bounds(g.DrawBounds());
  // The comparisons are inclusive, so a box that just touches the clip edge still draws.
  return b.max.x >= clip.x && b.min.x <= clip.right() && b.max.y >= clip.y && b.min.y <= clip.bottom();
}

void drawNode(SceneObject& o, const Affine2D& parentXf, float parentAlpha, bool isRoot, Renderer& r, const Camera* cam,
              const Affine2D* pre = nullptr) {
  if (!o.activeSelf()) return;
  // The root's own transform is already inside the affine from RootToPixel; applying it again
  // would double it.
  Affine2D xf = isRoot ? parentXf : parentXf * LocalAffine(o.transform());
  // Multiplied on the left, so it acts in pixel space. Only a clipper's direct children receive
  // it, and deeper objects inherit it through xf.
  if (pre) xf = *pre * xf;
  float alpha = parentAlpha;
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled())
    alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
  if (alpha <= 0.0f) return;
  DrawContext ctx{r, xf, alpha, cam};
  UiClipper* clipper = nullptr;
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* d = dynamic_cast<UiDrawable*>(c.get())) {
      // Graphics wholly outside the clip (scrolled out of a view) cost nothing.
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !Visible(*g, xf, r.clip())) continue;
      d->DrawUi(ctx);
    }
    // The first enabled clipper in component order wins. It affects children only, since the
    // object's own drawables are drawn outside DrawClipped.
    if (!clipper) clipper = dynamic_cast<UiClipper*>(c.get());
  }
  if (o.children().empty()) return;
  if (clipper) {
    clipper->DrawClipped(ctx, [&](const Affine2D& pre) {
      for (auto& ch : o.children()) drawNode(*ch, xf, alpha, false, r, cam, &pre);
    });
  } else {
    for (auto& ch : o.children()) drawNode(*ch, xf, alpha, false, r, cam);
  }
}

// Made afresh for each canvas and passed by reference, so index keeps counting across the whole
// walk while hits gather in the caller's vector.
struct HitState {
  Vec2 pixel;
  Vec2 screen;
  const Camera* cam;
  Canvas* canvas;
  int canvasIndex;
  int index = 0;
  std::vector<RaycastResult>* out;
};

// A group that blocks no raycasts does not end the walk, because a deeper group with
// ignoreParentGroups can turn hits on again. A failed filter, by contrast, holds for the whole
// subtree.
void hitNode(SceneObject& o, const Affine2D& parentXf, bool blocks, bool filtered, bool isRoot, HitState& h) {
  if (!o.activeSelf()) return;
  Affine2D xf = isRoot ? parentXf : parentXf * LocalAffine(o.transform());
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled())
    blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
  float det = xf.a * xf.d - xf.b * xf.c;
  // An object scaled to zero has no inverse to map the pixel back with, so it and its children
  // take no hits.
  if (std::fabs(det) < 1e-12f) return;
  Vec2 local = xf.inverse().Apply(h.pixel);
  UiClipper* clipper = nullptr;
  // Filters are gathered in a pass of their own, so one listed after a graphic still applies to
  // it.
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* f = dynamic_cast<RaycastFilter*>(c.get()); f && !f->IsRaycastLocationValid(h.screen, h.cam))
      filtered = true;
    if (!clipper) clipper = dynamic_cast<UiClipper*>(c.get());
  }
  for (auto& c : o.components()) {
    auto* gr = dynamic_cast<Graphic*>(c.get());
    if (!gr || !gr->enabled()) continue;
    // Counted before any rejection, so the index reflects tree order whichever graphics are hit.
    int idx = h.index++;
    if (!blocks || filtered || !gr->raycastTarget) continue;
    if (!gr->HitLocal(local)) continue;
    RaycastResult rr;
    rr.gameObject = &o;
    rr.graphic = gr;
    rr.canvas = h.canvas;
    rr.camera = h.cam;
    rr.screenPosition = h.screen;
    rr.sortingOrder = h.canvas->sortingOrder;
    rr.cameraDepth = h.cam ? h.cam->depth : 1e9f;
    rr.drawIndex = idx;
    rr.canvasIndex = h.canvasIndex;
    h.out->push_back(rr);
  }
  // Comes after the object's own graphics, matching drawNode, where the clip leaves them alone.
  if (clipper && !clipper->PassesLocal(local)) return;
  for (auto& ch : o.children()) hitNode(*ch, xf, blocks, filtered, false, h);
}
}  // namespace

void Canvas::Draw(Renderer& r, const Camera* cam) {
  Affine2D root;
  if (!RootToPixel(cam, root)) return;
  drawNode(object(), root, 1.0f, true, r, cam);
}

void Canvas::OnEnable() {
  installHooks();
  RectOf(object());
  auto& v = registry().canvases;
  // The search keeps a repeated enable from listing the canvas twice, which would draw it twice.
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}
// Does nothing when the canvas is not listed, so the destroy and destructor calls can follow it.
void Canvas::OnDisable() {
  auto& v = registry().canvases;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
void Canvas::OnDestroy() { OnDisable(); }
Canvas::~Canvas() { OnDisable(); }

// Returns a copy, so enabling or disabling a canvas inside a caller's loop does not disturb the
// iteration. The pointers last only as long as their canvases. Equal sorting orders keep enable
// order.
std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : registry().canvases)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void Canvas::UpdateAll() {
  for (Canvas* c : RootCanvases()) c->UpdateCanvas();
}

std::vector<RaycastResult> RaycastAll(Vec2 screen) {
  std::vector<RaycastResult> out;
  int canvasIndex = 0;
  for (Canvas* c : Canvas::RootCanvases()) {
    // Raised before the early exits, so it matches the canvas's place in drawing order.
    ++canvasIndex;
    Camera* cam = c->eventCamera();
    Affine2D root;
    if (!c->RootToPixel(cam, root)) continue;
    HitState h{c->ScreenToPixel(screen, cam), screen, cam, c, canvasIndex, 0, &out};
    if (c->renderMode != RenderMode::ScreenSpaceOverlay) {
      // Outside the camera's viewport nothing of the canvas is seen.
      if (cam && !cam->pixelRect().Contains(screen)) continue;
    }
    hitNode(c->object(), root, true, false, true, h);
  }
  // Overlays above camera canvases; then sorting order, camera depth, draw order.
  std::stable_sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
    // A null camera marks an overlay here, since a world-space canvas without a camera fails
    // RootToPixel and adds no hits. The later keys compare descending because what is drawn later
    // lies on top.
    bool ao = a.camera == nullptr, bo = b.camera == nullptr;
    if (ao != bo) return ao;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.cameraDepth != b.cameraDepth) return a.cameraDepth > b.cameraDepth;
    if (a.canvasIndex != b.canvasIndex) return a.canvasIndex > b.canvasIndex;
    return a.drawIndex > b.drawIndex;
  });
  return out;
}

}  // namespace engine::ui
