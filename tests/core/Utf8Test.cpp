// The shared UTF-8 codec: round trips, and what damaged bytes turn into.
#include <gtest/gtest.h>

#include "engine/core/Utf8.h"

namespace {

TEST(Utf8, EveryLengthRoundTrips) {
  // Covers one to four bytes per character and ends at U+10FFFF, the highest code point.
  const std::u32string text = U"a\u00e9\u0644\u20ac\U0001F600\U0010FFFF";
  const std::string bytes = engine::EncodeUtf8(text);
  EXPECT_EQ(bytes, "a\xC3\xA9\xD9\x84\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  std::u32string back;
  EXPECT_TRUE(engine::DecodeUtf8(bytes, back));
  EXPECT_EQ(back, text);
}

// After an error the decoder moves on by a single byte, so leftover continuation bytes are
// replaced too: a cut-off E2 82 gives two replacements, while the z after a lone C3 is kept.
TEST(Utf8, DamagedBytesBecomeOneReplacementPerBadLeadByte) {
  struct Case {
    const char* what;
    std::string in;
    std::u32string out;
  } cases[] = {
      {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short at the end", "x\xE2\x82", U"x\uFFFD\uFFFD"},
      {"continuation alone", "\x80y", U"\uFFFDy"},
      {"lead then ASCII", "\xC3z", U"\uFFFDz"},
      {"invalid lead", "\xFF", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    std::u32string got;
    EXPECT_FALSE(engine::DecodeUtf8(c.in, got)) << c.what;
    EXPECT_EQ(got, c.out) << c.what;
    // This overload returns only the text, so a caller cannot tell from it that the input was
    // damaged.
    EXPECT_EQ(engine::DecodeUtf8(c.in), c.out) << c.what;
  }
}

}  // namespace
