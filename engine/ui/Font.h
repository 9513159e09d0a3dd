#pragma once
// Fonts, the glyph atlas and the text layout shared by drawing, measurement and the
// Arabic word wrap. Characters are placed strictly left to right with no shaping: text
// that needs joining (Arabic) arrives already in presentation forms.
//
// Layout works in unhinted metrics scaled from one reference size, so a string measures
// the same at every size and zoom; glyph bitmaps are rasterised at the pixel size they
// appear on screen and cached in atlas pages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Utf8.h"
#include "engine/render/Texture.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum FontStyle : uint8_t { kNormal = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

struct GlyphImage {
  const Texture* page = nullptr;  // null: nothing to draw (space, missing)
  RectI source;                   // in the page
  float left = 0, top = 0;        // offset of the bitmap from the pen / from the top of the line box, in pixels
  int pixelSize = 0;
  float ascent = 0;  // ascent at pixelSize
};

class Font {
 public:
  // Files under the assets' fonts/ folder; empty names are left out (a missing style is
  // drawn from the regular face with a synthetic style).
  static std::shared_ptr<Font> Load(const std::string& name, const std::string& regular, const std::string& bold = {},
                                    const std::string& italic = {}, const std::string& boldItalic = {});
  ~Font();
  const std::string& name() const { return name_; }
  bool ok() const;                 // the regular face loaded
  std::shared_ptr<Font> fallback;  // asked for code points this font lacks

  // Metrics at a size in layout units.
  float Ascent(float size) const;
  float Descent(float size) const;  // positive
  float LineHeight(float size) const;
  float Advance(char32_t c, float size, int style) const;
  bool Provides(char32_t c) const;
  // The bitmap of a glyph at a pixel size (cached); null page for blanks.
  const GlyphImage& Glyph(char32_t c, int pixelSize, int style);

  struct Face;

 private:
  Font() = default;
  const Font* provider(char32_t c) const;
  std::string name_;
  std::unique_ptr<Face> faces_[4];
  mutable std::unordered_map<char32_t, float> advance_[4];  // at the reference size
  mutable std::unordered_map<char32_t, const Font*> provider_;
  std::unordered_map<uint64_t, GlyphImage> glyphs_;
};

// The app's fonts by language group: "standard" (Latin, Cyrillic, Turkish, Polish),
// "arabic" (with Presentation Forms A/B, falling back to standard for Latin), and the
// aliases "cyrillic" and "turkishpolish". Unknown or empty names give standard.
namespace Fonts {
std::shared_ptr<Font> Get(const std::string& name);
std::shared_ptr<Font> Standard();
std::shared_ptr<Font> Arabic();
void Clear();  // drops loaded fonts and atlases (tests)
// Atlas pages in use (bench, tests).
int AtlasPages();
}  // namespace Fonts

// ---- layout ----------------------------------------------------------------------------

struct StyledChar {
  char32_t c = 0;
  float size = 14;
  uint8_t style = 0;
  bool hasColor = false;
  Color color;
  int link = -1;
};

struct TextSettings {
  std::shared_ptr<Font> font;
  float lineSpacing = 1.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;       // wrap words at the box width
  bool truncate = false;  // drop lines below the box
};

struct LaidChar {
  float x = 0;  // pen position from the box's left edge
  float advance = 0;
  int line = 0;
  bool visible = true;
};

struct TextLine {
  int first = 0, count = 0;  // characters
  float top = 0;             // from the box top, downwards
  float ascent = 0, descent = 0, advance = 0;
  float width = 0;  // without trailing spaces
  float x = 0;      // alignment offset
};

struct TextLayout {
  std::vector<StyledChar> chars;
  std::vector<LaidChar> laid;
  std::vector<TextLine> lines;
  std::vector<std::string> links;  // ids by link index
  float width = 0;                 // widest line
  float height = 0;                // all lines
  float boxWidth = 0, boxHeight = 0;
  int fontSize = 0;  // size used (best fit)
};

// Rich text subset: <b>, <i>, <color=#rrggbb[aa]|name>, <size=n>, <link=id>; tags close
// with </b> etc. Anything else (and unbalanced closers) stays literal text.
std::vector<StyledChar> ParseText(std::string_view utf8, float size, uint8_t style, bool rich,
                                  std::vector<std::string>* links);
void LayoutText(TextLayout& out, const TextSettings& s, float boxWidth, float boxHeight);

using engine::DecodeUtf8;
using engine::EncodeUtf8;

// Where each code point of `text` lands vertically when laid out in a box of `boxWidth` x
// `boxHeight` with the given font ("" is the standard one), size, alignment and wrapping:
// the top of its line, for word wrapping done outside the text component.
std::vector<float> TextCursorY(std::u32string_view text, float boxWidth, float boxHeight, const std::string& fontName,
                               int fontSize, TextAnchor alignment, bool wordWrap);

// Shaping for scripts the glyph layout cannot join by itself (Arabic): logical-order UTF-8
// in, UTF-8 that reads right when drawn left to right out. The app installs its shaper at
// start-up; without one, ShapeText gives the text back as it is.
using TextShaper = std::function<std::string(const std::string&)>;
void SetTextShaper(TextShaper shaper);
std::string ShapeText(const std::string& text);

}  // namespace engine::ui
