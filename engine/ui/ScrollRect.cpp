/*
 * Scrolls by changing the content's anchoredPosition and checking the result against the view.
 * updateBounds measures both rectangles in viewport space, and calculateOffset tells how far a
 * proposed move would have to be corrected. Drags and the wheel propose positions as events
 * arrive; LateUpdate then adds spring and inertia, and refreshes the scrollbars and raises
 * onValueChanged if anything differs from the previous pass. Scrollbar changes come back through
 * setNormalized, with settingBars_ breaking the loop.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/Time.h"

namespace engine::ui {

namespace {
// The result grows with the overshoot but stays below viewSize, and keeps the sign of `over`. A
// view without size gives 0 instead of a division by zero.
float rubber(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring step: `ex` approximates exp(-omega * dt), and vel carries the speed
// from one call to the next.
float smoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float ex = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  target = current - change;
  float temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * ex;
  float out = target + (change + temp) * ex;
  // True once the step reaches or passes the target from either side; it then lands exactly there
  // and stops rather than swinging back.
  if ((originalTo - current > 0) == (out > originalTo)) {
    out = originalTo;
    vel = dt > 0 ? (out - originalTo) / dt : 0;
  }
  return out;
}
float& comp(Vec2& v, int a) { return a == 0 ? v.x : v.y; }
}  // namespace

RectTransform& ScrollRect::viewRect() { return viewport ? *viewport : RectOf(object()); }

void ScrollRect::OnEnable() {
  if (horizontalScrollbar)
    hBarId_ = horizontalScrollbar->onValueChanged.Add([this](float v) {
      // Values written by updateScrollbars are ignored here, otherwise showing the position would
      // also set it.
      if (!settingBars_) setNormalized(v, 0);
    });
  if (verticalScrollbar)
    vBarId_ = verticalScrollbar->onValueChanged.Add([this](float v) {
      if (!settingBars_) setNormalized(v, 1);
    });
}

void ScrollRect::OnDisable() {
  if (horizontalScrollbar && hBarId_) horizontalScrollbar->onValueChanged.Remove(hBarId_);
  if (verticalScrollbar && vBarId_) verticalScrollbar->onValueChanged.Remove(vBarId_);
  // Id 0 means not subscribed, so a second disable removes nothing.
  hBarId_ = vBarId_ = 0;
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::updateBounds() {
  RectTransform& view = viewRect();
  viewBounds_ = view.rect();
  if (!content) {
    contentBounds_ = {};
    return;
  }
  // Content corners in the viewport's space.
  Vec3 wc[4];
  // This syncs the content's chain first, so an anchoredPosition written just before already
  // counts.
  content->GetWorldCorners(wc);
  Mat4 toView = view.transform().worldToLocalMatrix();
  // All four corners are folded into an upright box, because content rotated against the view has
  // no fixed lowest or highest corner.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& c : wc) {
    Vec3 p = toView.MultiplyPoint(c);
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  Rect b{x0, y0, x1 - x0, y1 - y0};
  // Content smaller than the view is treated as the view's size, kept at its pivot.
  Vec2 piv = content->pivot;
  // With a view 200 wide and content 120 wide, the missing 80 goes to the right at pivot 0, to the
  // left at pivot 1, and is split at 0.5.
  float ex = viewBounds_.width - b.width;
  if (ex > 0) {
    b.x -= ex * piv.x;
    b.width = viewBounds_.width;
  }
  float ey = viewBounds_.height - b.height;
  if (ey > 0) {
    b.y -= ey * piv.y;
    b.height = viewBounds_.height;
  }
  contentBounds_ = b;
}

// Returns the correction to add after a move by delta, without moving anything. If the content's
// left edge would end 30 inside the view's, off.x is -30. Since updateBounds makes the content at
// least as large as the view, a gap can open at only one end of an axis.
Vec2 ScrollRect::calculateOffset(Vec2 delta) {
  Vec2 off{};
  if (movementType == MovementType::Unrestricted) return off;
  float minx = contentBounds_.x, maxx = contentBounds_.xMax(), miny = contentBounds_.y, maxy = contentBounds_.yMax();
  if (horizontal) {
    minx += delta.x;
    maxx += delta.x;
    float maxOff = viewBounds_.xMax() - maxx, minOff = viewBounds_.x - minx;
    if (minOff < -0.001f)
      off.x = minOff;
    else if (maxOff > 0.001f)
      off.x = maxOff;
  }
  if (vertical) {
    miny += delta.y;
    maxy += delta.y;
    float maxOff = viewBounds_.yMax() - maxy, minOff = viewBounds_.y - miny;
    if (maxOff > 0.001f)
      off.y = maxOff;
    else if (minOff < -0.001f)
      off.y = minOff;
  }
  return off;
}

void ScrollRect::setContentPosition(Vec2 p) {
  if (!content) return;
  Vec2 cur = content->anchoredPosition;
  // A locked axis keeps its current coordinate, whatever the caller worked out for it.
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (!(p == cur)) {
    content->anchoredPosition = p;
    updateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  updateBounds();
  pointerStart_ = {};
  viewRect().ScreenPointToLocal(e.position, pointerStart_, e.pressEventCamera);
  contentStart_ = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled() || !content) return;
  Vec2 local;
  if (!viewRect().ScreenPointToLocal(e.position, local, e.pressEventCamera)) return;
  updateBounds();
  // Measured from where the drag began, not from the last event, so rounding and clamping do not
  // add up over a long drag.
  Vec2 pos = contentStart_ + (local - pointerStart_);
  Vec2 off = calculateOffset(pos - content->anchoredPosition);
  pos += off;
  if (movementType == MovementType::Elastic) {
    // pos already sits at the edge here, and subtracting the rubber value lets it out again. With
    // a view 200 wide and a gap of 100, off.x is -100 and rubber gives about -43, so the content
    // shows 43 past the edge.
    if (off.x != 0) pos.x -= rubber(off.x, viewBounds_.width);
    if (off.y != 0) pos.y -= rubber(off.y, viewBounds_.height);
  }
  setContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
  onEndDrag.Raise();
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  updateBounds();
  Vec2 d = e.scrollDelta;
  d.y *= -1;
  if (vertical && !horizontal) {
    // On a view that scrolls one way only, the stronger component of the wheel drives that axis.
    if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    // The wheel turned down walks a row towards its end, as a page scrolls down.
    if (std::fabs(d.y) > std::fabs(d.x)) d.x = -d.y;
    d.y = 0;
  }
  Vec2 pos = content->anchoredPosition + Vec2{d.x, -d.y} * scrollSensitivity;
  // Elastic views may pass the end here; LateUpdate pulls them back.
  if (movementType == MovementType::Clamped) pos += calculateOffset(pos - content->anchoredPosition);
  setContentPosition(pos);
  scrolling_ = true;
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  updateBounds();
  float dt = Time::unscaledDeltaTime();
  Vec2 off = calculateOffset({});
  if (!dragging_ && dt > 0 && (!(off == Vec2{}) || !(velocity_ == Vec2{}))) {
    Vec2 pos = content->anchoredPosition;
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && comp(off, a) != 0) {
        float speed = comp(velocity_, a);
        // Three times the smoothing time in a frame with a wheel event, so the pull back does not
        // fight the wheel.
        float st = elasticity * (scrolling_ ? 3.0f : 1.0f);
        comp(pos, a) = smoothDamp(comp(pos, a), comp(pos, a) + comp(off, a), speed, st, dt);
        if (std::fabs(speed) < 1) speed = 0;
        comp(velocity_, a) = speed;
      } else if (inertia) {
        // The power makes the decay independent of frame rate: at 0.135, a speed of 1000 is about
        // 367 after half a second, however many frames that took.
        comp(velocity_, a) *= std::pow(decelerationRate, dt);
        if (std::fabs(comp(velocity_, a)) < 1) comp(velocity_, a) = 0;
        comp(pos, a) += comp(velocity_, a) * dt;
      } else {
        comp(velocity_, a) = 0;
      }
    }
    if (!horizontal) velocity_.x = 0;
    if (!vertical) velocity_.y = 0;
    if (movementType == MovementType::Clamped) {
      off = calculateOffset(pos - content->anchoredPosition);
      pos += off;
    }
    setContentPosition(pos);
  }
  if (dragging_ && inertia && dt > 0) {
    // Drag speed since the previous pass, so this must run before prevPosition_ is updated below.
    // At dt 0.02 the velocity moves a fifth of the way to the new value, which evens out jumps and
    // leaves a speed to coast with on release.
    Vec2 nv = (content->anchoredPosition - prevPosition_) / dt;
    float t = Clamp01(dt * 10);
    velocity_ = velocity_ + (nv - velocity_) * t;
  }
  // Comparing the bounds as well means that resizing the view or the content also updates the bars
  // and raises the event.
  if (!(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
      !(content->anchoredPosition == prevPosition_)) {
    updateScrollbars();
    onValueChanged.Raise(normalizedPosition());
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = content->anchoredPosition;
  }
  scrolling_ = false;
}

void ScrollRect::updateScrollbars() {
  settingBars_ = true;
  if (Scrollbar* h = horizontalScrollbar.get()) {
    // The handle shrinks while pulled past an end: view 200 over content 800 gives 0.25, and 40
    // past the end gives 160 / 800 = 0.2.
    h->size = contentBounds_.width > 0
                  ? Clamp01((viewBounds_.width - std::fabs(calculateOffset({}).x)) / contentBounds_.width)
                  : 1;
    h->setValue(horizontalNormalizedPosition());
  }
  if (Scrollbar* v = verticalScrollbar.get()) {
    v->size = contentBounds_.height > 0
                  ? Clamp01((viewBounds_.height - std::fabs(calculateOffset({}).y)) / contentBounds_.height)
                  : 1;
    v->setValue(verticalNormalizedPosition());
  }
  settingBars_ = false;
}

float ScrollRect::horizontalNormalizedPosition() {
  updateBounds();
  // With nothing hidden the division below would be by about zero, so the answer is simply one end
  // or the other.
  if (contentBounds_.width <= viewBounds_.width + 1e-4f) return viewBounds_.x > contentBounds_.x ? 1.0f : 0.0f;
  // With 600 hidden and the content starting 150 left of the view this is 0.25. It is not clamped,
  // so it leaves 0..1 while the content is past an end.
  return (viewBounds_.x - contentBounds_.x) / (contentBounds_.width - viewBounds_.width);
}

float ScrollRect::verticalNormalizedPosition() {
  updateBounds();
  if (contentBounds_.height <= viewBounds_.height + 1e-4f) return viewBounds_.y > contentBounds_.y ? 1.0f : 0.0f;
  return (viewBounds_.y - contentBounds_.y) / (contentBounds_.height - viewBounds_.height);
}

Vec2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void ScrollRect::setNormalizedPosition(Vec2 v) {
  setNormalized(v.x, 0);
  setNormalized(v.y, 1);
}

void ScrollRect::setNormalized(float v, int axis) {
  if (!content) return;
  updateBounds();
  float hidden = axis == 0 ? contentBounds_.width - viewBounds_.width : contentBounds_.height - viewBounds_.height;
  float viewMin = axis == 0 ? viewBounds_.x : viewBounds_.y;
  float contentMin = axis == 0 ? contentBounds_.x : contentBounds_.y;
  // The inverse of the normalized getters: v 0.25 with 600 hidden puts the content's start 150
  // before the view's.
  float wantMin = viewMin - v * hidden;
  float delta = wantMin - contentMin;
  if (std::fabs(delta) > 0.01f) {
    // Written directly rather than through setContentPosition, so it also moves an axis locked
    // against dragging. Zeroing the velocity keeps inertia from carrying the content on.
    comp(content->anchoredPosition, axis) += delta;
    comp(velocity_, axis) = 0;
    updateBounds();
  }
}

}  // namespace engine::ui
