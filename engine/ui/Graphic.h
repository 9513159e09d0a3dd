#pragma once
// Things that draw inside a canvas: images, raw images, and the two masks.
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

class Graphic : public Component, public UiDrawable {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  RectTransform& rectTransform();
  // Whether a local point counts as a hit (default: inside the rect).
  virtual bool HitLocal(Vec2 local);
  // Local rect that holds everything it draws (culling).
  virtual Rect DrawBounds() { return rectTransform().rect(); }
  // Layout sizes the graphic asks for (natural sprite size, text size); -1 = none.
  virtual float preferredWidth() { return -1; }
  virtual float preferredHeight() { return -1; }
  virtual float minWidth() { return -1; }
  virtual float minHeight() { return -1; }
  // Colour the selectable transitions lay over `color` (multiplied).
  Color tint = Color::white();

  Color drawColor(const DrawContext& ctx) const;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  // 2 top, 3 left (where the fill starts).
  SpritePtr sprite;
  Type type = Type::Simple;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  bool fillCenter = true;
  // Canvas units per sprite pixel for nine-slice borders and the natural size.
  float pixelsPerUnitMultiplier = 1.0f;

  void DrawUi(DrawContext& ctx) override;
  float preferredWidth() override;
  float preferredHeight() override;
  void SetNativeSize();

 private:
  Rect drawRect();
};

class RawImage : public Graphic {
 public:
  TexturePtr texture;
  Rect uvRect{0, 0, 1, 1};  // 0..1, origin bottom-left
  void DrawUi(DrawContext& ctx) override;
  float preferredWidth() override { return texture ? static_cast<float>(texture->width()) : -1; }
  float preferredHeight() override { return texture ? static_cast<float>(texture->height()) : -1; }
};

// Rectangular mask: children draw and take pointer hits only inside this rect.
class Mask : public Component, public UiClipper {
 public:
  bool PassesLocal(Vec2 local) const override;
  void DrawClipped(DrawContext& ctx, const std::function<void(const Affine2D&)>& drawChildren) override;
};

// Soft mask: the children are drawn off screen and laid over with a per-pixel factor from
// the mask shape (the alpha of `shape`, or a radial falloff from the centre without one).
// cutOff 0 shows the whole shape, 1 hides everything; hardBlend shows a pixel fully or
// not at all, otherwise the factor fades from the cut-off edge inwards.
class SoftMask : public Component, public UiClipper {
 public:
  SpritePtr shape;
  float cutOff = 0.0f;
  bool hardBlend = true;
  bool PassesLocal(Vec2 local) const override;
  void DrawClipped(DrawContext& ctx, const std::function<void(const Affine2D&)>& drawChildren) override;
  // The mask factor at a normalised point of the rect (0..1 each way, y up).
  float Factor(Vec2 uv) const;

 private:
  struct MaskKey {
    int w = 0, h = 0;
    float cutOff = -1;
    bool hard = false;
    const Sprite* shape = nullptr;
    float a = 0, b = 0, c = 0, d = 0, fx = 0, fy = 0;
    bool operator==(const MaskKey&) const = default;
  };
  TexturePtr target_;
  TexturePtr mask_;  // the factor as alpha, rebuilt when the shape or its placement changes
  MaskKey maskKey_;
};

// Draws a quad of the texture (or a solid colour when null) over a local rect.
void DrawLocalQuad(DrawContext& ctx, const Texture* tex, RectI source, Rect local, Color c);

}  // namespace engine::ui
