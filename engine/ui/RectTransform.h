#pragma once
// The rectangle of a UI object, kept beside its Transform.
//
// The rect is relative to the parent's rect: anchors are fractions of the parent's size,
// the pivot is a fraction of this rect, anchoredPosition places the pivot relative to the
// anchor reference point, sizeDelta is the size beyond the anchored span. The object's
// Transform local position is derived from these (Sync); a local position written
// directly on the Transform (animations, drags) is taken back as an anchoredPosition move.
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Canvas;

class RectTransform : public Component {
 public:
  enum class Edge { Left, Right, Top, Bottom };
  enum class Axis { Horizontal = 0, Vertical = 1 };

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // Insets of the lower-left / upper-right corners from their anchors.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  // Stretches over the whole parent with the given insets (left/bottom, right/top).
  void Stretch(Vec2 insetMin = {0, 0}, Vec2 insetMax = {0, 0});

  // Local rectangle, relative to the pivot (the Transform's origin).
  Rect rect() const;
  Vec2 size() const;
  // The parent's rect size (0, 0 without a parent rect).
  Vec2 parentSize() const;
  RectTransform* parentRect() const;

  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one parent edge and places the rect `inset` from it with the given size.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
  void GetLocalCorners(Vec3 out[4]) const;
  void GetWorldCorners(Vec3 out[4]);

  // Writes the Transform's local position from the rect values; SyncUp does the ancestors
  // first (fresh world corners right after a change).
  void Sync();
  void SyncUp();

  // The outermost canvas above (or on) this object.
  Canvas* rootCanvas() const;
  // Local (y up) to target pixels of `cam` (null: the canvas's own camera); false when not
  // under an enabled canvas.
  bool PixelAffine(Affine2D& out, const Camera* cam = nullptr);
  // A screen point (pixels, y up) in this rect's local space.
  bool ScreenPointToLocal(Vec2 screen, Vec2& local, const Camera* cam = nullptr);
  bool ContainsScreenPoint(Vec2 screen, const Camera* cam = nullptr);

 private:
  bool synced_ = false;
  Vec3 written_{};
};

// The rect transform of an object, added when missing.
RectTransform& RectOf(SceneObject& o);
// Affine of the object's Transform in its parent's plane (x/y axes, z ignored).
Affine2D LocalAffine(const Transform& t);

}  // namespace engine::ui
