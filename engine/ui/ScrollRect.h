#pragma once
// A scroll view: drags move `content` inside `viewport` (which clips), with inertia,
// deceleration and an elastic pull back past the ends. Pointer drags that the children do
// not take land here; so do mouse-wheel scrolls.
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // null: this object's rect
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 20.0f;
  Ref<Scrollbar> horizontalScrollbar, verticalScrollbar;
  Event<Vec2> onValueChanged;  // the normalized position
  // Raised when a drag of the scroll view ends (the app's end-drag hooks).
  Event<> onEndDrag;

  Vec2 velocity() const { return velocity_; }
  void setVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  // 0 left / bottom, 1 right / top.
  Vec2 normalizedPosition();
  void setNormalizedPosition(Vec2 v);
  float horizontalNormalizedPosition();
  float verticalNormalizedPosition();
  void setHorizontalNormalizedPosition(float v) { setNormalized(v, 0); }
  void setVerticalNormalizedPosition(float v) { setNormalized(v, 1); }

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  RectTransform& viewRect();
  void updateBounds();
  Vec2 calculateOffset(Vec2 delta);
  void setContentPosition(Vec2 p);
  void setNormalized(float v, int axis);
  void updateScrollbars();
  Rect viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
  Vec2 velocity_{}, pointerStart_{}, contentStart_{}, prevPosition_{};
  bool dragging_ = false, scrolling_ = false;
  EventId hBarId_ = 0, vBarId_ = 0;
  bool settingBars_ = false;
};

}  // namespace engine::ui
