// Word stage (display order of words, numbers, formulas, brackets) and word wrap.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "localisation/rtl/RTL.h"
#include "tests/rtl/RtlTestUtil.h"
#include "tests/support/LogCapture.h"

using namespace RTLService;
using rtltest::Codes;
using rtltest::Utf32;
using rtltest::Utf8;

namespace {

// Each Arabic word shaped on its own, left to right (what a one-word Convert gives).
std::string W(const std::string& word) { return RTL::Convert(word); }

struct Case {
  std::string input;
  std::string display;
};

}  // namespace

TEST(RtlWordOrder, RightToLeftLinesKeepLeftToRightMaterialReadable) {
  const std::vector<Case> cases = {
      // Words run from right to left.
      {"قصة جديدة", W("جديدة") + " " + W("قصة")},
      // An English word keeps its reading order at its place.
      {"أنا أحب Unity كثيرا", W("كثيرا") + " Unity " + W("أحب") + " " + W("أنا")},
      {"أحب Hello World جدا", W("جدا") + " Hello World " + W("أحب")},
      {"اضغط على زر Play للبدء", W("للبدء") + " Play " + W("زر") + " " + W("على") + " " + W("اضغط")},
      // Numbers keep their digit order, in either digit set.
      {"عندي 25 قلم", W("قلم") + " 25 " + W("عندي")},
      {"النسخة 1.2.3", "1.2.3 " + W("النسخة")},
      {"عندي ٢٥ قلم", W("قلم") + " ٢٥ " + W("عندي")},
      // Formulas read left to right.
      {"النتيجة 3+4 صحيحة", W("صحيحة") + " 3+4 " + W("النتيجة")},
      {"x=5 هو", W("هو") + " x=5"},
      // Sentence punctuation ends up at the left end, after the last word.
      {"مرحبا!", "!" + W("مرحبا")},
      {"كيف حالك؟", "؟" + W("حالك") + " " + W("كيف")},
      {"البريد: info@example.com", "info@example.com :" + W("البريد")},
  };
  for (const Case& c : cases) EXPECT_EQ(RTL::Convert(c.input), c.display) << c.input;
}

TEST(RtlWordOrder, PunctuationBetweenWordsAndBeforeNumbers) {
  // A dash between Arabic words belongs to the right-to-left run.
  EXPECT_EQ(RTL::Convert("قصة - جديدة"), W("جديدة") + " - " + W("قصة"));
  EXPECT_EQ(RTL::Convert("Hello - world"), "Hello - world");
  // Before a number, sentence punctuation goes to the side it reads on.
  EXPECT_EQ(RTL::Convert("hello. ٥"), "٥ .hello");
  EXPECT_EQ(RTL::Convert("كلمة. 5", NumberFormat::Context, true), W("كلمة") + ". 5");
}

TEST(RtlWordOrder, BracketsEncloseTheirWord) {
  const std::string word = W("كلمة");
  // As the last word and in the middle of the sentence alike.
  EXPECT_EQ(RTL::Convert("أنا (كلمة)"), "(" + word + ") " + W("أنا"));
  EXPECT_EQ(RTL::Convert("(كلمة)"), "(" + word + ")");
  EXPECT_EQ(RTL::Convert("قصة (جديدة) رائعة"), W("رائعة") + " (" + W("جديدة") + ") " + W("قصة"));
  EXPECT_EQ(RTL::Convert("(كلمة) أخرى"), W("أخرى") + " (" + word + ")");
  EXPECT_EQ(RTL::Convert("أنا «كلمة» هنا"), W("هنا") + " «" + word + "» " + W("أنا"));
  // Left-to-right text in brackets attached to an Arabic word.
  EXPECT_EQ(RTL::Convert("كتاب(A) كلمة"), word + " (A)" + W("كتاب"));
  // Brackets of left-to-right material are not turned.
  EXPECT_EQ(RTL::Convert("العدد (12) هنا"), W("هنا") + " (12) " + W("العدد"));
}

TEST(RtlWordOrder, LeftToRightContext) {
  EXPECT_EQ(RTL::Convert("Hello مرحبا world", NumberFormat::Context, true), "Hello " + W("مرحبا") + " world");
  // Several Arabic words inside left-to-right text still read right to left.
  EXPECT_EQ(RTL::Convert("Say قصة جديدة now", NumberFormat::Context, true),
            "Say " + W("جديدة") + " " + W("قصة") + " now");
  EXPECT_EQ(RTL::Convert("Hello world", NumberFormat::Context, true), "Hello world");
}

TEST(RtlWordOrder, ReverseWords) {
  EXPECT_EQ(RTL::ReverseWords("a b c"), "c b a");
  EXPECT_EQ(RTL::ReverseWords("a  b"), "b  a");
  EXPECT_EQ(RTL::ReverseWords(""), "");
  EXPECT_EQ(RTL::ReverseWords("word"), "word");
}

namespace {

// Lines of `perLine` characters of font size 1, for readable widths.
class Columns final : public TextMeasurer {
 public:
  std::vector<float> CursorY(std::u32string_view text, const TextRect& box, const TextStyle& style) const override {
    lastBox = box;
    lastWrap = style.wordWrap;
    TextStyle unit = style;
    unit.fontSize = 1;
    return inner.CursorY(text, box, unit);
  }
  FixedAdvanceMeasurer inner{1.0f, 1.0f};
  mutable TextRect lastBox;
  mutable bool lastWrap = false;
};

class RtlWrap : public ::testing::Test {
 protected:
  void SetUp() override { RTL::SetTextMeasurer(columns); }
  void TearDown() override { RTL::SetTextMeasurer(nullptr); }
  std::shared_ptr<Columns> columns = std::make_shared<Columns>();
};

}  // namespace

