/*
 * Lays out a string for its rect, answers size, caret and hit queries about it, and draws its
 * glyphs. Queries on the laid-out text and DrawUi go through layout(), which calls rebuild when
 * the text, settings, font or rect size changed; each rebuild raises layoutVersion_, which tells
 * DrawUi to look up its glyphs again. Preferred sizes use a temporary layout and a cache of their
 * own, so asking for them leaves the drawn layout alone. Lines are measured downwards from the
 * rect's top, so conversions to local space subtract from yMax().
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/InputField.h"

namespace engine::ui {

namespace {
// Any new setting that affects the layout must be mixed in here, or layout() will keep an outdated
// result. Colour is absent because DrawUi reads it afresh on each draw.
int settingsKey(const Text& t) {
  size_t h = static_cast<size_t>(t.fontSize);
  auto mix = [&](size_t v) { h = h * 1000003u ^ v; };
  mix(t.fontStyle);
  // Kept to thousandths, so a smaller change in spacing may not cause a rebuild.
  mix(static_cast<size_t>(t.lineSpacing * 1000));
  mix(static_cast<size_t>(t.alignment));
  mix(static_cast<size_t>(t.horizontalOverflow));
  mix(static_cast<size_t>(t.verticalOverflow));
  mix(t.resizeTextForBestFit);
  mix(static_cast<size_t>(t.resizeTextMinSize));
  mix(static_cast<size_t>(t.resizeTextMaxSize));
  mix(t.supportRichText);
  return static_cast<int>(h);
}

// True when a wrapped line ends inside a word (the word was wider than the box).
bool BreaksInsideWord(const TextLayout& L) {
  auto isGap = [](char32_t c) { return c == U' ' || c == U'\n' || c == U'-'; };
  for (size_t i = 1; i < L.lines.size(); ++i) {
    const int at = L.lines[i].first;
    if (at <= 0 || at >= static_cast<int>(L.chars.size())) continue;
    // A break with a space, newline or hyphen on either side is a normal one; "re" followed by
    // "port" on the next line is not.
    if (!isGap(L.chars[at - 1].c) && !isGap(L.chars[at].c)) return true;
  }
  return false;
}
}  // namespace

const std::shared_ptr<Font>& Text::resolvedFont() {
  // Checked on each call, so a font assigned later takes over from the cached standard one.
  if (font) return font;
  if (!fontCache_) fontCache_ = Fonts::Standard();
  return fontCache_;
}

void Text::rebuild(float w, float h) {
  TextSettings s;
  s.font = resolvedFont();
  s.lineSpacing = lineSpacing;
  s.alignment = alignment;
  s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  s.truncate = verticalOverflow == VerticalWrapMode::Truncate;
  // The size goes into the parsed characters, so each size needs a new parse as well as a new
  // layout.
  auto build = [&](int size) {
    layout_.links.clear();
    layout_.chars = ParseText(text, static_cast<float>(size), fontStyle, supportRichText, &layout_.links);
    layout_.fontSize = size;
    LayoutText(layout_, s, w, h);
  };
  if (resizeTextForBestFit) {
    // The largest size whose lines fit the rect (height, and width when not wrapping).
    int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize)), hi = std::max(lo, resizeTextMaxSize);
    TextSettings probe = s;
    probe.truncate = false;
    auto fits = [&](int size) {
      layout_.links.clear();
      layout_.chars = ParseText(text, static_cast<float>(size), fontStyle, supportRichText, &layout_.links);
      LayoutText(layout_, probe, w, h);
      // A smaller size beats splitting a word across two lines.
      return layout_.height <= h + 1e-3f && (probe.wrap ? !BreaksInsideWord(layout_) : layout_.width <= w + 1e-3f);
    };
    // If no size fits, the smallest one is used anyway.
    int best = lo;
    // Binary search, which relies on smaller sizes fitting whenever a larger one does. From 10 to
    // 40 it tries 25 first, then 33 if that fits or 17 if it does not.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (fits(mid)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // The probes left layout_ at the last size tried, with truncation off, so the chosen size is
    // laid out again.
    build(best);
  } else {
    build(std::max(1, fontSize));
  }
  ++layoutVersion_;
}

const TextLayout& Text::layout() {
  Vec2 sz = rectTransform().size();
  // The font's address is part of the key, so switching fonts triggers a rebuild too.
  int key = settingsKey(*this) ^ static_cast<int>(reinterpret_cast<uintptr_t>(resolvedFont().get()));
  if (dirty_ || text != lastText_ || sz.x != lastW_ || sz.y != lastH_ || key != lastKey_) {
    rebuild(sz.x, sz.y);
    lastText_ = text;
    lastW_ = sz.x;
    lastH_ = sz.y;
    lastKey_ = key;
    dirty_ = false;
  }
  return layout_;
}

float Text::preferredWidth() {
  int key = settingsKey(*this) ^ static_cast<int>(reinterpret_cast<uintptr_t>(resolvedFont().get()));
  if (key != prefKey_ || text != prefText_) {
    prefKey_ = key;
    prefText_ = text;
    // Both preferred sizes are dropped together, because whichever getter runs first after a
    // change updates the shared key. -1 marks a value not yet computed.
    prefW_ = prefH_ = prefHWidth_ = -1;
  }
  if (prefW_ >= 0) return prefW_;
  TextLayout L;
  TextSettings s;
  s.font = resolvedFont();
  s.lineSpacing = lineSpacing;
  s.wrap = false;
  // With best fit on, the largest allowed size is measured, so the preferred size does not depend
  // on how far the current rect shrinks the text.
  L.chars = ParseText(text, static_cast<float>(resizeTextForBestFit ? resizeTextMaxSize : fontSize), fontStyle,
                      supportRichText, &L.links);
  LayoutText(L, s, 0, 0);
  prefW_ = L.width;
  return L.width;
}

float Text::preferredHeight() {
  int key = settingsKey(*this) ^ static_cast<int>(reinterpret_cast<uintptr_t>(resolvedFont().get()));
  if (key != prefKey_ || text != prefText_) {
    prefKey_ = key;
    prefText_ = text;
    prefW_ = prefH_ = prefHWidth_ = -1;
  }
  float width = rectTransform().size().x;
  // The height holds only for the width it was wrapped at, so a new rect width measures again.
  if (prefH_ >= 0 && prefHWidth_ == width) return prefH_;
  TextLayout L;
  TextSettings s;
  s.font = resolvedFont();
  s.lineSpacing = lineSpacing;
  s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  L.chars = ParseText(text, static_cast<float>(resizeTextForBestFit ? resizeTextMaxSize : fontSize), fontStyle,
                      supportRichText, &L.links);
  LayoutText(L, s, width, 0);
  prefH_ = L.height;
  prefHWidth_ = width;
  return L.height;
}

float Text::GetStringWidth(const std::string& str) {
  const auto& f = resolvedFont();
  float w = 0;
  // Uses fontSize even when best fit has picked another size for the drawn text.
  for (char32_t c : DecodeUtf8(str)) w += f->Advance(c, static_cast<float>(fontSize), fontStyle);
  return w;
}

Rect Text::textBounds() {
  const TextLayout& L = layout();
  Rect r = rectTransform().rect();
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  for (size_t i = 0; i < L.chars.size(); ++i) {
    const LaidChar& lc = L.laid[i];
    if (!lc.visible || L.chars[i].c == '\n') continue;
    const TextLine& ln = L.lines[lc.line];
    float x = r.x + ln.x + lc.x;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x + lc.advance);
    y1 = std::max(y1, r.yMax() - ln.top);
    // With the rect's top at 50, a line at top 10 with ascent 12 and descent 4 spans y 24 to 40.
    y0 = std::min(y0, r.yMax() - ln.top - ln.ascent - ln.descent);
  }
  // Still inverted means that no visible character was found, so an empty rect at the start of the
  // first line is returned.
  if (x0 > x1) {
    float x = L.lines.empty() ? r.x : r.x + L.lines[0].x;
    float y = L.lines.empty() ? r.yMax() : r.yMax() - L.lines[0].top;
    return {x, y, 0, 0};
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Text::DrawBounds() {
  Rect r = rectTransform().rect();
  // Wrapped and truncated text is taken to stay within its rect; overflowing text, or text with an
  // editor drawing around it, is measured.
  if (horizontalOverflow == HorizontalWrapMode::Wrap && verticalOverflow == VerticalWrapMode::Truncate && !editor_)
    return r;
  Rect t = textBounds();
  float x0 = std::min(r.x, t.x), y0 = std::min(r.y, t.y);
  float x1 = std::max(r.xMax(), t.xMax()), y1 = std::max(r.yMax(), t.yMax());
  // Italic and large glyphs reach a little past their advance.
  float m = fontSize * 0.5f;
  // The margin goes on all four sides: font size 20 adds 10 to each.
  return {x0 - m, y0 - m, x1 - x0 + 2 * m, y1 - y0 + 2 * m};
}

int Text::CharacterAt(Vec2 local) {
  const TextLayout& L = layout();
  Rect r = rectTransform().rect();
  float down = r.yMax() - local.y;
  for (size_t i = 0; i < L.chars.size(); ++i) {
    const LaidChar& lc = L.laid[i];
    if (!lc.visible) continue;
    const TextLine& ln = L.lines[lc.line];
    float x = r.x + ln.x + lc.x;
    // Half-open ranges give a point on the border of two characters to the second one only. The
    // full line advance is used, so the spacing below a line still belongs to it.
    if (down >= ln.top && down < ln.top + ln.advance && local.x >= x && local.x < x + lc.advance)
      return static_cast<int>(i);
  }
  return -1;
}

std::string Text::LinkAt(Vec2 screen, const Camera* cam) {
  Vec2 local;
  if (!rectTransform().ScreenPointToLocal(screen, local, cam)) return {};
  int i = CharacterAt(local);
  if (i < 0) return {};
  // layout_ can be read directly, because CharacterAt has just brought it up to date.
  int link = layout_.chars[i].link;
  return link >= 0 && link < static_cast<int>(layout_.links.size()) ? layout_.links[link] : std::string{};
}

Vec2 Text::CaretPosition(int index, float* lineHeight) {
  const TextLayout& L = layout();
  Rect r = rectTransform().rect();
  int n = static_cast<int>(L.chars.size());
  index = std::clamp(index, 0, n);
  const TextLine* ln = &L.lines.front();
  float x;
  if (index < n) {
    ln = &L.lines[L.laid[index].line];
    x = ln->x + L.laid[index].x;
  } else {
    ln = &L.lines.back();
    x = ln->x;
    // After a trailing newline the caret stays at the start of the last line; otherwise it goes to
    // the right edge of the last character.
    if (n > 0 && L.laid[n - 1].line == static_cast<int>(L.lines.size()) - 1 && L.chars[n - 1].c != '\n')
      x = ln->x + L.laid[n - 1].x + L.laid[n - 1].advance;
  }
  if (lineHeight) *lineHeight = ln->ascent + ln->descent;
  return {r.x + x, r.yMax() - ln->top};
}

void Text::DrawUi(DrawContext& ctx) {
  const TextLayout& L = layout();
  if (editor_) editor_->DrawBehindText(ctx, *this);
  Color base = drawColor(ctx);
  Rect r = rectTransform().rect();
  float scale = ctx.pixelScale();
  const auto& f = resolvedFont();
  // Glyphs depend on the pixel scale as well as the layout, so a change in either looks them up
  // again.
  if (glyphScale_ != scale || glyphVersion_ != layoutVersion_) {
    glyphs_.assign(L.chars.size(), nullptr);
    for (size_t i = 0; i < L.chars.size(); ++i) {
      const StyledChar& sc = L.chars[i];
      // Rasterised at the size seen on the target: size 14 at scale 1.5 asks for 21 pixels.
      // Characters that round to 0 keep a null entry and are skipped below.
      int px = static_cast<int>(std::lround(sc.size * scale));
      if (px < 1) continue;
      const GlyphImage& g = f->Glyph(sc.c, px, sc.style);
      if (g.page) glyphs_[i] = &g;
    }
    glyphScale_ = scale;
    glyphVersion_ = layoutVersion_;
  }
  for (size_t i = 0; i < L.chars.size(); ++i) {
    const GlyphImage* g = glyphs_[i];
    const LaidChar& lc = L.laid[i];
    if (!g || !lc.visible) continue;
    const StyledChar& sc = L.chars[i];
    const TextLine& ln = L.lines[lc.line];
    // Size 14 from a 21 pixel glyph gives 2/3, which undoes the pixel scale.
    float k = sc.size / g->pixelSize;  // glyph pixels to layout units
    float x0 = r.x + ln.x + lc.x + g->left * k;
    // ln.top + ln.ascent is the baseline, so characters of different sizes on one line stand on
    // the same level.
    float topDown = ln.top + ln.ascent - (g->ascent - g->top) * k;
    float w = g->source.w * k, h = g->source.h * k;
    Color c = base;
    // A colour from the markup replaces the text's own, but tint and the combined alpha still
    // apply, so coloured runs fade with the rest.
    if (sc.hasColor)
      c = {sc.color.r * tint.r, sc.color.g * tint.g, sc.color.b * tint.b, sc.color.a * color.a * tint.a * ctx.alpha};
    DrawLocalQuad(ctx, g->page, g->source, {x0, r.yMax() - topDown - h, w, h}, c);
  }
  if (editor_) editor_->DrawOverText(ctx, *this);
}

void TextLinkClicks::OnPointerClick(PointerEventData& e) {
  auto* t = GetComponent<Text>();
  if (!t) return;
  std::string id = t->LinkAt(e.position, e.pointerPressRaycast.camera);
  // An empty id means that the click missed the links, and no event is raised.
  if (!id.empty()) t->onLinkClicked.Raise(id);
}

}  // namespace engine::ui
