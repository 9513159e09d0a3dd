/*
 * Parses an HTML page with litehtml, lays it out in CSS pixels and paints it in software into an
 * RGBA image. Load checks the text and builds the document, Layout gives it a width and Paint
 * draws it, while the private container answers litehtml's callbacks for fonts, pictures, clips
 * and clicks. The caller takes the wanted picture URLs, hands back PNG bytes and lays out again so
 * that their sizes count. Right-to-left pages are laid out left to right and mirrored when
 * painted, so clicks and link boxes are mirrored too.
 */
#include "startup/webview/HtmlPage.h"

#include <litehtml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Font.h"
#include "localisation/rtl/RTL.h"

namespace webview {
namespace {

namespace fs = std::filesystem;

// The user-agent sheet: what a browser gives every page before the page's own styles.
constexpr const char* kMasterCss = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, section, article, header, footer,
nav, main, aside, figure, figcaption, details, summary { display: block; }
head, script, style, title, link, meta, noscript, template, iframe, object, embed, video, audio,
canvas, svg, button, input, select, textarea, form { display: none; }
html { font-family: sans-serif; font-size: 16px; color: #1f2430; background: #ffffff; line-height: 1.35; }
body { margin: 16px; }
li { display: list-item; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, p, blockquote, ul, ol, dl { margin: 1em 0; }
h4 { font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: .75em; margin: 1.67em 0; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
pre, code, tt, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
blockquote { margin-left: 40px; margin-right: 40px; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ul ul, ol ul { list-style-type: circle; }
ol ol, ul ol, ol ul, ul ul { margin-top: 0; margin-bottom: 0; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a:link, a { color: #1d5fd1; text-decoration: underline; }
hr { border: 1px inset; margin: .5em 0; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
td, th { display: table-cell; padding: 1px; }
br { display: block; }
)css";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Lower(std::string s) {
  // The cast matters: tolower on a negative char, such as a UTF-8 byte where char is signed, is
  // undefined. The length stays the same.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Elements that never hold children, and those whose end tag a page may leave out (the tree
// builder closes them itself, so they do not deepen the tree).
bool NeverNests(const std::string& name) {
  // The comparison is exact, so the name must already be in lower case.
  static const char* kNames[] = {"area",   "base",  "br",     "col",     "embed", "hr",   "img", "input",    "link",
                                 "meta",   "param", "source", "track",   "wbr",   "p",    "li",  "dt",       "dd",
                                 "option", "tr",    "td",     "th",      "rb",    "rt",   "rp",  "optgroup", "colgroup",
                                 "thead",  "tbody", "tfoot",  "caption", "html",  "head", "body"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

bool IsArabic(char32_t c) {
  // The Arabic blocks including the presentation forms, so text that is already shaped counts as
  // well.
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The attribute value of `attr` in the first `<tag ...>` of the page, lower-cased.
std::string FirstTagAttribute(const std::string& lowerHtml, const std::string& tag, const std::string& attr) {
  size_t p = lowerHtml.find("<" + tag);
  if (p == std::string::npos) return {};
  size_t end = lowerHtml.find('>', p);
  if (end == std::string::npos) return {};
  std::string t = lowerHtml.substr(p, end - p);
  size_t a = t.find(attr + "=");
  if (a == std::string::npos) return {};
  // For <html lang="ar" dir="rtl"> this moves past dir= and then past the quote; the value runs to
  // the first character that is neither alphanumeric nor a hyphen, giving rtl.
  a += attr.size() + 1;
  if (a < t.size() && (t[a] == '"' || t[a] == '\'')) ++a;
  size_t e = a;
  while (e < t.size() && (std::isalnum(static_cast<unsigned char>(t[e])) || t[e] == '-')) ++e;
  return t.substr(a, e - a);
}

// What a litehtml font handle points to. Sizes are CSS pixels before the paint scale; the ascent
// and descent are rounded to the same whole numbers that litehtml is given, so the baseline found
// when painting matches the layout.
struct PageFont {
  std::shared_ptr<engine::ui::Font> font;
  float size = 16;
  int style = 0;
  unsigned decoration = 0;
  int ascent = 0, descent = 0;
};

// Where painting goes: the target picture, the scroll and scale, the mirror for
// right-to-left pages and the clip stack (all in target pixels).
struct Painter {
  engine::Image* target = nullptr;
  float scrollY = 0;
  float scale = 1;
  int pageWidth = 0;
  bool mirror = false;
  std::vector<engine::RectI> clips;

  engine::RectI clip() const {
    // An empty stack means the whole target. The intersection keeps the result inside the picture,
    // which the pixel loops below rely on since they do no bounds check of their own.
    engine::RectI all{0, 0, target->width, target->height};
    return clips.empty() ? all : clips.back().Intersect(all);
  }
  // A page box (CSS pixels) in target pixels, mirrored for right-to-left pages.
  engine::RectI Box(int x, int y, int w, int h) const {
    // On a page 800 wide, a box at 16 with width 100 moves to 800 - 16 - 100 = 684.
    if (mirror) x = pageWidth - x - w;
    // Both edges are rounded down and the size is their difference, so neighbouring boxes meet
    // without a gap. At scale 1.5, a box at 1 of width 1 covers pixels 1 to 3, and the next one,
    // at 2, starts at exactly 3.
    int x0 = static_cast<int>(std::floor(x * scale));
    int y0 = static_cast<int>(std::floor((y - scrollY) * scale));
    int x1 = static_cast<int>(std::floor((x + w) * scale));
    int y1 = static_cast<int>(std::floor((y + h - scrollY) * scale));
    return {x0, y0, x1 - x0, y1 - y0};
  }
  static void Blend(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // r, g, b premultiplied by a, all 0..255
    uint32_t inv = 255 - a;
    // Source over destination, with 127 added to round to nearest. Half-transparent white (128,
    // alpha 128) on white gives 128 + (255 * 127 + 127) / 255 = 255. The sum fits a byte as long
    // as the colour is not larger than its alpha.
    d[0] = static_cast<uint8_t>(r + (d[0] * inv + 127) / 255);
    d[1] = static_cast<uint8_t>(g + (d[1] * inv + 127) / 255);
    d[2] = static_cast<uint8_t>(b + (d[2] * inv + 127) / 255);
    d[3] = static_cast<uint8_t>(a + (d[3] * inv + 127) / 255);
  }
  void Fill(engine::RectI r, litehtml::web_color c) {
    if (c.alpha == 0) return;
    r = r.Intersect(clip());
    if (r.empty()) return;
    uint32_t a = c.alpha;
    // CSS colours are not premultiplied, but Blend expects them to be.
    uint32_t pr = c.red * a / 255, pg = c.green * a / 255, pb = c.blue * a / 255;
    for (int y = r.y; y < r.bottom(); ++y)
      for (int x = r.x; x < r.right(); ++x) Blend(target->at(x, y), pr, pg, pb, a);
  }
  // A glyph's coverage (atlas alpha) in colour `c` with its top-left at (x, y) target pixels.
  void Coverage(const engine::Image& page, engine::RectI src, int x, int y, litehtml::web_color c) {
    engine::RectI dst = engine::RectI{x, y, src.w, src.h}.Intersect(clip());
    if (dst.empty()) return;
    for (int ty = dst.y; ty < dst.bottom(); ++ty)
      for (int tx = dst.x; tx < dst.right(); ++tx) {
        // The source position is counted from the unclipped x and y, so a glyph cut by three
        // pixels on the left starts reading at its fourth column instead of sliding sideways.
        uint32_t cov = page.at(src.x + tx - x, src.y + ty - y)[3];
        if (!cov) continue;
        // Glyph coverage and text colour both reduce the opacity: coverage 128 with alpha 128
        // gives 64.
        uint32_t a = cov * c.alpha / 255;
        Blend(target->at(tx, ty), c.red * a / 255, c.green * a / 255, c.blue * a / 255, a);
      }
  }
  // A premultiplied picture scaled (nearest) into a box of target pixels.
  void Picture(const engine::Image& img, engine::RectI box) {
    engine::RectI dst = box.Intersect(clip());
    if (dst.empty() || img.empty() || box.w <= 0 || box.h <= 0) return;
    for (int ty = dst.y; ty < dst.bottom(); ++ty) {
      // Sampling is relative to the whole box, not to its clipped part, so scrolling does not
      // shift the picture. In a box 50 high, row 10 of a picture 100 high reads source row 20. The
      // product is formed in 64 bits because large boxes could overflow an int.
      int sy = std::clamp(static_cast<int>((static_cast<int64_t>(ty - box.y) * img.height) / box.h), 0, img.height - 1);
      for (int tx = dst.x; tx < dst.right(); ++tx) {
        int sx = std::clamp(static_cast<int>((static_cast<int64_t>(tx - box.x) * img.width) / box.w), 0, img.width - 1);
        const uint8_t* s = img.at(sx, sy);
        if (s[3]) Blend(target->at(tx, ty), s[0], s[1], s[2], s[3]);
      }
    }
  }
};

}  // namespace

// The litehtml container of one page and the state behind its callbacks. Callbacks that receive a
// drawing handle get the current Painter through it; the clip callbacks have none and use the
// painter member, which is set for the duration of Paint. The owner pointer has to be set before a
// document is created.
struct HtmlPage::Impl final : public litehtml::document_container {
  HtmlPage* owner = nullptr;
  PageLimits limits;
  litehtml::context context;
  litehtml::document::ptr doc;
  // Held by pointer because litehtml keeps the raw addresses as handles; they must not move when
  // the vector grows.
  std::vector<std::unique_ptr<PageFont>> fonts;
  std::unordered_map<std::string, std::string> shaped;  // word -> drawing order (RTL pages)
  struct Picture {
    engine::Image image;  // premultiplied, clipped
    bool requested = false;
    bool arrived = false;
  };
  std::unordered_map<std::string, Picture> pictures;
  std::vector<std::string> imageRequests;
  std::string clickedUrl;
  int viewHeight = 600;
  bool loggedImageCap = false;
  Painter* painter = nullptr;

  Impl() { context.load_master_stylesheet(kMasterCss); }

  // Gives the word in the form in which its glyphs are drawn. The reference lasts until a later
  // call empties the cache, which happens once it holds more than 20000 words; PaintWord keeps a
  // copy.
  const std::string& Shape(const std::string& text) {
    auto it = shaped.find(text);
    if (it != shaped.end()) return it->second;
    if (shaped.size() > 20000) shaped.clear();
    std::string out = text;
    if (owner->rtl_) {
      bool arabic = false;
      for (char32_t c : engine::DecodeUtf8(text)) arabic = arabic || IsArabic(c);
      // Words without an Arabic letter, such as Latin names and numbers, keep their order even on
      // a right-to-left page.
      if (arabic) out = RTLService::RTL::Convert(text);
    }
    return shaped.emplace(text, std::move(out)).first->second;
  }

  // Measures the shaped form, since joined letters can have other advances than the plain ones.
  // The sum is in unrounded CSS pixels and adds up the same advances as the pen in PaintWord.
  float Width(const std::string& text, const PageFont& f) {
    float w = 0;
    for (char32_t c : engine::DecodeUtf8(Shape(text))) w += f.font->Advance(c, f.size, f.style);
    return w;
  }

  // ---- document_container ------------------------------------------------------------
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    auto f = std::make_unique<PageFont>();
    (void)faceName;  // one family: the UI's Noto faces (Arabic pages use the Arabic one)
    f->font = owner->rtl_ ? engine::ui::Fonts::Arabic() : engine::ui::Fonts::Standard();
    // The page chooses the size, so it is held between 1 and 400 pixels.
    f->size = static_cast<float>(std::clamp(size, 1, 400));
    f->style =
        (weight >= 600 ? engine::ui::kBold : 0) | (italic == litehtml::fontStyleItalic ? engine::ui::kItalic : 0);
    f->decoration = decoration;
    f->ascent = static_cast<int>(std::lround(f->font->Ascent(f->size)));
    f->descent = static_cast<int>(std::lround(f->font->Descent(f->size)));
    if (fm) {
      fm->ascent = f->ascent;
      fm->descent = f->descent;
      fm->height = static_cast<int>(std::lround(f->font->LineHeight(f->size)));
      // An estimate from the font size, not a measurement: 16 pixels give 8.
      fm->x_height = static_cast<int>(std::lround(f->size * 0.53f));
      // Asking for the blanks of underlined text to be drawn keeps the line unbroken between
      // words.
      fm->draw_spaces = (decoration & litehtml::font_decoration_underline) != 0;
    }
    fonts.push_back(std::move(f));
    return reinterpret_cast<litehtml::uint_ptr>(fonts.back().get());
  }
  // This must not touch the handle: members are destroyed in reverse order, so when the page ends
  // the PageFonts are gone before doc asks for their deletion.
  void delete_font(litehtml::uint_ptr) override {}  // freed with the page
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
    auto* f = reinterpret_cast<PageFont*>(hFont);
    if (!f || !text) return 0;
    // Rounded up, so the box that litehtml reserves is not narrower than the word.
    return static_cast<int>(std::ceil(Width(text, *f)));
  }
  // A word as litehtml placed it (left to right, logical order), waiting to be painted.
  struct Word {
    std::string text;  // logical order
    PageFont* font = nullptr;
    litehtml::web_color color;
    litehtml::position pos;
    // The clip as it was when litehtml issued the word. A queued word is painted after the whole
    // draw, when the stack has long changed.
    engine::RectI clip;
    float left = 0;  // where it is painted, CSS pixels
  };
  std::vector<Word> words;  // this paint's words, in drawing order
  std::vector<HtmlPage::PaintedWord> painted;

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override {
    auto* p = reinterpret_cast<Painter*>(hdc);
    auto* f = reinterpret_cast<PageFont*>(hFont);
    if (!p || !f || !text) return;
    Word w{text, f, color, pos, p->clip(), static_cast<float>(pos.x)};
    if (p->mirror) {
      // Right-to-left pages place their words once the whole page is laid (see PlaceMirrored).
      words.push_back(std::move(w));
      return;
    }
    PaintWord(*p, w);
  }

  // True when the text has a Latin letter and no Arabic one. Digits and punctuation alone give
  // false, so "2024" does not start a run.
  static bool StrongLtr(const std::string& text) {
    bool latin = false;
    for (char32_t c : engine::DecodeUtf8(text)) {
      if (IsArabic(c)) return false;
      latin = latin || (c < 0x80 ? std::isalpha(static_cast<int>(c)) != 0 : (c >= 0xC0 && c <= 0x24F));
    }
    return latin;
  }
  static bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsSpace(c); });
  }

  // Mirrors the page's words about its width, except that a run of left-to-right words on one
  // line keeps its own reading order inside the mirrored run (as the Unicode bidi algorithm
  // orders an English phrase inside Arabic text).
  void PlaceMirrored(Painter& p) {
    // Example with W = 800: "Hello" at 100 (40 wide) and "World" at 144 (44 wide) form a run from
    // 100 to 188. Hello goes to 800 - 188 = 612 and World to 612 + 44 = 656, still in reading
    // order. Mirrored singly, they would land at 660 and 612, the wrong way round.
    const float W = static_cast<float>(p.pageWidth);
    size_t i = 0;
    while (i < words.size()) {
      // j is the last word of the run and moves on left-to-right words alone, so blanks after the
      // final one stay outside and are mirrored by themselves.
      size_t j = i;
      if (StrongLtr(words[i].text)) {
        // Extend over left-to-right words (and the blanks between them) on the same line.
        size_t k = i + 1;
        // Words belong to one line when their bottoms are equal and x does not run backwards;
        // anything else ends the run.
        while (k < words.size() && words[k].pos.bottom() == words[i].pos.bottom() &&
               words[k].pos.x >= words[k - 1].pos.x) {
          if (StrongLtr(words[k].text)) {
            j = k;
          } else if (!Blank(words[k].text)) {
            break;
          }
          ++k;
        }
      }
      float start = static_cast<float>(words[i].pos.x);
      float end = static_cast<float>(words[j].pos.x) + Width(words[j].text, *words[j].font);
      for (size_t k = i; k <= j; ++k) {
        float wk = Width(words[k].text, *words[k].font);
        words[k].left = i == j ? W - start - wk : (W - end) + (static_cast<float>(words[k].pos.x) - start);
        PaintWord(p, words[k]);
      }
      i = j + 1;
    }
    words.clear();
  }

  // Paints one word at wd.left, under the clip stored with it. Both paths end here: draw_text
  // directly on left-to-right pages, PlaceMirrored on the others.
  void PaintWord(Painter& p, const Word& wd) {
    const PageFont* f = wd.font;
    std::string word = Shape(wd.text);
    float w = Width(wd.text, *f);
    float left = wd.left;
    // Recorded in logical order and page coordinates, without scroll or scale.
    if (recordWords) painted.push_back({wd.text, static_cast<int>(std::lround(left)), wd.pos.bottom()});
    p.clips.push_back(wd.clip);
    // Glyphs are rendered at their size in target pixels, but the pen advances by CSS widths times
    // the scale, so the word keeps the width that layout gave it.
    int pixelSize = std::max(1, static_cast<int>(std::lround(f->size * p.scale)));
    // With bottom 40, descent 4, scroll 10 and scale 2, the baseline lies at (40 - 4 - 10) * 2 =
    // 52.
    float baseline = (wd.pos.bottom() - f->descent - p.scrollY) * p.scale;
    float pen = left * p.scale;
    for (char32_t c : engine::DecodeUtf8(word)) {
      const engine::ui::GlyphImage& g = f->font->Glyph(c, pixelSize, f->style);
      // A glyph without a picture still moves the pen.
      if (g.page)
        p.Coverage(g.page->image(), g.source, static_cast<int>(std::lround(pen + g.left)),
                   static_cast<int>(std::lround(baseline - g.ascent + g.top)), wd.color);
      pen += f->font->Advance(c, f->size, f->style) * p.scale;
    }
    if (f->decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) {
      // A fourteenth of the font size, at least one pixel: 16 pixels at scale 2 give 32 / 14,
      // rounded to 2. The underline then starts 3 pixels below the baseline, a strike-through at
      // 0.3 of the ascent above it.
      int thick = std::max(1, static_cast<int>(std::lround(f->size * p.scale / 14)));
      int y = (f->decoration & litehtml::font_decoration_underline)
                  ? static_cast<int>(std::lround(baseline + thick * 1.5f))
                  : static_cast<int>(std::lround(baseline - f->ascent * p.scale * 0.3f));
      p.Fill({static_cast<int>(std::lround(left * p.scale)), y, static_cast<int>(std::lround(w * p.scale)), thick},
             wd.color);
    }
    // The pop comes after the decoration line, which needs the word's clip too.
    p.clips.pop_back();
  }
  bool recordWords = false;
  // Multiplying first keeps the integer result exact where it can be: 9 pt gives 864 / 72 = 12.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    auto* p = reinterpret_cast<Painter*>(hdc);
    if (!p) return;
    const litehtml::position& r = marker.pos;
    switch (marker.marker_type) {
      case litehtml::list_style_type_none: return;
      case litehtml::list_style_type_disc:
      case litehtml::list_style_type_circle:
      case litehtml::list_style_type_square: {
        engine::RectI box = p->Box(r.x, r.y, r.width, r.height);
        if (marker.marker_type == litehtml::list_style_type_square) {
          p->Fill(box, marker.color);
          return;
        }
        // A round dot (a ring for circle), drawn per pixel against the box's centre.
        float cx = box.x + box.w / 2.0f, cy = box.y + box.h / 2.0f, rad = box.w / 2.0f;
        float ring = std::max(1.0f, rad / 3);
        for (int y = box.y; y < box.bottom(); ++y)
          for (int x = box.x; x < box.right(); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            bool in = d <= rad && (marker.marker_type == litehtml::list_style_type_disc || d >= rad - ring);
            if (in) p->Fill({x, y, 1, 1}, marker.color);
          }
        return;
      }
      default: {
        // Numbered lists: the number and a dot before the item (after it, read right to left).
        auto* f = reinterpret_cast<PageFont*>(marker.font);
        if (!f) return;
        std::string label = owner->rtl_ ? "." + std::to_string(marker.index) : std::to_string(marker.index) + ".";
        int w = text_width(label.c_str(), marker.font);
        // On the marker's baseline: its box bottom less half the descent.
        litehtml::position at(r.right() - w, 0, w, f->ascent + f->descent);
        at.y = r.bottom() - at.height + f->descent / 2;
        draw_text(hdc, label.c_str(), marker.font, marker.color, at);
        return;
      }
    }
  }
  // Notes which pictures the page wants; nothing is fetched here. The resolved URL is the key, and
  // an existing entry stops a second request for the same picture.
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) override {
    std::string url = owner->Resolve(src ? src : "");
    if (url.empty() || pictures.count(url)) return;
    // Refused pictures have entries as well, so they count towards the limit. Beyond it a picture
    // gets no entry and keeps a size of zero.
    if (static_cast<int>(pictures.size()) >= limits.maxImages) return;
    if (!SameSource(url)) {
      engine::Log::Info("page view: picture from elsewhere not loaded: " + url.substr(0, 200));
      // The entry without an image keeps the same URL from being logged again.
      pictures[url].arrived = true;
      return;
    }
    pictures[url].requested = true;
    imageRequests.push_back(url);
  }
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override {
    auto it = pictures.find(owner->Resolve(src ? src : ""));
    // A picture that has not arrived takes no room, so the page has to be laid out again after
    // SetImageData.
    if (it == pictures.end() || it->second.image.empty()) {
      sz.width = sz.height = 0;
      return;
    }
    sz.width = it->second.image.width;
    sz.height = it->second.image.height;
  }
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    auto* p = reinterpret_cast<Painter*>(hdc);
    if (!p) return;
    const litehtml::position& c = bg.clip_box;
    if (bg.is_root) {
      // The root's colour covers the whole target, not just its clip box, so no white edge remains
      // below a short page. A transparent root leaves the white that Paint put there.
      if (bg.color.alpha) p->Fill({0, 0, p->target->width, p->target->height}, bg.color);
    } else {
      p->Fill(p->Box(c.x, c.y, c.width, c.height), bg.color);
    }
    if (!bg.image.empty()) {
      auto it = pictures.find(owner->Resolve(bg.image));
      if (it == pictures.end() || it->second.image.empty()) return;
      const engine::Image& img = it->second.image;
      // Without a size from the styles, the picture's own size is used.
      int w = bg.image_size.width > 0 ? bg.image_size.width : img.width;
      int h = bg.image_size.height > 0 ? bg.image_size.height : img.height;
      // The extra clip cuts a picture that is larger than its element. The picture is drawn once,
      // not tiled.
      p->clips.push_back(p->Box(c.x, c.y, c.width, c.height).Intersect(p->clip()));
      p->Picture(img, p->Box(bg.position_x, bg.position_y, w, h));
      p->clips.pop_back();
    }
  }
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) override {
    auto* p = reinterpret_cast<Painter*>(hdc);
    if (!p) return;
    auto shows = [](const litehtml::border& e) {
      return e.width > 0 && e.style != litehtml::border_style_none && e.style != litehtml::border_style_hidden;
    };
    // Edges are drawn as plain bars, whatever their visible style. The coordinates go through Box,
    // so on a mirrored page the left border appears on the right.
    if (shows(b.top)) p->Fill(p->Box(pos.x, pos.y, pos.width, b.top.width), b.top.color);
    if (shows(b.bottom))
      p->Fill(p->Box(pos.x, pos.bottom() - b.bottom.width, pos.width, b.bottom.width), b.bottom.color);
    if (shows(b.left)) p->Fill(p->Box(pos.x, pos.y, b.left.width, pos.height), b.left.color);
    if (shows(b.right)) p->Fill(p->Box(pos.right() - b.right.width, pos.y, b.right.width, pos.height), b.right.color);
  }
  void set_caption(const litehtml::tchar_t* caption) override { owner->title_ = caption ? caption : ""; }
  void set_base_url(const litehtml::tchar_t*) override {}  // a page cannot move its own address
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
    // Click empties this string, sends the mouse events and then reads what was left here.
    clickedUrl = url ? url : "";
  }
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    for (char& c : text) {
      auto u = static_cast<unsigned char>(c);
      // Bytes from 0x80 up are parts of multi-byte UTF-8 characters and would be damaged by a
      // bytewise change. Other transforms, such as capitalize, leave the text as it is.
      if (u >= 0x80) continue;
      if (tt == litehtml::text_transform_uppercase) c = static_cast<char>(std::toupper(u));
      if (tt == litehtml::text_transform_lowercase) c = static_cast<char>(std::tolower(u));
    }
  }
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override {
    // Style sheets only from the page's own folder; nothing is fetched for them.
    text.clear();
    std::string abs = owner->Resolve(url);
    std::string path = FilePathOf(abs);
    // The path is empty unless the sheet's address is a file URL, so a page loaded over http gets
    // no imported sheets.
    if (path.empty() || !InPageFolder(path)) return;
    std::string css;
    if (engine::Paths::ReadFile(path, css) && css.size() <= limits.maxBytes) text = css;
  }
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
    if (!painter) return;
    // Intersecting with the current clip makes the top of the stack the overlap of the enclosing
    // clips; nothing has to walk the stack later.
    painter->clips.push_back(painter->Box(pos.x, pos.y, pos.width, pos.height).Intersect(painter->clip()));
  }
  void del_clip() override {
    if (painter && !painter->clips.empty()) painter->clips.pop_back();
  }
  void get_client_rect(litehtml::position& client) const override {
    // While a page loads it has no width yet; 800 stands in until Layout sets one.
    client = litehtml::position(0, 0, owner->width_ > 0 ? owner->width_ : 800, viewHeight);
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null tells litehtml to create its own element for the tag.
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = owner->width_ > 0 ? owner->width_ : 800;
    media.height = media.device_height = viewHeight;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    // Text direction is what is known here, so a right-to-left page reports Arabic and the rest
    // English.
    language = owner->rtl_ ? "ar" : "en";
    culture.clear();
  }

  // ---- sources -----------------------------------------------------------------------
  bool InPageFolder(const std::string& path) const {
    std::string base = FilePathOf(owner->baseUrl_);
    if (base.empty()) return false;
    std::error_code ec;
    // Canonical paths have their ".." parts and existing symbolic links resolved, so the
    // comparison is about real locations.
    fs::path folder = fs::weakly_canonical(fs::path(base).parent_path(), ec);
    fs::path file = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    auto rel = file.lexically_relative(folder);
    // For a page in /a/b, the file /a/b/img/x.png becomes img/x.png and is inside; /a/c/x.png
    // becomes ../c/x.png and is not.
    return !rel.empty() && *rel.begin() != "..";
  }
  bool SameSource(const std::string& url) const {
    // A web page may use pictures of its own origin, a local page those in or below its folder.
    // With neither kind of base address there is no match.
    std::string origin = OriginOf(owner->baseUrl_);
    if (!origin.empty()) return OriginOf(url) == origin;
    std::string path = FilePathOf(url);
    return !path.empty() && InPageFolder(path);
  }
};

