#pragma once
// Arabic shaping and right-to-left word order for a text renderer that only
// draws left to right and knows nothing of Arabic joining.
//
// RTL::Convert turns logical-order text (UTF-8) into a UTF-8 string that,
// drawn strictly left to right, reads as joined right-to-left Arabic: letters
// become their contextual presentation forms (with the lam-alef ligatures and
// the ligature of the word for God), digits follow the requested digit set,
// and the line is reversed while left-to-right words, numbers and formulas
// stay readable. RTL::ConvertWordWrap does the same and breaks the result
// into lines that fit a given width.
//
// All state is static and shared; calls must come from one thread (the main
// thread of the app).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace RTLService {

enum class NumberFormat : std::uint8_t { Arabic = 0, Farsi = 1, English = 2, Context = 3 };

enum class TextAnchor : std::uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// What the text measurer needs to know to lay a text out like the UI text
// component does.
struct TextStyle {
  std::string fontName;  // empty: the UI's standard font
  int fontSize = 20;
  TextAnchor alignment = TextAnchor::UpperRight;
  bool wordWrap = false;
};

struct TextRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Measurement used by word wrapping. The UI toolkit implements it with its own
// text layout so that RTL::ConvertWordWrap breaks lines exactly where the text
// component would; until one is installed FixedAdvanceMeasurer is used.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Lays `text` out inside `box` with `style` (wrapping words only when
  // style.wordWrap is set, and always at '\n') and returns, for each code
  // point of `text`, the vertical position of the cursor placed in front of
  // it. Positions grow downwards; every character of one line has the same
  // value and a later line has a greater value than an earlier one.
  virtual std::vector<float> CursorY(std::u32string_view text, const TextRect& box, const TextStyle& style) const = 0;
};

// Deterministic layout: every character advances by style.fontSize *
// advancePerPoint (combining marks advance by nothing); lines are
// style.fontSize * lineSpacing apart. Words wrap greedily at spaces, spaces
// hang at the end of a line, and a word wider than the box is broken between
// characters (at least one character per line).
class FixedAdvanceMeasurer final : public TextMeasurer {
 public:
  explicit FixedAdvanceMeasurer(float advancePerPoint = 0.5f, float lineSpacing = 1.2f);
  std::vector<float> CursorY(std::u32string_view text, const TextRect& box, const TextStyle& style) const override;

 private:
  float advancePerPoint_;
  float lineSpacing_;
};

class RTL {
 public:
  // Converts every line (split at "\r\n" or "\n", joined again with "\n").
  // Any failure gives the empty string. Invalid UTF-8 is read as U+FFFD.
  static std::string Convert(const std::string& originalText, NumberFormat numberFormat = NumberFormat::Context,
                             bool isLTRContext = false);

  // Convert, broken into lines that fit `elementWidth` when drawn with
  // `guiStyle` (nullptr: a default style) as measured by the installed
  // TextMeasurer.
  static std::string ConvertWordWrap(const std::string& originalText, float elementWidth, const TextStyle* guiStyle,
                                     NumberFormat numberFormat = NumberFormat::Context, bool isLTRContext = false);

  // The space-separated words of `line` in reverse order, joined by single spaces.
  static std::string ReverseWords(const std::string& line);

  // Line pieces of `aText` as the measurer wraps it inside `aRect`
  // (word wrapping on), '\n' removed from every piece.
  static std::vector<std::string> BreakLines(const std::string& aText, const TextRect& aRect, const TextStyle& aStyle);

  // nullptr restores the built-in FixedAdvanceMeasurer.
  static void SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
  static std::shared_ptr<const TextMeasurer> GetTextMeasurer();

  static bool IsRTL(char32_t c);
  static bool IsLTR(char32_t c);
  static bool IsRTLNumber(char32_t c);
  static bool IsLTRNumber(char32_t c);
  static bool IsNumber(char32_t c);
  static bool IsPunctuation(char32_t c);
  static bool IsDiacritic(char32_t c);
  // Cannot join to the following letter.
  static bool IsNonJoining(char32_t c);

  // Settings of the last call (kept for callers that inspect them).
  static NumberFormat s_numberFormat;
  static bool s_isLTRContext;
};

}  // namespace RTLService
