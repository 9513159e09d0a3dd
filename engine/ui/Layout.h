#pragma once
// Automatic layout: groups place their children, fitters size their own rect, and layout
// elements override the sizes an object asks for. Runs each frame before drawing and
// pointer hits: widths first (children before parents for the sizes, parents before
// children for the placement), then heights, so wrapped text knows its width.
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool reverseArrangement = false;

  // Sizes this group asks for along an axis (0 horizontal, 1 vertical), from its children.
  virtual void CalculateLayout(int axis) = 0;
  virtual void SetLayout(int axis) = 0;
  const LayoutSizes& total(int axis) const { return total_[axis]; }

 protected:
  std::vector<RectTransform*> children();  // laid-out children in sibling order
  float startOffset(int axis, float requiredWithoutPadding);
  float alignmentOnAxis(int axis) const;
  void setChild(RectTransform& c, int axis, float pos, float size);
  void setChildPos(RectTransform& c, int axis, float pos);
  LayoutSizes total_[2];
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = true, childControlHeight = true;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  void CalculateLayout(int axis) override;
  void SetLayout(int axis) override;

 protected:
  virtual bool isVertical() const = 0;
  void childSizes(RectTransform& c, int axis, bool control, bool expand, LayoutSizes& s);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 protected:
  bool isVertical() const override { return false; }
};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 protected:
  bool isVertical() const override { return true; }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;
  void CalculateLayout(int axis) override;
  void SetLayout(int axis) override;
};

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
};

namespace Layout {
// The sizes an object asks for (layout element overrides, else its group, else its graphics).
LayoutSizes Sizes(RectTransform& rt, int axis);
inline float GetMinSize(RectTransform& rt, int axis) { return Sizes(rt, axis).min; }
inline float GetPreferredSize(RectTransform& rt, int axis) { return Sizes(rt, axis).preferred; }
inline float GetFlexibleSize(RectTransform& rt, int axis) { return Sizes(rt, axis).flexible; }
}  // namespace Layout

// Lays out the tree under `root` (the canvas does it every frame; call it to see the
// result at once).
void RunLayout(SceneObject& root);

}  // namespace engine::ui