HtmlPage::HtmlPage() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
// Defined here because destroying the unique_ptr needs the complete Impl.
HtmlPage::~HtmlPage() = default;

bool HtmlPage::loaded() const { return impl_->doc != nullptr; }

bool HtmlPage::Load(const std::string& html, const std::string& baseUrl, const PageLimits& limits) {
  // The old document goes first, since its elements still hold handles to the fonts cleared next.
  // From here on the previous page is gone, even if the new one is refused.
  impl_->doc.reset();
  impl_->fonts.clear();
  impl_->shaped.clear();
  impl_->pictures.clear();
  impl_->imageRequests.clear();
  impl_->limits = limits;
  error_.clear();
  title_.clear();
  // The address, limits and direction must be in place before the document is created: parsing
  // already calls back for fonts, style sheets and pictures.
  baseUrl_ = baseUrl;
  width_ = 0;
  auto refuse = [this](std::string why) {
    error_ = std::move(why);
    engine::Log::Warning("page view: page refused (" + error_ + "): " + baseUrl_.substr(0, 200));
    return false;
  };
  if (html.size() > limits.maxBytes)
    return refuse("larger than " + std::to_string(limits.maxBytes / (1024 * 1024)) + " MB");
  // The page is handed over as a C string, which would end at the first zero byte.
  if (html.find('\0') != std::string::npos) return refuse("not text");
  // Checked before a tree exists, because walking a tree recursively uses more stack with each
  // level. Counting one past the limit is enough to know that it is exceeded.
  if (EstimateNestingDepth(html, limits.maxDepth + 1) > limits.maxDepth)
    return refuse("nested deeper than " + std::to_string(limits.maxDepth));
  // The direction is looked for in the first 64 KB, which avoids copying a large page.
  std::string lower = Lower(html.substr(0, std::min<size_t>(html.size(), 64 * 1024)));
  rtl_ = FirstTagAttribute(lower, "html", "dir") == "rtl" || FirstTagAttribute(lower, "body", "dir") == "rtl";
  impl_->doc = litehtml::document::createFromUTF8(html.c_str(), impl_.get(), &impl_->context);
  if (!impl_->doc) return refuse("not readable");
  return true;
}

