// Character stage: contextual forms, ligatures, digits and the joins that
// marks, tatweel and right-joining letters must (not) pass on.
#include <gtest/gtest.h>

#include <string>

#include "localisation/rtl/RTL.h"
#include "tests/rtl/RtlTestUtil.h"
#include "tests/support/LogCapture.h"

using namespace RTLService;
using rtltest::Codes;
using rtltest::Utf32;
using rtltest::Utf8;

namespace {

// Display-order output as code points.
std::u32string Conv(const std::u32string& text, NumberFormat format = NumberFormat::Context, bool ltr = false) {
  return Utf32(RTL::Convert(Utf8(text), format, ltr));
}

struct Case {
  std::u32string input;
  std::u32string display;  // what Convert gives, left to right
};

void ExpectAll(const std::vector<Case>& cases, NumberFormat format = NumberFormat::Context) {
  for (const Case& c : cases) EXPECT_EQ(Codes(Conv(c.input, format)), Codes(c.display)) << "input " << Codes(c.input);
}

}  // namespace

TEST(RtlShaping, EmptyTextAndLineEnds) {
  EXPECT_EQ(RTL::Convert(""), "");
  EXPECT_EQ(Conv(U"\u0628\r\n\u062F"), U"\uFE8F\n\uFEA9");
  EXPECT_EQ(Conv(U"\u0628\n\n\u062F"), U"\uFE8F\n\n\uFEA9");
  EXPECT_EQ(Conv(U"\u0628\n"), U"\uFE8F\n");
}

TEST(RtlShaping, ContextualFormsOfDualAndRightJoiningLetters) {
  ExpectAll({
      {U"\u0628", U"\uFE8F"},                                                  // ب isolated
      {U"\u0628\u0628", U"\uFE90\uFE91"},                                      // initial + final
      {U"\u0628\u0628\u0628", U"\uFE90\uFE92\uFE91"},                          // medial in the middle
      {U"\u062F\u0628", U"\uFE8F\uFEA9"},                                      // دب: dal gives no join
      {U"\u0628\u062F\u0628", U"\uFE8F\uFEAA\uFE91"},                          // بدب
      {U"\u0645\u0631\u062D\u0628\u0627", U"\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},  // مرحبا
      {U"\u0628 \u0628", U"\uFE8F \uFE8F"},                                    // space ends the word
      {U"\u0621", U"\uFE80"},                                                  // hamza
      {U"\u0633\u0645\u0627\u0621", U"\uFE80\uFE8E\uFEE4\uFEB3"},              // سماء
      {U"\u0629\u0628", U"\uFE90\uFEEB"},                          // teh marbuta before a letter: heh's initial
      {U"\u0649\u0628", U"\uFE90\uFEF3"},                          // alef maksura row
      {U"\u06A9\u062A\u0627\u0628", U"\uFE8F\uFE8E\uFE98\uFEDB"},  // keheh drawn with kaf forms
      {U"\u06A4\u0628", U"\uFE90\u06A4"},                          // veh is not in the table: unchanged
  });
}

TEST(RtlShaping, LamAlefLigatures) {
  ExpectAll({
      {U"\u0644\u0627", U"\uFEFB"},
      {U"\u0633\u0644\u0627", U"\uFEFC\uFEB3"},
      {U"\u0644\u0622", U"\uFEF5"},
      {U"\u0644\u0623", U"\uFEF7"},
      {U"\u0644\u0625", U"\uFEF9"},
      {U"\u0644\u0672", U"\uFEF7"},
      {U"\u0644\u0673", U"\uFEF9"},
      {U"\u0628\u0644\u0622", U"\uFEF6\uFE91"},
      {U"\u0633\u0644\u0627\u0645", U"\uFEE1\uFEFC\uFEB3"},  // سلام: the letter after the ligature starts afresh
      {U"\u062F\u0644\u0627", U"\uFEFB\uFEA9"},              // after dal the ligature stands alone
      {U"\u0644\u0627\u064E", U"\u064E\uFEFB"},              // a mark after the alef keeps the ligature
  });
}

TEST(RtlShaping, WordForGod) {
  ExpectAll({
      {U"\u0627\u0644\u0644\u0647", U"\uFDF2"},  // الله
      {U"\u0644\u0644\u0647", U"\uFDF2"},        // لله
      {U"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647", U"\uFDF2 \uFEE2\uFEB4\uFE91"},
      {U"\u0628\u0627\u0644\u0644\u0647", U"\uFEEA\uFEE0\uFEDF\uFE8E\uFE91"},  // بالله: not the word itself
  });
}

TEST(RtlShaping, DigitSets) {
  struct DigitCase {
    NumberFormat format;
    std::u32string input, display;
  };
  const DigitCase cases[] = {
      {NumberFormat::English, U"\u0663", U"3"},
      {NumberFormat::English, U"\u06F7", U"7"},
      {NumberFormat::Farsi, U"5", U"\u06F5"},
      {NumberFormat::Farsi, U"3", U"\u0663"},
      {NumberFormat::Farsi, U"\u0664", U"\u0664"},
      {NumberFormat::Arabic, U"5", U"\u0665"},
      {NumberFormat::Arabic, U"\u06F5", U"\u06F5"},
      {NumberFormat::Context, U"5", U"5"},
      {NumberFormat::Context, U"\u0663", U"\u0663"},
      {NumberFormat::Arabic, U"2026", U"\u0662\u0660\u0662\u0666"},  // still in reading order
      {NumberFormat::Farsi, U"456", U"\u06F4\u06F5\u06F6"},
  };
  for (const DigitCase& c : cases) EXPECT_EQ(Codes(Conv(c.input, c.format)), Codes(c.display)) << Codes(c.input);
  RTL::Convert("1", NumberFormat::Farsi, true);
  EXPECT_EQ(RTL::s_numberFormat, NumberFormat::Farsi);
  EXPECT_TRUE(RTL::s_isLTRContext);
}

// A letter after a right-joining letter (any of them, including the ones only
// Urdu, Pashto or Kurdish use, and presentation forms) must not take a form
// that reaches back to it.
TEST(RtlShaping, RightJoiningLettersGiveNoJoinToTheNextLetter) {
  const char32_t rightJoining[] = {0x0627, 0x062F, 0x0631, 0x0648, 0x0689, 0x0693, 0x06C6, 0x06D2, 0x06D3,
                                   0x06D5, 0xFB50, 0xFBAE, 0xFBD9, 0xFBEA, 0xFC5D, 0xFD3D, 0xFE8D};
  for (char32_t r : rightJoining) {
    const std::u32string out = Conv({0x0628, r, 0x0628});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0xFE8F) << "after " << Codes(std::u32string(1, r)) << " the beh must stand alone, got "
                              << Codes(out);
    EXPECT_EQ(out[2], 0xFE91) << "before " << Codes(std::u32string(1, r)) << " the beh joins, got " << Codes(out);
  }
  // Dual-joining rows keep joining both ways.
  const std::u32string out = Conv({0x0628, 0x06CC, 0x0628});
  EXPECT_EQ(Codes(out), Codes(U"\uFE90\uFEF4\uFE91"));
}

