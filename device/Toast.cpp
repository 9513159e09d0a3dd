/*
 * Draws one timed line of text on top of the frame. The message, its start time and the overlay's
 * number sit in one shared State: Show fills it, and Draw, which the pipeline calls, reads it.
 * Nothing removes an expired toast; Draw and Current both ask showing(), which compares real time
 * with shownAt.
 */
#include "device/Toast.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Font.h"

namespace device::Toast {

namespace {

struct State {
  std::string message;
  double shownAt = -1e9;
  int overlay = -1;
};
State& state() {
  static State* s = new State();  // drawn by the pipeline, which outlives static teardown
  return *s;
}

bool showing() {
  const State& s = state();
  return !s.message.empty() && engine::Time::realtimeSinceStartup() - s.shownAt < kSeconds;
}

void Draw(engine::Renderer& r) {
  if (!showing()) return;
  const std::string& text = state().message;
  auto font = engine::ui::Fonts::Standard();
  const float w = static_cast<float>(r.targetWidth()), h = static_cast<float>(r.targetHeight());
  // At a target height of 1080, px is 38, the padding 45.6 by 22.8, and the box 98.8 high with its
  // top at 894.8. Very small targets keep a text size of 10.
  const int px = std::max(10, static_cast<int>(h / 28));
  // Toasts are short fixed texts; characters beyond Latin-1 are drawn from the fallback font.
  float textW = 0;
  if (font && font->ok())
    for (unsigned char c : text) textW += font->Advance(c, static_cast<float>(px), engine::ui::kNormal);
  const float padX = px * 1.2f, padY = px * 0.6f;
  const float boxW = std::min(w * 0.9f, textW + 2 * padX), boxH = px * 1.4f + 2 * padY;
  const float x = (w - boxW) / 2, y = h - boxH - h * 0.08f;
  r.FillRect(x, y, boxW, boxH, engine::Color{0.2f, 0.2f, 0.2f, 0.85f});
  if (!font || !font->ok()) return;
  // The box stops at 90% of the width, so a longer text is cut off at the right by this clip.
  r.PushClip(engine::RectI{static_cast<int>(x), static_cast<int>(y), static_cast<int>(boxW), static_cast<int>(boxH)});
  float pen = x + padX;
  const float lineTop = y + padY;
  for (unsigned char c : text) {
    const engine::ui::GlyphImage& g = font->Glyph(c, px, engine::ui::kNormal);
    if (g.page) {
      float top = lineTop + font->Ascent(static_cast<float>(px)) - (g.ascent - g.top);
      r.DrawSprite(g.page, g.source, engine::Affine2D::Translate(std::round(pen + g.left), std::round(top)));
    }
    pen += font->Advance(c, static_cast<float>(px), engine::ui::kNormal);
  }
  r.PopClip();
}

}  // namespace

void Show(const std::string& message) {
  State& s = state();
  s.message = message.substr(0, 200);
  s.shownAt = engine::Time::realtimeSinceStartup();
  // The overlay is added once and kept; later calls only replace the text and restart the time.
  if (s.overlay < 0) s.overlay = engine::RenderPipeline::AddOverlay(2000, Draw);
}

std::string Current() { return showing() ? state().message : std::string(); }

void Clear() { state().message.clear(); }

}  // namespace device::Toast