void HtmlPage::Layout(int width, int viewHeight) {
  // At least 1, because a width of 0 means that no layout has taken place.
  width_ = std::max(1, width);
  impl_->viewHeight = std::max(1, viewHeight);
  if (impl_->doc) {
    // Media rules are matched again for the new width before the boxes are computed.
    impl_->doc->media_changed();
    impl_->doc->render(width_);
  }
}

int HtmlPage::height() const { return impl_->doc ? impl_->doc->height() : 0; }

void HtmlPage::Paint(engine::Image& target, float scrollY, float scale) {
  // Starts from opaque white, so a target without a page, or parts the page leaves open, are not
  // stale.
  for (size_t i = 0; i + 3 < target.rgba.size(); i += 4) {
    target.rgba[i] = target.rgba[i + 1] = target.rgba[i + 2] = target.rgba[i + 3] = 255;
  }
  if (!impl_->doc || target.empty()) return;
  Painter p;
  p.target = &target;
  p.scrollY = scrollY;
  p.scale = scale > 0 ? scale : 1;
  p.pageWidth = width_;
  p.mirror = rtl_;
  // p is a local object, so this pointer has to be cleared again before returning.
  impl_->painter = &p;
  int viewH = static_cast<int>(std::ceil(target.height / p.scale));
  // One extra row covers a fractional scroll. A target 900 high at scale 1.5 shows 600 rows; from
  // scroll 10.5 they reach 610.5, and the clip runs from 10 to 611.
  litehtml::position clip(0, static_cast<int>(std::floor(scrollY)), width_, viewH + 1);
  impl_->painted.clear();
  impl_->words.clear();
  impl_->doc->draw(reinterpret_cast<litehtml::uint_ptr>(&p), 0, 0, &clip);
  // Boxes and pictures are painted by now; the queued words follow on top, because a run can be
  // placed only when its last word is known.
  if (p.mirror) impl_->PlaceMirrored(p);
  impl_->painter = nullptr;
}

