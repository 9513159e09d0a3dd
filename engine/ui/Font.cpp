/*
 * Turns text into positioned, drawable glyphs. Font loads up to four faces, reads metrics at one
 * reference size and scales them, and rasterises glyphs on demand into shared atlas pages.
 * ParseText turns UTF-8 with optional tags into styled characters, LayoutText gives each one a
 * line and pen position from the font's advances, and Glyph supplies the pixels. A character the
 * font lacks is passed along its fallback chain, for advances and glyphs alike. Registry, atlas
 * and shaper are process-wide state with no locking here.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine::ui {

namespace {
constexpr int kRefSize = 1000;  // metrics are read at this size and scaled
constexpr int kMaxPixelSize = 256;
constexpr int kPageSize = 1024;
constexpr int kMaxPages = 16;
constexpr size_t kMaxFontBytes = 32u << 20;
constexpr size_t kMaxSizedFonts = 24;  // open sizes per face

bool ensureTtf() {
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    Log::Error(std::string("ui: cannot start the font library: ") + TTF_GetError());
    return false;
  }();
  return ok;
}

// Packs glyphs left to right in rows called shelves, on the newest page only. A 10 by 20 glyph on
// a new page lands at (0, 0) and the next starts at x = 11; once the row has no room, the
// following one starts at y = 21 if that was its tallest glyph.
struct Atlas {
  std::vector<TexturePtr> pages;
  int x = 0, y = 0, shelf = 0;
  bool full = false;
  bool place(int w, int h, Texture*& page, int& px, int& py) {
    if (w > kPageSize || h > kPageSize) return false;
    if (pages.empty() || x + w > kPageSize) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    // Checked after the row wrap, because a new row may be what no longer fits. Space left on
    // older pages is not revisited.
    if (pages.empty() || y + h > kPageSize) {
      if (static_cast<int>(pages.size()) >= kMaxPages) {
        if (!full) Log::Warning("ui: glyph atlas full; further glyphs are not drawn");
        full = true;
        return false;
      }
      Image img;
      img.width = img.height = kPageSize;
      img.rgba.assign(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
      pages.push_back(Texture::FromPremultiplied(std::move(img), "ui-glyphs"));
      x = y = shelf = 0;
    }
    page = pages.back().get();
    px = x;
    py = y;
    // The extra pixel leaves a transparent gap, so filtering at a glyph's edge does not pick up
    // its neighbour.
    x += w + 1;
    shelf = std::max(shelf, h + 1);
    return true;
  }
};
Atlas& atlas() {
  static Atlas* a = new Atlas();
  return *a;
}
}  // namespace

// One font file in memory with its open sizes. SDL_RWFromConstMem does not copy and SDL_ttf keeps
// reading from it, so data must stay unchanged until each TTF_Font is closed; the destructor body
// closes them before the members go.
struct Font::Face {
  std::string data;
  TTF_Font* ref = nullptr;
  std::map<int, TTF_Font*> sized;  // key: pixel size * 4 + synthetic style
  float ascent = 0, descent = 0, lineSkip = 0;

  ~Face() {
    for (auto& [k, f] : sized) TTF_CloseFont(f);
    if (ref) TTF_CloseFont(ref);
  }
  TTF_Font* openAt(int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
  }
  TTF_Font* at(int pixelSize, int synth) {
    int key = pixelSize * 4 + synth;
    auto it = sized.find(key);
    if (it != sized.end()) return it->second;
    // The map is ordered by key, so the smallest size goes, not the least recently used. Glyphs
    // already drawn are copies in the atlas and survive, but a pointer returned earlier by at may
    // be closed by this.
    if (sized.size() >= kMaxSizedFonts) {
      TTF_CloseFont(sized.begin()->second);
      sized.erase(sized.begin());
    }
    TTF_Font* f = openAt(pixelSize);
    if (!f) return nullptr;
    int st = (synth & kBold ? TTF_STYLE_BOLD : 0) | (synth & kItalic ? TTF_STYLE_ITALIC : 0);
    TTF_SetFontStyle(f, st);
    sized[key] = f;
    return f;
  }
};

// An empty name quietly gives null, which is how an unused style is left out. Size is checked
// before the file is read into memory.
static std::unique_ptr<Font::Face> loadFace(const std::string& file) {
  if (file.empty() || !ensureTtf()) return nullptr;
  auto path = Paths::AssetsDir() / "fonts" / file;
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxFontBytes) {
    Log::Error("ui: font missing or too large: fonts/" + file);
    return nullptr;
  }
  auto face = std::make_unique<Font::Face>();
  if (!Paths::ReadFile(path, face->data)) return nullptr;
  face->ref = face->openAt(kRefSize);
  if (!face->ref) {
    Log::Error("ui: font cannot be read: fonts/" + file + " (" + TTF_GetError() + ")");
    return nullptr;
  }
  // Unhinted advances grow in proportion to size, which scaling from the reference size relies on.
  TTF_SetFontHinting(face->ref, TTF_HINTING_NONE);
  face->ascent = static_cast<float>(TTF_FontAscent(face->ref));
  face->descent = static_cast<float>(-TTF_FontDescent(face->ref));
  face->lineSkip = static_cast<float>(TTF_FontLineSkip(face->ref));
  return face;
}

std::shared_ptr<Font> Font::Load(const std::string& name, const std::string& regular, const std::string& bold,
                                 const std::string& italic, const std::string& boldItalic) {
  std::shared_ptr<Font> f(new Font());
  f->name_ = name;
  f->faces_[0] = loadFace(regular);
  if (f->faces_[0]) {
    f->faces_[1] = loadFace(bold);
    f->faces_[2] = loadFace(italic);
    f->faces_[3] = loadFace(boldItalic);
  }
  return f;
}

Font::~Font() = default;
bool Font::ok() const { return faces_[0] != nullptr; }

float Font::Ascent(float size) const { return ok() ? faces_[0]->ascent * size / kRefSize : size * 0.8f; }
float Font::Descent(float size) const { return ok() ? faces_[0]->descent * size / kRefSize : size * 0.2f; }
float Font::LineHeight(float size) const {
  return ok() ? std::max(faces_[0]->lineSkip, faces_[0]->ascent + faces_[0]->descent) * size / kRefSize : size * 1.2f;
}

bool Font::Provides(char32_t c) const { return ok() && TTF_GlyphIsProvided32(faces_[0]->ref, c) != 0; }

// Picks the first font in the chain that has the character, or this font if none has, so its
// missing-glyph shape is used. The answer is cached, so fallback has to be set before the first
// lookup, and the chain must not form a loop.
const Font* Font::provider(char32_t c) const {
  auto it = provider_.find(c);
  if (it != provider_.end()) return it->second;
  const Font* p = this;
  for (const Font* f = this; f; f = f->fallback.get()) {
    if (f->Provides(c)) {
      p = f;
      break;
    }
  }
  provider_[c] = p;
  return p;
}

float Font::Advance(char32_t c, float size, int style) const {
  if (c == '\n' || c == '\r') return 0;
  if (c == '\t') return Advance(' ', size, style) * 4;
  const Font* p = provider(c);
  // p has the character itself, so its own lookup returns p and the recursion ends there.
  if (p != this) return p->Advance(c, size, style);
  style &= 3;
  // Cached per style in reference units, so one entry serves every size. An advance of 500 at size
  // 24 gives 12; synthetic bold makes it 520, so 12.48.
  auto& cache = advance_[style];
  auto it = cache.find(c);
  float adv;
  if (it != cache.end()) {
    adv = it->second;
  } else {
    adv = kRefSize * 0.5f;
    Face* face = faces_[style] ? faces_[style].get() : faces_[0].get();
    if (face) {
      int minx, maxx, miny, maxy, a = 0;
      if (TTF_GlyphMetrics32(face->ref, c, &minx, &maxx, &miny, &maxy, &a) == 0) adv = static_cast<float>(a);
      // A synthetic bold is drawn a little wider.
      if (!faces_[style] && (style & kBold)) adv += kRefSize * 0.02f;
    }
    cache[c] = adv;
  }
  return adv * size / kRefSize;
}

const GlyphImage& Font::Glyph(char32_t c, int pixelSize, int style) {
  static const GlyphImage kBlank{};
  if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0x00A0) return kBlank;
  const Font* p = provider(c);
  if (p != this) return const_cast<Font*>(p)->Glyph(c, pixelSize, style);
  if (!ok()) return kBlank;
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  style &= 3;
  // pixelSize is at most 256, so shifted by 2 it stays below bit 16 and the three parts cannot
  // overlap. 'A' (65) at 24 with style 0 gives 65 * 65536 + 96 = 4259936.
  uint64_t key = (static_cast<uint64_t>(c) << 16) | (static_cast<uint64_t>(pixelSize) << 2) | style;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  // The entry is stored before rendering, so a glyph that fails stays cached as blank with no page
  // and is not tried again.
  GlyphImage& g = glyphs_[key];
  g.pixelSize = pixelSize;
  Face* face = faces_[style] ? faces_[style].get() : faces_[0].get();
  int synth = faces_[style] ? 0 : style;
  TTF_Font* f = face->at(pixelSize, synth);
  if (!f) return g;
  g.ascent = static_cast<float>(TTF_FontAscent(f));
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f, c, SDL_Color{255, 255, 255, 255});
  if (!s) return g;
  SDL_Surface* conv =
      s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (conv) {
    SDL_LockSurface(conv);
    // Finds the box around pixels with any alpha, so only that part takes atlas space. maxX stays
    // -1 for a glyph without ink, which then gets no page.
    int minX = conv->w, minY = conv->h, maxX = -1, maxY = -1;
    auto alphaAt = [&](int x, int y) {
      auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
      return static_cast<uint8_t>(row[x] >> 24);
    };
    for (int y = 0; y < conv->h; ++y)
      for (int x = 0; x < conv->w; ++x)
        if (alphaAt(x, y)) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = y;
        }
    Texture* page = nullptr;
    int px = 0, py = 0;
    if (maxX >= 0 && atlas().place(maxX - minX + 1, maxY - minY + 1, page, px, py)) {
      Image& img = page->mutableImage();
      for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
          uint8_t a = alphaAt(x, y);
          uint8_t* d = img.at(px + x - minX, py + y - minY);
          // White multiplied by coverage: in premultiplied form all four channels are equal, so a
          // text colour can be applied by multiplication.
          d[0] = d[1] = d[2] = d[3] = a;
        }
      page->MarkChanged();
      g.page = page;
      g.source = {px, py, maxX - minX + 1, maxY - minY + 1};
      g.left = static_cast<float>(minX);
      g.top = static_cast<float>(minY);
    }
    SDL_UnlockSurface(conv);
    if (conv != s) SDL_FreeSurface(conv);
  }
  SDL_FreeSurface(s);
  return g;
}

namespace Fonts {
namespace {
struct Registry {
  std::shared_ptr<Font> standard, arabic;
};
Registry& reg() {
  static Registry* r = new Registry();
  return *r;
}
}  // namespace

std::shared_ptr<Font> Standard() {
  auto& r = reg();
  if (!r.standard)
    r.standard = Font::Load("standard", "NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSans-Italic.ttf",
                            "NotoSans-BoldItalic.ttf");
  return r.standard;
}
std::shared_ptr<Font> Arabic() {
  auto& r = reg();
  if (!r.arabic) {
    r.arabic = Font::Load("arabic", "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf");
    // Set before the font is handed out, since provider caches its answers. It also shares
    // ownership of the standard font.
    r.arabic->fallback = Standard();
  }
  return r.arabic;
}
std::shared_ptr<Font> Get(const std::string& name) {
  if (name == "arabic") return Arabic();
  return Standard();
}
void Clear() {
  reg().standard.reset();
  reg().arabic.reset();
  atlas() = Atlas{};
}
int AtlasPages() { return static_cast<int>(atlas().pages.size()); }
}  // namespace Fonts

// ---- rich text -----------------------------------------------------------------------

namespace {
// Accepts a lower-case name, #RRGGBB or #RRGGBBAA, with optional double quotes, and does not touch
// the output on failure. #FF8000 gives 255, 128, 0 and the preset alpha 255, so about (1, 0.502,
// 0, 1).
bool parseColor(std::string_view v, Color& out) {
  static const std::pair<const char*, Color> kNames[] = {
      {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
      {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},       {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}},  {"brown", {0.65f, 0.16f, 0.16f, 1}},
      {"navy", {0, 0, 0.5f, 1}}};
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  for (auto& [n, c] : kNames)
    if (v == n) {
      out = c;
      return true;
    }
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  unsigned vals[4] = {0, 0, 0, 255};
  for (size_t k = 0; k < (v.size() - 1) / 2; ++k) {
    unsigned x = 0;
    for (int d = 0; d < 2; ++d) {
      char ch = v[1 + k * 2 + d];
      int h = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (h < 0) return false;
      x = x * 16 + h;
    }
    vals[k] = x;
  }
  out = {vals[0] / 255.0f, vals[1] / 255.0f, vals[2] / 255.0f, vals[3] / 255.0f};
  return true;
}
}  // namespace

std::vector<StyledChar> ParseText(std::string_view utf8, float size, uint8_t style, bool rich,
                                  std::vector<std::string>* links) {
  // Each output character carries a full copy of the current style, so later steps need no tags. A
  // tag that is unknown, malformed or nested too deep stays in the text as typed.
  std::u32string s = DecodeUtf8(utf8);
  std::vector<StyledChar> out;
  out.reserve(s.size());
  StyledChar cur;
  cur.size = size;
  cur.style = style;
  if (!rich) {
    for (char32_t c : s) {
      cur.c = c;
      out.push_back(cur);
    }
    return out;
  }
  // Tag stacks: each entry restores the previous value when its closer comes.
  std::vector<int> bold, italic, linkStack;
  std::vector<std::pair<bool, Color>> colors;
  std::vector<float> sizes;
  int boldDepth = 0, italicDepth = 0;
  constexpr size_t kMaxDepth = 64;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      size_t end = s.find('>', i);
      if (end != std::u32string::npos && end - i < 128) {
        std::string tag = EncodeUtf8(std::u32string_view(s).substr(i + 1, end - i - 1));
        bool closing = !tag.empty() && tag[0] == '/';
        std::string body = closing ? tag.substr(1) : tag;
        std::string key = body.substr(0, body.find('='));
        std::string val = body.find('=') == std::string::npos ? "" : body.substr(body.find('=') + 1);
        bool handled = false;
        if (!closing) {
          if (key == "b" && val.empty() && bold.size() < kMaxDepth) {
            bold.push_back(1);
            ++boldDepth;
            handled = true;
          } else if (key == "i" && val.empty() && italic.size() < kMaxDepth) {
            italic.push_back(1);
            ++italicDepth;
            handled = true;
          } else if (key == "color" && colors.size() < kMaxDepth) {
            Color c;
            if (parseColor(val, c)) {
              colors.push_back({cur.hasColor, cur.color});
              cur.hasColor = true;
              cur.color = c;
              handled = true;
            }
          } else if (key == "size" && sizes.size() < kMaxDepth) {
            char* e = nullptr;
            float v = std::strtof(val.c_str(), &e);
            // The whole value must parse, so 24px is refused; NaN fails the comparison with 0.
            if (!val.empty() && e && *e == 0 && v > 0 && v <= 1000) {
              sizes.push_back(cur.size);
              cur.size = v;
              handled = true;
            }
          } else if (key == "link" && linkStack.size() < kMaxDepth && links && links->size() < 4096) {
            if (val.size() >= 2 && val.front() == '"' && val.back() == '"') val = val.substr(1, val.size() - 2);
            linkStack.push_back(cur.link);
            cur.link = static_cast<int>(links->size());
            links->push_back(val);
            handled = true;
          } else if (key == "link" && !links && linkStack.size() < kMaxDepth) {
            // Without a list the tag is still removed and paired with its closer, but the link
            // index does not change.
            linkStack.push_back(cur.link);
            handled = true;
          }
        } else if (val.empty()) {
          // Each kind of tag has its own stack, so closers may cross: opening b, then i, then
          // closing b leaves the following text italic only.
          if (key == "b" && !bold.empty()) {
            bold.pop_back();
            --boldDepth;
            handled = true;
          } else if (key == "i" && !italic.empty()) {
            italic.pop_back();
            --italicDepth;
            handled = true;
          } else if (key == "color" && !colors.empty()) {
            cur.hasColor = colors.back().first;
            cur.color = colors.back().second;
            colors.pop_back();
            handled = true;
          } else if (key == "size" && !sizes.empty()) {
            cur.size = sizes.back();
            sizes.pop_back();
            handled = true;
          } else if (key == "link" && !linkStack.empty()) {
            cur.link = linkStack.back();
            linkStack.pop_back();
            handled = true;
          }
        }
        if (handled) {
          // The caller's style is always added, so closing b cannot remove bold that came with it.
          cur.style = static_cast<uint8_t>(style | (boldDepth ? kBold : 0) | (italicDepth ? kItalic : 0));
          i = end;
          continue;
        }
      }
    }
    cur.c = s[i];
    out.push_back(cur);
  }
  return out;
}

// ---- layout --------------------------------------------------------------------------

void LayoutText(TextLayout& L, const TextSettings& s, float boxW, float boxH) {
  const Font* font = s.font.get();
  L.boxWidth = boxW;
  L.boxHeight = boxH;
  L.laid.assign(L.chars.size(), LaidChar{});
  L.lines.clear();
  auto isSpace = [](char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; };
  const size_t n = L.chars.size();
  for (size_t i = 0; i < n; ++i) {
    const StyledChar& sc = L.chars[i];
    L.laid[i].advance = font ? font->Advance(sc.c, sc.size, sc.style) : sc.size * 0.5f;
  }
  // Greedy lines: spaces hang at the end, a word wider than the box breaks between characters.
  size_t start = 0;
  auto pushLine = [&](size_t from, size_t to) {
    TextLine ln;
    ln.first = static_cast<int>(from);
    ln.count = static_cast<int>(to - from);
    L.lines.push_back(ln);
  };
  float width = 0;
  size_t lastBreak = SIZE_MAX;  // index of the first character after a space run
  for (size_t i = 0; i < n; ++i) {
    char32_t c = L.chars[i].c;
    if (c == '\n') {
      // The newline belongs to the line it ends, so the line counts add up to all characters.
      pushLine(start, i + 1);
      start = i + 1;
      width = 0;
      lastBreak = SIZE_MAX;
      continue;
    }
    if (isSpace(c)) {
      width += L.laid[i].advance;
      if (i + 1 < n && !isSpace(L.chars[i + 1].c)) lastBreak = i + 1;
      continue;
    }
    float adv = L.laid[i].advance;
    // i > start leaves at least one character on each line, so a box narrower than a glyph cannot
    // stall the loop. With a box of 50 and 10 per character, "aaa bbbb" overflows at the second b;
    // the cut falls at index 4 and width restarts at 10 for the b already passed.
    if (s.wrap && i > start && width + adv > boxW + 1e-3f) {
      size_t cut = (lastBreak != SIZE_MAX && lastBreak > start && lastBreak <= i) ? lastBreak : i;
      pushLine(start, cut);
      start = cut;
      width = 0;
      for (size_t k = start; k < i; ++k) width += L.laid[k].advance;
      lastBreak = SIZE_MAX;
    }
    width += adv;
  }
  // Runs for empty text and after a final newline too, so there is at least one line, possibly
  // with no characters.
  pushLine(start, n);

  // Line metrics and pen positions.
  float baseSize = n ? L.chars[0].size : static_cast<float>(L.fontSize);
  float top = 0;
  L.width = 0;
  for (size_t li = 0; li < L.lines.size(); ++li) {
    TextLine& ln = L.lines[li];
    float maxSize = 0, x = 0, visibleW = 0;
    for (int k = ln.first; k < ln.first + ln.count; ++k) {
      const StyledChar& sc = L.chars[k];
      maxSize = std::max(maxSize, sc.size);
      L.laid[k].x = x;
      L.laid[k].line = static_cast<int>(li);
      x += L.laid[k].advance;
      // Trailing spaces and the newline are left out of the width, so they do not shift centred or
      // right-aligned text.
      if (!isSpace(sc.c) && sc.c != '\n') visibleW = x;
    }
    // A line with no characters still needs a height, taken from the first character or the
    // layout's font size.
    if (maxSize <= 0) maxSize = baseSize;
    ln.ascent = font ? font->Ascent(maxSize) : maxSize * 0.8f;
    ln.descent = font ? font->Descent(maxSize) : maxSize * 0.2f;
    ln.advance = (font ? font->LineHeight(maxSize) : maxSize * 1.2f) * s.lineSpacing;
    ln.width = visibleW;
    ln.top = top;
    top += ln.advance;
    L.width = std::max(L.width, visibleW);
  }
  L.height = top;
  // Truncation drops whole lines that do not fit (the first line always stays).
  if (s.truncate) {
    size_t keep = L.lines.size();
    for (size_t li = 1; li < L.lines.size(); ++li) {
      const TextLine& ln = L.lines[li];
      // Fit is judged by ascent + descent, so wide line spacing below the last line does not push
      // it out.
      if (ln.top + ln.ascent + ln.descent > boxH + 1e-3f) {
        keep = li;
        break;
      }
    }
    // Hidden characters keep their old line index, which is past the end of lines after the
    // resize; check visible before using it.
    for (size_t li = keep; li < L.lines.size(); ++li)
      for (int k = L.lines[li].first; k < L.lines[li].first + L.lines[li].count; ++k) L.laid[k].visible = false;
    if (keep < L.lines.size()) {
      L.lines.resize(keep);
      L.height = L.lines.back().top + L.lines.back().advance;
    }
  }
  // Alignment counts row by row, three columns each: 5 gives column 2 and row 1, so right-aligned
  // and vertically centred. With box height 100 and text height 40 the lines then move down 30;
  // text taller than the box gives a negative offset.
  int a = static_cast<int>(s.alignment);
  const int column = a % 3, row = a / 3;
  float hx = column * 0.5f, vy = row * 0.5f;
  float yOff = (boxH - L.height) * vy;
  for (TextLine& ln : L.lines) {
    ln.x = (boxW - ln.width) * hx;
    ln.top += yOff;
  }
}

// ---- layout for outside word wrapping, and the shaping hook -----------------------------

std::vector<float> TextCursorY(std::u32string_view text, float boxWidth, float boxHeight, const std::string& fontName,
                               int fontSize, TextAnchor alignment, bool wordWrap) {
  // Builds a throwaway plain layout and returns, for each character, the top of its line after
  // vertical alignment, so characters on one line share a value.
  TextLayout L;
  L.chars.reserve(text.size());
  StyledChar sc;
  sc.size = static_cast<float>(fontSize);
  for (char32_t c : text) {
    sc.c = c;
    L.chars.push_back(sc);
  }
  TextSettings s;
  s.font = Fonts::Get(fontName.empty() ? "standard" : fontName);
  s.alignment = alignment;
  s.wrap = wordWrap;
  L.fontSize = fontSize;
  LayoutText(L, s, boxWidth, boxHeight);
  std::vector<float> ys(text.size(), 0);
  for (size_t i = 0; i < text.size(); ++i) ys[i] = L.lines[L.laid[i].line].top;
  return ys;
}

namespace {
TextShaper& shaper() {
  static TextShaper s;
  return s;
}
}  // namespace

void SetTextShaper(TextShaper s) { shaper() = std::move(s); }

// Text passes through unchanged until a shaper is set.
std::string ShapeText(const std::string& text) { return shaper() ? shaper()(text) : text; }

}  // namespace engine::ui
