/*
 * Fits a rectangle to its text's measured bounds. Update compares text and size with the values
 * Resize stored last and calls it on a difference or a requested refresh.
 */
#include "localisation/TextSizer.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

using engine::ui::RectOf;
using engine::ui::RectTransform;

// On an axis that is not controlled, minimum and maximum both give the present inner size, so the
// clamp in Resize returns just that.
float TextSizer::MinX() { return controls(Mode::Horizontal) ? minSize.x : RectOf(object()).size().x - padding.x; }
float TextSizer::MaxX() { return controls(Mode::Horizontal) ? maxSize.x : RectOf(object()).size().x - padding.x; }
float TextSizer::MinY() { return controls(Mode::Vertical) ? minSize.y : RectOf(object()).size().y - padding.y; }
float TextSizer::MaxY() { return controls(Mode::Vertical) ? maxSize.y : RectOf(object()).size().y - padding.y; }

void TextSizer::Update() {
  engine::ui::Text* t = text.get();
  if (!t) return;
  engine::Vec2 size = RectOf(object()).size();
  if (forceRefresh || t->text != lastText || size.x != lastSize.x || size.y != lastSize.y) Resize();
}

engine::Routine TextSizer::DelayedResize() {
  co_await engine::EndOfFrame();
  Resize();
}

void TextSizer::Resize() {
  engine::ui::Text* t = text.get();
  if (!t) return;
  lastText = t->text;
  t->SetDirty();
  engine::Rect bounds = t->textBounds();
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires:
  // minimum 200 and maximum 100 give 200, plus padding.
  float w = std::clamp(bounds.width, MinX(), std::max(MinX(), MaxX())) + padding.x;
  float h = std::clamp(bounds.height, MinY(), std::max(MinY(), MaxY())) + padding.y;
  RectTransform& rt = RectOf(object());
  if (controls(Mode::Horizontal)) rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
  if (controls(Mode::Vertical)) rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, h);
  // Read back after resizing, so that Update does not take this change for a new one.
  lastSize = rt.size();
  forceRefresh = false;
  if (SnapPosition && &t->object() != &object()) {
    engine::Vec3 target = t->transform().position();
    engine::Vec3 here = transform().position();
    transform().setPosition({target.x, target.y, here.z});
  }
}