// Finds the top of the first element, in document order, whose id or name equals the text. The
// value is in page pixels and needs a Layout before it means anything.
std::optional<int> HtmlPage::AnchorTop(const std::string& id) const {
  if (!impl_->doc || id.empty()) return std::nullopt;
  std::vector<litehtml::element::ptr> stack{impl_->doc->root()};
  while (!stack.empty()) {
    litehtml::element::ptr el = stack.back();
    stack.pop_back();
    if (!el) continue;
    const char* elId = el->get_attr("id");
    const char* name = el->get_attr("name");
    if ((elId && id == elId) || (name && id == name)) return el->get_placement().y;
    // Pushed last to first, so that the first child is popped next. The explicit stack keeps deep
    // pages from recursing.
    for (int i = static_cast<int>(el->get_children_count()) - 1; i >= 0; --i) stack.push_back(el->get_child(i));
  }
  return std::nullopt;
}

std::optional<engine::RectI> HtmlPage::LinkBox(const std::string& href) const {
  if (!impl_->doc) return std::nullopt;
  std::vector<litehtml::element::ptr> stack{impl_->doc->root()};
  while (!stack.empty()) {
    litehtml::element::ptr el = stack.back();
    stack.pop_back();
    if (!el) continue;
    const char* h = el->get_attr("href");
    const char* tag = el->get_tagName();
    // The href is compared as written in the page, not resolved.
    if (h && href == h && tag && std::strcmp(tag, "a") == 0) {
      litehtml::position p = el->get_placement();
      // The layout is left to right; this gives the place where the box is painted.
      int x = rtl_ ? width_ - p.x - p.width : p.x;
      return engine::RectI{x, p.y, p.width, p.height};
    }
    for (int i = static_cast<int>(el->get_children_count()) - 1; i >= 0; --i) stack.push_back(el->get_child(i));
  }
  return std::nullopt;
}