TEST(RtlShaping, DiacriticsAreTransparentToJoining) {
  // Marks on letters must not change which forms the letters take.
  const char* words[] = {"دَب",    "وَلَدٌ",  "رُزٌّ",  "وِسَادَةٌ", "مَدْرَسَةٌ", "بِسْمِ", "كِتَابٌ", "شُكْرًا",
                         "دَبَّابَةٌ", "أَرْنَبٌ", "قِصَّةٌ", "الْوَلَدُ", "بٓب",    "ذَهَبَ", "بَ",    "ـَب"};
  for (const char* w : words) {
    std::u32string bare;
    for (char32_t c : Utf32(w))
      if (!RTL::IsDiacritic(c)) bare += c;
    std::u32string shapedWithMarks;
    for (char32_t c : Conv(Utf32(w)))
      if (!RTL::IsDiacritic(c)) shapedWithMarks += c;
    EXPECT_EQ(Codes(shapedWithMarks), Codes(Conv(bare))) << w;
  }
  // The marks stay, each after its letter in logical order (so before it, left to right).
  EXPECT_EQ(Codes(Conv(U"\u062F\u064E\u0628")), Codes(U"\uFE8F\u064E\uFEA9"));
}

TEST(RtlShaping, TatweelJoinsOnBothSides) {
  ExpectAll({
      {U"\u0628\u0640", U"\u0640\uFE91"},
      {U"\u0640\u0628", U"\uFE90\u0640"},
      {U"\u0633\u0628\u0640", U"\u0640\uFE92\uFEB3"},
      {U"\u0628\u0640\u0628", U"\uFE90\u0640\uFE91"},
      {U"\u0640\u0628\u0640", U"\u0640\uFE92\u0640"},
      {U"\u0645\u0640\u0631\u0640\u062D\u0640\u0628\u0640\u0627",
       U"\uFE8E\u0640\uFE92\u0640\uFEA4\u0640\uFEAE\u0640\uFEE3"},
  });
}

TEST(RtlShaping, OtherTextPassesThrough) {
  EXPECT_EQ(RTL::Convert("Hello, world!"), "Hello, world!");
  EXPECT_EQ(RTL::Convert("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");  // outside the BMP
  sstest::QuietLog quiet;
  EXPECT_EQ(Conv(Utf32(RTL::Convert("a\xFF"))), U"a\uFFFD");                    // broken UTF-8 is replaced
  EXPECT_EQ(Conv(Utf32(RTL::Convert("\xE0\x80\xAF"))), U"\uFFFD\uFFFD\uFFFD");  // overlong
}

TEST(RtlShaping, CharacterClasses) {
  EXPECT_TRUE(RTL::IsRTL(0x0590));
  EXPECT_TRUE(RTL::IsRTL(0xFEFF));
  EXPECT_FALSE(RTL::IsRTL(0x0700));
  EXPECT_FALSE(RTL::IsRTL(0));
  EXPECT_TRUE(RTL::IsLTR(U'a'));
  EXPECT_TRUE(RTL::IsRTLNumber(0x0669));
  EXPECT_TRUE(RTL::IsRTLNumber(0x06F0));
  EXPECT_FALSE(RTL::IsRTLNumber(U'1'));
  EXPECT_TRUE(RTL::IsLTRNumber(U'0'));
  EXPECT_TRUE(RTL::IsNumber(0x0660));
  EXPECT_TRUE(RTL::IsPunctuation(0x0640));
  EXPECT_TRUE(RTL::IsPunctuation(0x200E));
  EXPECT_FALSE(RTL::IsPunctuation(U' '));
  EXPECT_TRUE(RTL::IsDiacritic(0x064E));
  EXPECT_FALSE(RTL::IsDiacritic(0x0596));
  EXPECT_FALSE(RTL::IsNonJoining(0x0640));
  EXPECT_TRUE(RTL::IsNonJoining(U'.'));
  EXPECT_TRUE(RTL::IsNonJoining(0x0661));
  EXPECT_FALSE(RTL::IsNonJoining(0x0628));
}
