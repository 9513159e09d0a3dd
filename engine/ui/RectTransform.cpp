/*
 * Turns anchors, pivot, anchoredPosition and sizeDelta into sizes, corners and a Transform
 * position, and maps screen points into rect space. Sizes are computed on demand by recursing up
 * the parents, while positions reach the Transform through Sync. SyncUp runs Sync down the chain
 * of parent rects, and the world-corner and pixel queries call it first so that they read current
 * transforms.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

RectTransform& RectOf(SceneObject& o) {
  if (auto* r = o.GetComponent<RectTransform>()) return *r;
  return *o.AddComponent<RectTransform>();
}

// Each scaled axis is rotated in 3D and then loses its z, so a tilt foreshortens: unit scale
// turned 60 degrees about y leaves ax.x at 0.5.
Affine2D LocalAffine(const Transform& t) {
  Quat q = t.localRotation();
  Vec3 s = t.localScale();
  Vec3 p = t.localPosition();
  Vec3 ax = q * Vec3{s.x, 0, 0};
  Vec3 ay = q * Vec3{0, s.y, 0};
  return {ax.x, ax.y, ay.x, ay.y, p.x, p.y};
}

RectTransform* RectTransform::parentRect() const {
  SceneObject* p = object().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::parentSize() const {
  RectTransform* p = parentRect();
  return p ? p->size() : Vec2{0, 0};
}

Vec2 RectTransform::size() const {
  Vec2 ps = parentSize();
  // In a parent 200 wide, anchors 0.25 to 0.75 with sizeDelta.x 10 give 200 * 0.5 + 10 = 110.
  // Without a parent rect, sizeDelta alone is the size.
  return {ps.x * (anchorMax.x - anchorMin.x) + sizeDelta.x, ps.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

Rect RectTransform::rect() const {
  Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::offsetMin() const {
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}
Vec2 RectTransform::offsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}
void RectTransform::setOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  // The opposite corner stays put: with width 100, pivot 0.5 and position 0, moving the min from
  // -50 to -30 gives width 80 and position 10, so the max is still 50.
  sizeDelta -= d;
  anchoredPosition += Vec2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}
void RectTransform::setOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  sizeDelta += d;
  anchoredPosition += Vec2{d.x * pivot.x, d.y * pivot.y};
}

void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  setOffsetMin(insetMin);
  setOffsetMax({-insetMax.x, -insetMax.y});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
  int a = static_cast<int>(axis);
  Vec2 ps = parentSize();
  if (a == 0)
    sizeDelta.x = s - ps.x * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = s - ps.y * (anchorMax.y - anchorMin.y);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
  bool horizontal = edge == Edge::Left || edge == Edge::Right;
  bool far = edge == Edge::Right || edge == Edge::Top;
  float anchor = far ? 1.0f : 0.0f;
  if (horizontal) {
    anchorMin.x = anchorMax.x = anchor;
    sizeDelta.x = s;
    // Inset 10, size 100 and pivot 0.5 give -60 from the right edge and 60 from the left.
    anchoredPosition.x = far ? -inset - s * (1 - pivot.x) : inset + s * pivot.x;
  } else {
    anchorMin.y = anchorMax.y = anchor;
    sizeDelta.y = s;
    anchoredPosition.y = far ? -inset - s * (1 - pivot.y) : inset + s * pivot.y;
  }
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
  Rect r = rect();
  out[0] = {r.x, r.y, 0};
  out[1] = {r.x, r.yMax(), 0};
  out[2] = {r.xMax(), r.yMax(), 0};
  out[3] = {r.xMax(), r.y, 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) {
  SyncUp();
  GetLocalCorners(out);
  Mat4 m = transform().localToWorldMatrix();
  for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint(out[i]);
}

void RectTransform::Sync() {
  RectTransform* p = parentRect();
  Transform& t = transform();
  Vec3 lp = t.localPosition();
  if (!p) {
    synced_ = true;
    written_ = lp;
    return;
  }
  // A position written on the Transform since the last sync moves the rect.
  if (synced_ && !(lp == written_)) {
    // If the last sync wrote x 10 and the Transform now holds 15, anchoredPosition.x gains 5.
    anchoredPosition += Vec2{lp.x - written_.x, lp.y - written_.y};
  }
  Vec2 ps = p->size();
  Vec2 pp = p->pivot;
  float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
  float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
  // Measured from the parent's pivot: parent width 200, pivot 0.5, ax 0.5 and offset 10 give -100
  // + 100 + 10 = 10.
  Vec3 want{-pp.x * ps.x + ps.x * ax + anchoredPosition.x, -pp.y * ps.y + ps.y * ay + anchoredPosition.y, lp.z};
  if (!(want == lp)) t.setLocalPosition(want);
  // Recorded so that the next Sync does not mistake this write for an outside move.
  written_ = want;
  synced_ = true;
}

void RectTransform::SyncUp() {
  if (Canvas* c = rootCanvas()) {
    c->PlaceRoot();
  }
  std::vector<RectTransform*> chain;
  for (RectTransform* r = this; r; r = r->parentRect()) chain.push_back(r);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Sync();
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  for (SceneObject* o = &object(); o; o = o->parent()) {
    // Overwritten on the way up, so an outer canvas wins over a nested one.
    if (auto* c = o->GetComponent<Canvas>()) found = c;
  }
  return found;
}

bool RectTransform::PixelAffine(Affine2D& out, const Camera* cam) {
  Canvas* c = rootCanvas();
  if (!c) return false;
  SyncUp();
  if (!cam) cam = c->eventCamera();
  Affine2D a;
  if (!c->RootToPixel(cam, a)) return false;
  std::vector<const Transform*> chain;
  // Stops below the canvas object, because the matrix from RootToPixel already starts at the
  // canvas root.
  for (SceneObject* o = &object(); o && o != &c->object(); o = o->parent()) chain.push_back(&o->transform());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) a = a * LocalAffine(**it);
  out = a;
  return true;
}

bool RectTransform::ScreenPointToLocal(Vec2 screen, Vec2& local, const Camera* cam) {
  Canvas* c = rootCanvas();
  if (!c) return false;
  if (!cam) cam = c->eventCamera();
  Affine2D a;
  if (!PixelAffine(a, cam)) return false;
  float det = a.a * a.d - a.b * a.c;
  // A zero scale on either axis flattens the rect to a line, which has no inverse.
  if (std::fabs(det) < 1e-12f) return false;
  local = a.inverse().Apply(c->ScreenToPixel(screen, cam));
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen, const Camera* cam) {
  Vec2 l;
  return ScreenPointToLocal(screen, l, cam) && rect().Contains(l);
}

}  // namespace engine::ui