std::string HtmlPage::Click(int x, int y) {
  if (!impl_->doc) return {};
  // Takes page coordinates as painted, scroll included, and turns them back into layout
  // coordinates.
  if (rtl_) x = width_ - x;
  litehtml::position::vector redraw;
  impl_->clickedUrl.clear();
  // litehtml reports a link when the button is released over it, so a click has to be played as
  // move, press and release. The result is the raw href, for the caller to resolve, or empty when
  // no link was hit.
  impl_->doc->on_mouse_over(x, y, x, y, redraw);
  impl_->doc->on_lbutton_down(x, y, x, y, redraw);
  impl_->doc->on_lbutton_up(x, y, x, y, redraw);
  return impl_->clickedUrl;
}

void HtmlPage::RecordWords(bool on) { impl_->recordWords = on; }
const std::vector<HtmlPage::PaintedWord>& HtmlPage::paintedWords() const { return impl_->painted; }

// Hands the list over and leaves it empty, so a request is delivered once.
std::vector<std::string> HtmlPage::TakeImageRequests() { return std::exchange(impl_->imageRequests, {}); }

bool HtmlPage::SetImageData(const std::string& url, const std::string& bytes) {
  // The URL must be the exact string from TakeImageRequests; an unknown one, for example from a
  // page replaced meanwhile, is turned down.
  auto it = impl_->pictures.find(url);
  if (it == impl_->pictures.end()) return false;
  Impl::Picture& pic = it->second;
  pic.arrived = true;
  engine::Image img;
  if (bytes.empty() || !engine::DecodePng(bytes.data(), bytes.size(), img) || img.empty()) return false;
  const int cap = impl_->limits.maxImageSide;
  // Too large a picture keeps its top left part and is not shrunk: with a cap of 2048, 3000 by
  // 1000 becomes 2048 by 1000.
  if (img.width > cap || img.height > cap) {
    if (!impl_->loggedImageCap) {
      engine::Log::Warning("page view: picture larger than " + std::to_string(cap) +
                           " pixels clipped: " + url.substr(0, 200));
      impl_->loggedImageCap = true;
    }
    engine::Image clipped;
    clipped.width = std::min(img.width, cap);
    clipped.height = std::min(img.height, cap);
    clipped.rgba.resize(static_cast<size_t>(clipped.width) * clipped.height * 4);
    // Copied row by row, as the rows of the two pictures differ in length.
    for (int y = 0; y < clipped.height; ++y)
      std::memcpy(clipped.at(0, y), img.at(0, y), static_cast<size_t>(clipped.width) * 4);
    img = std::move(clipped);
  }
  // Painter::Picture blends premultiplied pixels, so the conversion has to come before storing.
  engine::Premultiply(img);
  pic.image = std::move(img);
  return true;
}

