/*
 * Draws the picture widgets and applies the two masks. Rectangles are in local units with y up,
 * the context's transform takes them to pixels, and texture rows count downwards, so vertical
 * source coordinates are flipped along the way. Image cuts its rectangle into quads or a triangle
 * fan by type, and quads go through DrawLocalQuad. The masks get a callback that draws their
 * children: Mask runs it under a clip rectangle, while SoftMask runs it into its own render
 * target, fades that by a cached factor picture and draws the result back.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
// An empty rect on the sprite stands for the whole texture. With no texture either, the result is
// empty, so callers that divide by its size check it first.
RectI spriteRect(const Sprite& s) {
  if (!s.rect.empty()) return s.rect;
  return s.texture ? RectI{0, 0, s.texture->width(), s.texture->height()} : RectI{};
}

// Edges at 10.3 and 20.6 give ceil(9.8) = 10 and ceil(20.1) = 21, so pixels 10 to 20. Two boxes
// that share an edge round it alike and neither overlap nor leave a gap. A box too thin to hold a
// pixel centre gets size 0. For a rotated rect this is the box around it.
RectI pixelBounds(const Affine2D& xf, Rect r) {
  const Affine2D::Box box = xf.Bounds(r);
  // Pixels whose centres lie inside.
  int l = static_cast<int>(std::ceil(box.min.x - 0.5f)), t = static_cast<int>(std::ceil(box.min.y - 0.5f));
  int rr = static_cast<int>(std::ceil(box.max.x - 0.5f)), b = static_cast<int>(std::ceil(box.max.y - 0.5f));
  return {l, t, std::max(0, rr - l), std::max(0, b - t)};
}
}  // namespace

// Corners run top left, top right, bottom right, bottom left, with yMax as the top because local y
// points up. A null texture gives a plain rectangle in the tint colour.
void DrawLocalQuad(DrawContext& ctx, const Texture* tex, RectI source, Rect local, Color c) {
  if (local.width <= 0 || local.height <= 0 || c.a <= 0) return;
  QuadDraw q;
  q.texture = tex;
  q.source = source;
  q.corners[0] = ctx.xf.Apply({local.x, local.yMax()});
  q.corners[1] = ctx.xf.Apply({local.xMax(), local.yMax()});
  q.corners[2] = ctx.xf.Apply({local.xMax(), local.y});
  q.corners[3] = ctx.xf.Apply({local.x, local.y});
  q.tint = c;
  ctx.renderer.DrawQuad(q);
}

RectTransform& Graphic::rectTransform() { return RectOf(object()); }

bool Graphic::HitLocal(Vec2 local) { return rectTransform().rect().Contains(local); }

// The context's alpha scales only the alpha channel, so colours stay unpremultiplied: alphas of 1,
// 0.8 and 0.5 give 0.4.
Color Graphic::drawColor(const DrawContext& ctx) const {
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * ctx.alpha};
}

// ---- Image ---------------------------------------------------------------------------

Rect Image::drawRect() {
  Rect r = rectTransform().rect();
  // Only the Simple type keeps proportions; the sliced and filled types use the full rect.
  if (!preserveAspect || !sprite || type != Type::Simple) return r;
  RectI sr = spriteRect(*sprite);
  if (sr.w <= 0 || sr.h <= 0 || r.width <= 0 || r.height <= 0) return r;
  float sa = static_cast<float>(sr.w) / sr.h, ra = r.width / r.height;
  Vec2 piv = rectTransform().pivot;
  // The sprite is wider than the rect, so width decides. A 200 x 100 sprite in a 100 x 100 rect
  // becomes 50 high, and a pivot of 0.5 puts it 25 up from the bottom.
  if (sa > ra) {
    float h = r.width / sa;
    return {r.x, r.y + (r.height - h) * piv.y, r.width, h};
  }
  float w = r.height * sa;
  return {r.x + (r.width - w) * piv.x, r.y, w, r.height};
}

float Image::preferredWidth() {
  if (!sprite) return 0;
  // The lower bound keeps a multiplier of zero from dividing by zero. 64 pixels at a multiplier of
  // 2 ask for 32 units.
  return spriteRect(*sprite).w / std::max(pixelsPerUnitMultiplier, 1e-3f);
}
float Image::preferredHeight() {
  if (!sprite) return 0;
  return spriteRect(*sprite).h / std::max(pixelsPerUnitMultiplier, 1e-3f);
}
void Image::SetNativeSize() {
  // Without this return the preferred sizes of 0 would collapse the rect.
  if (!sprite) return;
  auto& rt = rectTransform();
  rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, preferredWidth());
  rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, preferredHeight());
}

void Image::DrawUi(DrawContext& ctx) {
  Color c = drawColor(ctx);
  if (c.a <= 0) return;
  const Texture* tex = sprite ? sprite->texture.get() : nullptr;
  RectI sr = sprite ? spriteRect(*sprite) : RectI{};
  Rect r = drawRect();
  if (r.width <= 0 || r.height <= 0) return;

  // A sliced image without a texture falls through to the plain quad at the end.
  if (type == Type::Sliced && sprite && tex) {
    float k = 1.0f / std::max(pixelsPerUnitMultiplier, 1e-3f);
    float L = sprite->border[0] * k, B = sprite->border[1] * k, R = sprite->border[2] * k, T = sprite->border[3] * k;
    // Borders larger than the rect shrink together.
    if (L + R > r.width) {
      // Borders of 20 and 20 in a width of 30 are scaled by 0.75 to 15 each, which leaves no
      // middle column instead of letting the sides overlap.
      float s = r.width / (L + R);
      L *= s;
      R *= s;
    }
    if (B + T > r.height) {
      float s = r.height / (B + T);
      B *= s;
      T *= s;
    }
    // Source borders stay in texture pixels: the multiplier and the shrinking above change only
    // the size on screen.
    int bl = static_cast<int>(sprite->border[0]), bb = static_cast<int>(sprite->border[1]);
    int br = static_cast<int>(sprite->border[2]), bt = static_cast<int>(sprite->border[3]);
    int sx[4] = {sr.x, sr.x + bl, sr.right() - br, sr.right()};
    int sy[4] = {sr.bottom(), sr.bottom() - bb, sr.y + bt, sr.y};  // bottom to top
    float lx[4] = {r.x, r.x + L, r.xMax() - R, r.xMax()};
    float ly[4] = {r.y, r.y + B, r.yMax() - T, r.yMax()};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (i == 1 && j == 1 && !fillCenter) continue;
        RectI src{sx[i], sy[j + 1], sx[i + 1] - sx[i], sy[j] - sy[j + 1]};
        // A border of 0 leaves an empty source strip. It has to be dropped here because
        // DrawLocalQuad checks the local rect, not the source.
        if (src.w <= 0 || src.h <= 0) continue;
        DrawLocalQuad(ctx, tex, src, {lx[i], ly[j], lx[i + 1] - lx[i], ly[j + 1] - ly[j]}, c);
      }
    return;
  }

  if (type == Type::Filled) {
    float f = Clamp01(fillAmount);
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
      Rect lr = r;
      RectI src = sr;
      if (fillMethod == FillMethod::Horizontal) {
        lr.width = r.width * f;
        // The source is cut in whole texels while the rect keeps its exact width: 64 texels at 0.6
        // give 38.
        int sw = static_cast<int>(std::lround(sr.w * f));
        if (fillOrigin == 1) {
          lr.x = r.xMax() - lr.width;
          src = {sr.right() - sw, sr.y, sw, sr.h};
        } else {
          src = {sr.x, sr.y, sw, sr.h};
        }
      } else {
        lr.height = r.height * f;
        int sh = static_cast<int>(std::lround(sr.h * f));
        if (fillOrigin == 1) {
          lr.y = r.yMax() - lr.height;
          // Filling from the top keeps the first texture rows; the other branch keeps the last
          // ones, which are the bottom of the picture.
          src = {sr.x, sr.y, sr.w, sh};
        } else {
          src = {sr.x, sr.bottom() - sh, sr.w, sh};
        }
      }
      // A tiny fill can round to no texels, as 64 * 0.005 does, and then nothing is drawn. Without
      // a texture the source does not matter.
      if (tex && (src.w <= 0 || src.h <= 0)) return;
      DrawLocalQuad(ctx, tex, tex ? src : RectI{}, lr, c);
      return;
    }
    // Radial: a fan from the centre over the swept part of the rectangle's outline.
    float start = fillOrigin == 0 ? -90.0f : fillOrigin == 1 ? 0.0f : fillOrigin == 2 ? 90.0f : 180.0f;
    // Angles grow counterclockwise from the right, so a clockwise fill has a negative sweep. It
    // cannot be zero, as a fill of 0 has returned already, and the divisions by it below rely on
    // that.
    float sweep = 360.0f * f * (fillClockwise ? -1.0f : 1.0f);
    Vec2 cen = r.center();
    // Follows the ray from the centre to the nearer of the two side distances. In a 100 x 50 rect,
    // 0 degrees gives 50 and 90 degrees gives 25. The huge value stands in for a side the ray runs
    // parallel to.
    auto edgePoint = [&](float deg) {
      float a = deg * kDeg2Rad, dx = std::cos(a), dy = std::sin(a);
      float tx = std::fabs(dx) > 1e-6f ? (r.width / 2) / std::fabs(dx) : 1e9f;
      float ty = std::fabs(dy) > 1e-6f ? (r.height / 2) / std::fabs(dy) : 1e9f;
      float t = std::min(tx, ty);
      return Vec2{cen.x + dx * t, cen.y + dy * t};
    };
    std::vector<float> angles{start};
    float cornerDeg[4] = {std::atan2(r.height, r.width) * kRad2Deg, 180 - std::atan2(r.height, r.width) * kRad2Deg,
                          180 + std::atan2(r.height, r.width) * kRad2Deg,
                          360 - std::atan2(r.height, r.width) * kRad2Deg};
    for (int turn = -1; turn <= 1; ++turn)
      for (float cd : cornerDeg) {
        float a = cd + 360.0f * turn;
        // Position along the sweep, 0 at the start and 1 at the end whichever way it turns, since
        // the signs cancel. In a square with start 90 and sweep -252, the corners at 45, -45 and
        // -135 lie inside, giving four triangles.
        float rel = (a - start) / sweep;
        if (rel > 0 && rel < 1) angles.push_back(a);
      }
    angles.push_back(start + sweep);
    // Corners were found in table order, not sweep order. The first and last entries are the fan's
    // ends and stay where they are.
    std::sort(angles.begin() + 1, angles.end() - 1,
              [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });
    std::vector<Vertex> v;
    float tw = tex ? static_cast<float>(tex->width()) : 1, th = tex ? static_cast<float>(tex->height()) : 1;
    auto vert = [&](Vec2 l) {
      Vertex x;
      x.position = ctx.xf.Apply(l);
      x.color = c;
      // Texture coordinates come from the place in the full rect, so the picture stays still while
      // the fill amount changes.
      float u = (l.x - r.x) / r.width, vv = (l.y - r.y) / r.height;
      x.uv = tex ? Vec2{(sr.x + u * sr.w) / tw, (sr.y + (1 - vv) * sr.h) / th} : Vec2{0, 0};
      return x;
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
      v.push_back(vert(cen));
      v.push_back(vert(edgePoint(angles[i])));
      v.push_back(vert(edgePoint(angles[i + 1])));
    }
    ctx.renderer.DrawTriangles(tex, v.data(), static_cast<int>(v.size()));
    return;
  }
  DrawLocalQuad(ctx, tex, tex ? sr : RectI{}, r, c);
}

// ---- RawImage ------------------------------------------------------------------------

void RawImage::DrawUi(DrawContext& ctx) {
  Color c = drawColor(ctx);
  Rect r = rectTransform().rect();
  if (!texture) {
    DrawLocalQuad(ctx, nullptr, {}, r, c);
    return;
  }
  float W = static_cast<float>(texture->width()), H = static_cast<float>(texture->height());
  // uvRect counts from the bottom, texture rows from the top: its upper edge gives the first row.
  // The lower half of a 100-row texture starts at row 50.
  RectI src{static_cast<int>(std::lround(uvRect.x * W)), static_cast<int>(std::lround((1 - uvRect.yMax()) * H)),
            static_cast<int>(std::lround(uvRect.width * W)), static_cast<int>(std::lround(uvRect.height * H))};
  src = src.Intersect({0, 0, texture->width(), texture->height()});
  if (src.empty()) return;
  DrawLocalQuad(ctx, texture.get(), src, r, c);
}

// ---- Mask ----------------------------------------------------------------------------

bool Mask::PassesLocal(Vec2 local) const { return RectOf(object()).rect().Contains(local); }

void Mask::DrawClipped(DrawContext& ctx, const std::function<void(const Affine2D&)>& drawChildren) {
  // The clip is axis-aligned, so a rotated mask clips to the box around it.
  RectI box = pixelBounds(ctx.xf, RectOf(object()).rect());
  ctx.renderer.PushClip(box);
  drawChildren(Affine2D{});
  ctx.renderer.PopClip();
}

// ---- SoftMask ------------------------------------------------------------------------

float SoftMask::Factor(Vec2 uv) const {
  // uv runs from the bottom left of the mask's rect, and outside it nothing shows.
  if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1) return 0;
  float m;
  if (shape && shape->texture) {
    RectI sr = spriteRect(*shape);
    const engine::Image& img = shape->texture->image();
    int x = std::clamp(sr.x + static_cast<int>(uv.x * sr.w), 0, img.width - 1);
    int y = std::clamp(sr.y + static_cast<int>((1 - uv.y) * sr.h), 0, img.height - 1);
    m = img.at(x, y)[3] / 255.0f;
  } else {
    float dx = (uv.x - 0.5f) * 2, dy = (uv.y - 0.5f) * 2;
    // With no shape the factor falls from 1 at the centre to 0 at the corners; the middle of a
    // side gets about 0.29.
    m = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0f));
  }
  float c = Clamp01(cutOff);
  // Also keeps the division below away from zero. With a cutoff of 0.2, a value of 0.6 becomes
  // 0.5.
  if (c >= 1.0f) return 0;
  if (hardBlend) return m > c ? 1.0f : 0.0f;
  return Clamp01((m - c) / (1 - c));
}

bool SoftMask::PassesLocal(Vec2 local) const {
  Rect r = RectOf(object()).rect();
  if (!r.Contains(local) || r.width <= 0 || r.height <= 0) return false;
  // A point counts as inside only where the factor leaves something visible.
  return Factor({(local.x - r.x) / r.width, (local.y - r.y) / r.height}) > 0;
}

void SoftMask::DrawClipped(DrawContext& ctx, const std::function<void(const Affine2D&)>& drawChildren) {
  Renderer& r = ctx.renderer;
  Rect rr = RectOf(object()).rect();
  // Limited to the current clip, so the target and the loop below cover no pixels that would be
  // cut away anyway.
  RectI box = pixelBounds(ctx.xf, rr).Intersect(r.clip());
  if (box.empty() || Clamp01(cutOff) >= 1.0f || rr.width <= 0 || rr.height <= 0) return;
  if (!target_ || target_->width() != box.w || target_->height() != box.h)
    target_ = Texture::CreateTarget(box.w, box.h, "ui-softmask");
  // The factor per target pixel, as the alpha of a white picture.
  MaskKey key{box.w,    box.h,    Clamp01(cutOff), hardBlend,         shape.get(),      ctx.xf.a,
              ctx.xf.b, ctx.xf.c, ctx.xf.d,        ctx.xf.tx - box.x, ctx.xf.ty - box.y};
  // The key stores the translation relative to the box, so a mask that moves by whole pixels
  // together with its box reuses the picture. For a 200 x 120 box that saves 24,000 Factor calls.
  if (!mask_ || !(key == maskKey_)) {
    engine::Image img;
    img.width = box.w;
    img.height = box.h;
    img.rgba.resize(static_cast<size_t>(box.w) * box.h * 4);
    Affine2D inv = ctx.xf.inverse();
    for (int y = 0; y < box.h; ++y)
      for (int x = 0; x < box.w; ++x) {
        // Goes back from the centre of the screen pixel to local units, so rotation and scale are
        // followed too.
        Vec2 l = inv.Apply({box.x + x + 0.5f, box.y + y + 0.5f});
        float f = Factor({(l.x - rr.x) / rr.width, (l.y - rr.y) / rr.height});
        uint8_t v = static_cast<uint8_t>(f * 255 + 0.5f);
        uint8_t* p = img.at(x, y);
        // White premultiplied by the factor has that same value in all four channels.
        p[0] = p[1] = p[2] = p[3] = v;
      }
    if (!mask_ || mask_->width() != box.w || mask_->height() != box.h)
      mask_ = Texture::FromPremultiplied(std::move(img), "ui-softmask-factor");
    else
      mask_->SetPixels(std::move(img));
    mask_->setFilter(FilterMode::Point);
    maskKey_ = key;
  }
  TexturePtr prev = r.renderTarget();
  RectI prevClip = r.clip();
  r.SetRenderTarget(target_);
  // The target is reused between draws and still holds the previous picture.
  r.Clear(Color::clear());
  // Shifts the children so that the corner of the box lands on the target's pixel (0, 0); the last
  // draw shifts the result back.
  drawChildren(Affine2D::Translate(static_cast<float>(-box.x), static_cast<float>(-box.y)));
  // Must come after the children, since it scales what they have drawn by the factor.
  r.DrawSprite(mask_.get(), {}, Affine2D{}, Color::white(), BlendMode::Mask);
  r.SetRenderTarget(prev);
  r.PushClip(prevClip);  // switching targets dropped the clip stack
  r.DrawSprite(target_.get(), {}, Affine2D::Translate(static_cast<float>(box.x), static_cast<float>(box.y)));
}

}  // namespace engine::ui