TEST_F(RtlWrap, LinesHoldLogicalRunsOfWordsInDisplayOrder) {
  // Box of 12 characters: "قصة جديدة " fits, "رائعة" goes on. The space the
  // first line ends with (logically) is at its left end.
  const std::string text = "قصة جديدة رائعة جدا";
  const std::string wrapped = RTL::ConvertWordWrap(text, 16, nullptr);
  EXPECT_EQ(wrapped, " " + RTL::Convert("قصة جديدة") + "\n" + RTL::Convert("رائعة جدا"));
  EXPECT_EQ(columns->lastBox.width, 12);
  EXPECT_EQ(columns->lastBox.height, 300);
  EXPECT_TRUE(columns->lastWrap);
  // With room for everything the text is one line, as Convert gives it.
  EXPECT_EQ(RTL::ConvertWordWrap(text, 200, nullptr), RTL::Convert(text));
}

TEST_F(RtlWrap, NarrowWidthAndLineEnds) {
  RTL::ConvertWordWrap("قصة", 2, nullptr);
  EXPECT_EQ(columns->lastBox.width, 0);  // widths below 4 count as 4
  EXPECT_EQ(RTL::ConvertWordWrap("قصة\n", 200, nullptr), RTL::Convert("قصة") + "\n");
  EXPECT_EQ(RTL::ConvertWordWrap("قصة\r\nجديدة", 200, nullptr), RTL::Convert("قصة") + "\n" + RTL::Convert("جديدة"));
  EXPECT_EQ(RTL::ConvertWordWrap("", 200, nullptr), "");
}

TEST_F(RtlWrap, LeftToRightContextKeepsWordOrderPerLine) {
  const std::string wrapped = RTL::ConvertWordWrap("one two three four", 14, nullptr, NumberFormat::Context, true);
  EXPECT_EQ(wrapped, "one two \nthree four");
}

TEST_F(RtlWrap, StyleReachesTheMeasurer) {
  TextStyle style;
  style.fontSize = 7;
  style.wordWrap = false;
  struct Probe final : TextMeasurer {
    std::vector<float> CursorY(std::u32string_view text, const TextRect&, const TextStyle& s) const override {
      fontSize = s.fontSize;
      wrap = s.wordWrap;
      return std::vector<float>(text.size(), 0.0f);
    }
    mutable int fontSize = 0;
    mutable bool wrap = false;
  };
  auto probe = std::make_shared<Probe>();
  RTL::SetTextMeasurer(probe);
  RTL::ConvertWordWrap("قصة جديدة", 100, &style);
  EXPECT_EQ(probe->fontSize, 7);
  EXPECT_TRUE(probe->wrap);
  EXPECT_FALSE(style.wordWrap);  // the caller's style is left as it was
}

TEST_F(RtlWrap, BreakLinesCutsWhereTheCursorMovesDown) {
  struct Fixed final : TextMeasurer {
    std::vector<float> ys;
    std::vector<float> CursorY(std::u32string_view, const TextRect&, const TextStyle&) const override { return ys; }
  };
  auto fixed = std::make_shared<Fixed>();
  RTL::SetTextMeasurer(fixed);
  fixed->ys = {0, 0, 0, 10, 10, 20};
  EXPECT_EQ(RTL::BreakLines("ab cd\n", {0, 0, 10, 300}, TextStyle{}), (std::vector<std::string>{"ab ", "cd", ""}));
  fixed->ys = {0, 0, 0};
  EXPECT_EQ(RTL::BreakLines("a\nb", {0, 0, 10, 300}, TextStyle{}), (std::vector<std::string>{"ab"}));
  // A measurer that answers for the wrong number of characters does not wrap.
  sstest::QuietLog quiet;
  fixed->ys = {0, 10};
  EXPECT_EQ(RTL::BreakLines("abc", {0, 0, 10, 300}, TextStyle{}), (std::vector<std::string>{"abc"}));
}

TEST_F(RtlWrap, FailureGivesEmptyText) {
  struct Throwing final : TextMeasurer {
    std::vector<float> CursorY(std::u32string_view, const TextRect&, const TextStyle&) const override {
      throw std::runtime_error("layout failed");
    }
  };
  RTL::SetTextMeasurer(std::make_shared<Throwing>());
  sstest::QuietLog quiet;
  EXPECT_EQ(RTL::ConvertWordWrap("قصة جديدة", 100, nullptr), "");
}

TEST(RtlFixedAdvance, WrapsGreedilyAndBreaksLongWords) {
  FixedAdvanceMeasurer m(1.0f, 1.0f);
  TextStyle style;
  style.fontSize = 1;
  style.wordWrap = true;
  const TextRect box{0, 0, 5, 300};
  EXPECT_EQ(m.CursorY(U"ab cd ef", box, style), (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(m.CursorY(U"abcdefg", box, style), (std::vector<float>{0, 0, 0, 0, 0, 1, 1}));
  // Marks take no room and stay with their letter.
  EXPECT_EQ(m.CursorY(U"abcde\u064E", box, style), (std::vector<float>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.CursorY(U"a\nb", box, style), (std::vector<float>{0, 0, 1}));
  style.wordWrap = false;
  EXPECT_EQ(m.CursorY(U"ab cd ef", box, style), (std::vector<float>(8, 0)));
}