// Turns a reference from the page into an absolute URL; empty means that it cannot be used.
// Pictures, style sheets and the lookups by URL go through here, which makes equal references
// yield equal keys.
std::string HtmlPage::Resolve(const std::string& ref) const {
  std::string r = ref;
  while (!r.empty() && IsSpace(r.front())) r.erase(r.begin());
  while (!r.empty() && IsSpace(r.back())) r.pop_back();
  if (r.size() > 4096) return {};
  std::string lower = Lower(r.substr(0, 8));
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("file://", 0) == 0) return r;
  // A colon before the first slash, question mark or hash ends a scheme, as in mailto:x. In a/b:c
  // it belongs to the path.
  if (r.find(':') != std::string::npos && r.find(':') < r.find_first_of("/?#")) return {};  // other schemes
  std::string base = baseUrl_;
  size_t frag = base.find('#');
  if (frag != std::string::npos) base.resize(frag);
  if (r.empty()) return base;
  if (r[0] == '#') return base + r;
  std::string origin = OriginOf(base);
  // A reference with two leading slashes brings its own host and borrows the page's scheme, which
  // a local page cannot lend.
  if (r.rfind("//", 0) == 0) return origin.empty() ? std::string{} : origin.substr(0, origin.find(':') + 1) + r;
  std::string prefix, path;
  if (!origin.empty()) {
    prefix = origin;
    // Lower-casing keeps the length, so the size of the origin is also where the path starts in
    // base.
    path = base.substr(origin.size());
  } else if (Lower(base.substr(0, 7)) == "file://") {
    prefix = "file://";
    path = base.substr(7);
  } else {
    return {};
  }
  // The page's query goes first, otherwise a slash inside it would be taken for the end of the
  // folder.
  size_t q = path.find('?');
  if (q != std::string::npos) path.resize(q);
  if (path.empty()) path = "/";
  if (r[0] == '/') {
    path = r;
  } else {
    // Page /docs/page.html with ../img/a.png?v=2 gives /docs/../img/a.png?v=2, and after the
    // clean-up below /img/a.png?v=2.
    path = path.substr(0, path.rfind('/') + 1) + r;
  }
  // Drop "." and ".." segments (never above the root).
  std::vector<std::string> parts;
  std::string tail;
  // Query and fragment are set aside, so that dots and slashes in them are left alone.
  size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) {
    tail = path.substr(cut);
    path.resize(cut);
  }
  size_t start = 1;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (seg != ".") {
      parts.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
    if (start == path.size()) parts.emplace_back();
  }
  std::string out;
  for (const auto& s : parts) out += "/" + s;
  // A path such as /a/.. leaves no parts, yet a URL needs at least the root.
  if (out.empty()) out = "/";
  return prefix + out + tail;
}

