/*
 * Sizes and places the rects of linear groups, grids and content fitters. For one axis at a time,
 * calcPass gathers requested sizes from the leaves up into each group's total_, then setPass hands
 * out real sizes from the root down. Layout::Sizes joins the levels: a parent reads its children's
 * requests through it, and a child that is itself a group answers with its total_. The linear
 * groups' SetLayout therefore needs CalculateLayout to have run for the same axis first.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/Graphic.h"

namespace engine::ui {

namespace {
float get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// A group's total takes the place of the graphics' requests, and an enabled LayoutElement then
// overrides single values. If an element sets min 60 and preferred 50, preferred is raised to 60
// at the end.
LayoutSizes Layout::Sizes(RectTransform& rt, int axis) {
  LayoutSizes s;
  SceneObject& o = rt.object();
  bool fromGroup = false;
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<LayoutGroup*>(c.get())) {
      // This is the result of the group's last CalculateLayout, not a fresh one; the first enabled
      // group wins.
      s = g->total(axis);
      fromGroup = true;
      break;
    }
  }
  if (!fromGroup) {
    for (auto& c : o.components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || !g->enabled()) continue;
      float mn = axis == 0 ? g->minWidth() : g->minHeight();
      float pf = axis == 0 ? g->preferredWidth() : g->preferredHeight();
      // A negative value means no request. Several graphics on one object combine by the largest.
      if (mn >= 0) s.min = std::max(s.min, mn);
      if (pf >= 0) s.preferred = std::max(s.preferred, pf);
    }
  }
  if (auto* e = o.GetComponent<LayoutElement>(); e && e->enabled()) {
    float mn = axis == 0 ? e->minWidth : e->minHeight;
    float pf = axis == 0 ? e->preferredWidth : e->preferredHeight;
    float fl = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    // Replaces the value instead of taking the larger, so an element can also shrink a request,
    // down to 0.
    if (mn >= 0) s.min = mn;
    if (pf >= 0) s.preferred = pf;
    if (fl >= 0) s.flexible = fl;
  }
  s.preferred = std::max(s.min, s.preferred);
  s.flexible = std::max(0.0f, s.flexible);
  return s;
}

// ---- LayoutGroup ---------------------------------------------------------------------

std::vector<RectTransform*> LayoutGroup::children() {
  std::vector<RectTransform*> out;
  for (auto& ch : object().children()) {
    if (!ch->activeSelf()) continue;
    auto* rt = ch->GetComponent<RectTransform>();
    if (!rt) continue;
    // A disabled LayoutElement does not take its object out of the layout.
    if (auto* e = ch->GetComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout) continue;
    out.push_back(rt);
  }
  return out;
}

float LayoutGroup::alignmentOnAxis(int axis) const {
  // Reads the enum as row * 3 + column, so it depends on the order of TextAnchor. Value 5 is
  // column 2, row 1: 1.0 across and 0.5 down.
  int a = static_cast<int>(childAlignment);
  const int column = a % 3, row = a / 3;
  return (axis == 0 ? column : row) * 0.5f;
}

// Gives the distance from the left or top edge to the content. With 200 available, padding 10 +
// 10, 100 required and centre alignment, the surplus is 80 and the offset 10 + 40 = 50. A negative
// surplus shifts centred content out past the near edge.
float LayoutGroup::startOffset(int axis, float required) {
  float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
  float avail = get(RectOf(object()).size(), axis);
  float surplus = avail - (required + pad);
  return (axis == 0 ? padding.left : padding.top) + surplus * alignmentOnAxis(axis);
}

// pos runs rightwards from the left edge or downwards from the top edge. Both anchors are put on
// that edge, which makes sizeDelta the actual size. Vertically, pos 10, size 40 and pivot 0.5 give
// an anchoredPosition of -30, as y points up.
void LayoutGroup::setChild(RectTransform& c, int axis, float pos, float size) {
  if (axis == 0) {
    c.anchorMin.x = c.anchorMax.x = 0;
    c.sizeDelta.x = size;
    c.anchoredPosition.x = pos + size * c.pivot.x;
  } else {
    c.anchorMin.y = c.anchorMax.y = 1;
    c.sizeDelta.y = size;
    c.anchoredPosition.y = -(pos + size * (1 - c.pivot.y));
  }
}

void LayoutGroup::setChildPos(RectTransform& c, int axis, float pos) { setChild(c, axis, pos, get(c.sizeDelta, axis)); }

// ---- horizontal / vertical ------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::childSizes(RectTransform& c, int axis, bool control, bool expand,
                                                 LayoutSizes& s) {
  // A child the group does not control asks for exactly its present size, so it is never squeezed.
  if (!control) {
    s.min = s.preferred = get(c.sizeDelta, axis);
    s.flexible = 0;
  } else {
    s = Layout::Sizes(c, axis);
  }
  // A forced share of at least 1 widens the child's slot even if the child asked for none.
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalculateLayout(int axis) {
  auto kids = children();
  // True when this axis runs across the stacking direction. Across, the largest child decides;
  // along it, the children add up.
  bool cross = isVertical() != (axis == 1);
  float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes t{pad, pad, 0};
  for (RectTransform* c : kids) {
    LayoutSizes s;
    childSizes(*c, axis, control, expand, s);
    if (cross) {
      t.min = std::max(s.min + pad, t.min);
      t.preferred = std::max(s.preferred + pad, t.preferred);
      t.flexible = std::max(s.flexible, t.flexible);
    } else {
      t.min += s.min + spacing;
      t.preferred += s.preferred + spacing;
      t.flexible += s.flexible;
    }
  }
  // The loop adds spacing after each child, one gap too many: three children of 10 with spacing 5
  // sum to 45, and the group needs 40.
  if (!cross && !kids.empty()) {
    t.min -= spacing;
    t.preferred -= spacing;
  }
  t.preferred = std::max(t.min, t.preferred);
  total_[axis] = t;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
  auto kids = children();
  float size = get(RectOf(object()).size(), axis);
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float align = alignmentOnAxis(axis);
  bool cross = isVertical() != (axis == 1);
  if (cross) {
    float inner = size - (axis == 0 ? padding.left + padding.right : padding.top + padding.bottom);
    for (RectTransform* c : kids) {
      LayoutSizes s;
      childSizes(*c, axis, control, expand, s);
      // Each child is sized on its own here. With inner 100, min 20 and preferred 60 it gets 60,
      // or 100 if it is flexible; min wins when the space is smaller.
      float required = Clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
      float start = startOffset(axis, required);
      if (control)
        setChild(*c, axis, start, required);
      else
        setChildPos(*c, axis, start + (required - get(c->sizeDelta, axis)) * align);
    }
    return;
  }
  const LayoutSizes& t = total_[axis];
  float pos = axis == 0 ? padding.left : padding.top;
  float flexMul = 0;
  float surplus = size - t.preferred;
  // Spare space goes to flexible children: size 300, preferred 200 and a flexible total of 2 give
  // 50 per share. If nobody is flexible, the whole block is moved by the alignment instead.
  // startOffset adds the padding itself, so it is taken off the argument.
  if (surplus > 0) {
    if (t.flexible == 0)
      pos = startOffset(axis, t.preferred - (axis == 0 ? padding.left + padding.right : padding.top + padding.bottom));
    else
      flexMul = surplus / t.flexible;
  }
  float lerp = 0;
  // Between min and preferred, the children grow in step: min 100, preferred 200 and size 150 give
  // 0.5. Below min it stays 0, so the children keep their minimum and overflow. The test avoids
  // dividing by zero.
  if (t.min != t.preferred) lerp = Clamp01((size - t.min) / (t.preferred - t.min));
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  for (RectTransform* c : kids) {
    LayoutSizes s;
    childSizes(*c, axis, control, expand, s);
    float childSize = s.min + (s.preferred - s.min) * lerp + s.flexible * flexMul;
    if (control)
      setChild(*c, axis, pos, childSize);
    else
      setChildPos(*c, axis, pos + (childSize - get(c->sizeDelta, axis)) * align);
    // Advances by the slot, not by the child's own size, so an uncontrolled child still takes up
    // its full share.
    pos += childSize + spacing;
  }
}

// ---- grid ----------------------------------------------------------------------------

void GridLayoutGroup::CalculateLayout(int axis) {
  int n = static_cast<int>(children().size());
  if (axis == 0) {
    int minCols, prefCols;
    if (constraint == Constraint::FixedColumnCount) {
      minCols = prefCols = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
      // Rounds up, with a small allowance so that an exact quotient is not pushed to the next
      // integer by float error: 7 children in 3 rows need 3 columns, 6 need 2.
      minCols = prefCols = static_cast<int>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
    } else {
      minCols = 1;
      // Aims at a roughly square grid: 10 children prefer 4 columns.
      prefCols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    float pad = padding.left + padding.right;
    // Counts a gap per column and takes the last one off.
    total_[0] = {pad + (cellSize.x + spacing.x) * minCols - spacing.x,
                 pad + (cellSize.x + spacing.x) * prefCols - spacing.x, 0};
    total_[0].preferred = std::max(total_[0].min, total_[0].preferred);
  } else {
    int minRows;
    if (constraint == Constraint::FixedColumnCount) {
      minRows = static_cast<int>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
      minRows = std::max(1, constraintCount);
    } else {
      // Uses the width already set by the horizontal pass. One spacing is added because the last
      // column has no gap after it: width 320, cells of 100 and spacing 10 give 330 / 110 = 3
      // columns.
      float width = RectOf(object()).size().x;
      int cols = std::max(1, static_cast<int>(std::floor((width - padding.left - padding.right + spacing.x + 0.001f) /
                                                         std::max(1e-3f, cellSize.x + spacing.x))));
      minRows = static_cast<int>(std::ceil(n / static_cast<float>(cols)));
    }
    float space = padding.top + padding.bottom + (cellSize.y + spacing.y) * minRows - spacing.y;
    total_[1] = {space, space, 0};
  }
}

void GridLayoutGroup::SetLayout(int axis) {
  if (axis == 0) return;  // both axes are placed together once widths are known
  auto kids = children();
  int n = static_cast<int>(kids.size());
  // Besides saving work, this guarantees n >= 1, which the clamps below need for a valid range.
  if (!n) return;
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  Vec2 size = RectOf(object()).size();
  int cx = 1, cy = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cx = std::max(1, constraintCount);
    cy = (n + cx - 1) / cx;
  } else if (constraint == Constraint::FixedRowCount) {
    cy = std::max(1, constraintCount);
    cx = (n + cy - 1) / cy;
  } else {
    cx = cellSize.x + spacing.x <= 0
             ? INT_MAX
             : std::max(1, static_cast<int>(std::floor((size.x - padding.left - padding.right + spacing.x + 0.001f) /
                                                       (cellSize.x + spacing.x))));
    cy = cellSize.y + spacing.y <= 0
             ? INT_MAX
             : std::max(1, static_cast<int>(std::floor((size.y - padding.top - padding.bottom + spacing.y + 0.001f) /
                                                       (cellSize.y + spacing.y))));
  }
  // Depends on the order of Corner: the remainder selects right, the quotient selects lower.
  // LowerLeft is 2, giving 0 and 1.
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMain, ax, ay;
  if (startAxis == Axis::Horizontal) {
    perMain = cx;
    // ax and ay count the cells in use, not the capacity, so alignment acts on the occupied block:
    // 3 children with room for 5 columns give ax 3 and ay 1.
    ax = std::clamp(cx, 1, n);
    ay = std::clamp(cy, 1, (n + perMain - 1) / perMain);
  } else {
    perMain = cy;
    ay = std::clamp(cy, 1, n);
    ax = std::clamp(cx, 1, (n + perMain - 1) / perMain);
  }
  Vec2 required{ax * cellSize.x + (ax - 1) * spacing.x, ay * cellSize.y + (ay - 1) * spacing.y};
  Vec2 start{startOffset(0, required.x), startOffset(1, required.y)};
  for (int i = 0; i < n; ++i) {
    int px, py;
    // With 3 cells per line, child 5 lands in column 2, row 1 when filling across, and in column
    // 1, row 2 when filling down.
    if (startAxis == Axis::Horizontal) {
      px = i % perMain;
      py = i / perMain;
    } else {
      px = i / perMain;
      py = i % perMain;
    }
    // Mirrors within the occupied columns: with ax 3, column 0 becomes 2.
    if (cornerX == 1) px = ax - 1 - px;
    if (cornerY == 1) py = ay - 1 - py;
    setChild(*kids[i], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
    setChild(*kids[i], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

// ---- the passes ----------------------------------------------------------------------

namespace {
// Children go first because a parent's CalculateLayout may read their totals. An inactive object
// is skipped with its whole subtree.
void calcPass(SceneObject& o, int axis) {
  if (!o.activeSelf()) return;
  for (auto& ch : o.children()) calcPass(*ch, axis);
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled()) g->CalculateLayout(axis);
}

// Works from the top down: the fitter sets the object's own size before its group divides that
// size, and children have their sizes before the recursion reaches them.
void setPass(SceneObject& o, int axis) {
  if (!o.activeSelf()) return;
  if (auto* rt = o.GetComponent<RectTransform>()) {
    if (auto* f = o.GetComponent<ContentSizeFitter>(); f && f->enabled()) {
      auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
      if (mode != ContentSizeFitter::FitMode::Unconstrained) {
        LayoutSizes s = Layout::Sizes(*rt, axis);
        // The cast needs RectTransform::Axis to number horizontal 0 and vertical 1, as this code
        // does.
        rt->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis),
                                      mode == ContentSizeFitter::FitMode::MinSize ? s.min : s.preferred);
      }
    }
    for (auto& c : o.components())
      if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled()) g->SetLayout(axis);
  }
  for (auto& ch : o.children()) setPass(*ch, axis);
}

// Stops at the first group or fitter found. Disabled ones count too; the passes then run but skip
// them.
bool hasLayout(SceneObject& o) {
  if (!o.activeSelf()) return false;
  for (auto& c : o.components())
    if (dynamic_cast<LayoutGroup*>(c.get()) || dynamic_cast<ContentSizeFitter*>(c.get())) return true;
  for (auto& ch : o.children())
    if (hasLayout(*ch)) return true;
  return false;
}
}  // namespace

void RunLayout(SceneObject& root) {
  if (!hasLayout(root)) return;
  // An axis must finish both passes before the next starts: a flexible grid's row count reads the
  // width that the first round sets.
  for (int axis = 0; axis < 2; ++axis) {
    calcPass(root, axis);
    setPass(root, axis);
  }
}

}  // namespace engine::ui
