/*
 * Draws the built-in sprites from distance functions instead of image files. Each shape is a
 * function that is negative inside and positive outside; make() samples it at every pixel, cover()
 * turns the distance into alpha, and the result becomes a texture and a sprite. The finished
 * sprites are kept in function-local statics, so callers of one shape share one sprite, and a
 * change to its border or name shows up for all of them.
 */
#include "engine/ui/UiSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace engine::ui::UiSprites {

namespace {
// Coverage from a signed distance (negative inside), about one pixel of soft edge.
float cover(float d) { return Clamp01(0.5f - d); }

SpritePtr make(int w, int h, const std::function<float(float, float)>& sdf, Color c, float border = 0,
               const char* name = "ui") {
  engine::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled at the pixel's centre. A distance of 0 gives half alpha, -0.5 or less gives full
      // alpha, and 0.5 or more gives none.
      float a = cover(sdf(x + 0.5f, y + 0.5f)) * c.a;
      uint8_t* p = img.at(x, y);
      // The colour is written even where alpha is 0, so that filtering between edge texels does
      // not mix in black.
      p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
      p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
      p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
      p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  auto s = Sprite::Create(Texture::FromImage(img, name));
  for (float& b : s->border) b = border;
  s->name = name;
  return s;
}

// Distance to a box shrunk by r on each side, less r, which rounds the corners. For 64 x 64 and r
// = 16, the edge point (64, 32) has qx = 16 and qy = -16, giving 16 + 0 - 16 = 0; the centre gives
// 0 - 16 - 16 = -32.
float roundRect(float x, float y, float w, float h, float r) {
  float qx = std::fabs(x - w / 2) - (w / 2 - r), qy = std::fabs(y - h / 2) - (h / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
}  // namespace

SpritePtr RoundedRect() {
  // The border of 20 is wider than the radius of 16, so the curved corners lie wholly in the
  // unstretched corner slices.
  static SpritePtr s = make(
      64, 64, [](float x, float y) { return roundRect(x, y, 64, 64, 16); }, Color::white(), 20, "ui-rounded");
  return s;
}

SpritePtr Frame() {
  // Turns the filled shape into a ring: the result is negative for distances between -6 and 0, a
  // band 6 pixels wide just inside the outline.
  static SpritePtr s = make(
      64, 64, [](float x, float y) { return std::fabs(roundRect(x, y, 64, 64, 16) + 3) - 3; }, Color::white(), 20,
      "ui-frame");
  return s;
}

SpritePtr Knob() {
  static SpritePtr s = make(
      64, 64, [](float x, float y) { return std::hypot(x - 32, y - 32) - 30; }, Color::white(), 0, "ui-knob");
  return s;
}

SpritePtr Checkmark() {
  static SpritePtr s = make(
      64, 64,
      [](float x, float y) {
        // Distance from a point to a segment: t is the projection onto it, clamped to its ends.
        // The smaller of two such distances joins the strokes, and subtracting 5 makes them 10
        // wide with round ends.
        auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
          float dx = bx - ax, dy = by - ay;
          float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
          return std::hypot(px - ax - t * dx, py - ay - t * dy);
        };
        float d = std::min(seg(x, y, 12, 34, 26, 48), seg(x, y, 26, 48, 52, 16));
        return d - 5;
      },
      Color::white(), 0, "ui-check");
  return s;
}

SpritePtr Icon(int shape, Color c) {
  // The key holds the colour cut to whole 255ths, so colours that differ by less can share a
  // sprite. It holds the full shape number, so 0 and 4 draw the same star but are cached apart.
  static std::map<std::tuple<int, int, int, int, int>, SpritePtr> cache;
  auto key = std::make_tuple(shape, static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                             static_cast<int>(c.b * 255), static_cast<int>(c.a * 255));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::function<float(float, float)> sdf;
  switch (shape % 4) {
    case 0:  // five-pointed star
      sdf = [](float x, float y) {
        float px = x - 32, py = 34 - y;
        float a = std::atan2(py, px), r = std::hypot(px, py);
        float k = 2 * kPi / 5;
        // Position within one fifth of the turn, from 0 to 1. Adding 10 pi, which is 25 whole
        // fifths, keeps the fmod argument positive without moving the points.
        float m = std::fmod(a + kPi / 2 + 10 * kPi, k) / k;
        // The radius runs from 30 at a point (m = 0 or 1) to 14 in a notch (m = 0.5).
        float edge = 14 + 16 * std::fabs(1 - 2 * m);
        return (r - edge) * 0.8f;
      };
      break;
    case 1:  // heart
      sdf = [](float x, float y) {
        float px = (x - 32) / 26, py = (40 - y) / 26;
        // The heart's implicit curve gives a sign but not a distance in pixels; the factor 300
        // below steepens it so that cover() leaves a narrow edge.
        float f = std::pow(px * px + py * py - 0.5f, 3) - px * px * py * py * py;
        return f * 300;
      };
      break;
    // The factor 0.707, about 1 / sqrt(2), turns the sum of the two offsets into a distance at
    // right angles to the slanted sides.
    case 2: sdf = [](float x, float y) { return (std::fabs(x - 32) + std::fabs(y - 32) - 28) * 0.707f; }; break;
    default: sdf = [](float x, float y) { return std::hypot(x - 32, y - 32) - 26; };
  }
  SpritePtr s = make(64, 64, sdf, c, 0, "ui-icon");
  cache[key] = s;
  return s;
}

}  // namespace engine::ui::UiSprites