int EstimateNestingDepth(const std::string& html, int stopAt) {
  // Counts open tags in one pass without building a tree. In <div><p><b></b></div> the div gives
  // 1, the p is passed over and the b gives 2. The result does not exceed stopAt when that is
  // positive, since depth grows by one at a time.
  int depth = 0, deepest = 0;
  size_t i = 0, n = html.size();
  while (i < n && deepest < stopAt) {
    size_t lt = html.find('<', i);
    if (lt == std::string::npos || lt + 1 >= n) break;
    if (html.compare(lt, 4, "<!--") == 0) {
      size_t end = html.find("-->", lt + 4);
      // An unclosed comment swallows the rest of the page.
      i = end == std::string::npos ? n : end + 3;
      continue;
    }
    bool closing = html[lt + 1] == '/';
    size_t p = lt + (closing ? 2 : 1);
    size_t nameEnd = p;
    while (nameEnd < n && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
    // A "<" with no name after it, as in "a < b" or before a doctype, is not counted as a tag.
    if (nameEnd == p) {
      i = lt + 1;
      continue;
    }
    std::string name = Lower(html.substr(p, nameEnd - p));
    size_t gt = html.find('>', nameEnd);
    if (gt == std::string::npos) break;
    bool selfClosing = gt > 0 && html[gt - 1] == '/';
    i = gt + 1;
    if (!closing && (name == "script" || name == "style" || name == "textarea" || name == "title")) {
      // Skip to its end tag without copying the rest of the page (many scripts stay linear).
      size_t end = i;
      while ((end = html.find("</", end)) != std::string::npos) {
        // The length test guards the loop below, which indexes html directly.
        bool same = end + 2 + name.size() <= n;
        for (size_t k = 0; same && k < name.size(); ++k)
          same = std::tolower(static_cast<unsigned char>(html[end + 2 + k])) == name[k];
        if (same) break;
        end += 2;
      }
      i = end == std::string::npos ? n : end;
      continue;
    }
    if (NeverNests(name) || selfClosing) continue;
    if (closing) {
      depth = std::max(0, depth - 1);
    } else {
      deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

std::string FileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FilePathOf(const std::string& url) {
  if (Lower(url.substr(0, 7)) != "file://") return {};
  std::string rest = url.substr(7);
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  // Removes "localhost" and its slash-free prefix alone would not do: nine letters go and the
  // slash stays as the start of the path.
  if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return {};
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as an ordinary character.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  // An encoded zero byte would end the path early in system calls.
  if (out.find('\0') != std::string::npos) return {};
  return out;
}

std::string OriginOf(const std::string& url) {
  std::string lower = Lower(url.substr(0, 8));
  size_t schemeEnd;
  if (lower.rfind("https://", 0) == 0) {
    schemeEnd = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    schemeEnd = 7;
  } else {
    return {};
  }
  // The host runs to the first slash, question mark or hash and includes a port if there is one,
  // so different ports are different origins.
  size_t end = url.find_first_of("/?#", schemeEnd);
  std::string host = url.substr(schemeEnd, end == std::string::npos ? std::string::npos : end - schemeEnd);
  // An address with a user part has no origin here, and so matches none.
  if (host.empty() || host.find('@') != std::string::npos) return {};
  // Lower case throughout, so that origins can be compared as plain text.
  return Lower(url.substr(0, schemeEnd) + host);
}

}  // namespace webview
