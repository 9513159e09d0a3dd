#pragma once
// Resizes its rectangle to fit a text (within bounds, plus padding) whenever the text or the
// rectangle changes.
#include <limits>
#include <string>

#include "engine/ui/Text.h"

class TextSizer : public engine::Component {
 public:
  enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

  engine::Ref<engine::ui::Text> text;
  engine::Vec2 padding{0, 0};
  engine::Vec2 maxSize{1000, std::numeric_limits<float>::infinity()};
  engine::Vec2 minSize{0, 0};
  bool SnapPosition = true;
  Mode controlAxes = Mode::Both;
  std::string lastText;
  engine::Vec2 lastSize{-1, -1};
  bool forceRefresh = false;

  virtual float MinX();
  virtual float MinY();
  virtual float MaxX();
  virtual float MaxY();

  void Update() override;
  void Refresh() { forceRefresh = true; }
  engine::Routine DelayedResize();
  void Resize();

 private:
  bool controls(Mode axis) const { return (static_cast<int>(controlAxes) & static_cast<int>(axis)) != 0; }
};
