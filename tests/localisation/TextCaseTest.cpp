/*
 * Runs upper, lower and sentence casing over a table of UTF-8 strings in several scripts, then
 * repeats plain ASCII casing under a Turkish locale. The second test changes the locale of the
 * whole process, so it puts the old one back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "localisation/TextCase.h"

namespace {

TEST(TextCase, ConvertsEveryScriptOfTheShippedLanguages) {
  struct {
    const char* in;
    const char* upper;
    const char* lower;
    const char* sentence;
  } cases[] = {
      {"NEW STORY", "NEW STORY", "new story", "New story"},
      {"élan Über çà", "ÉLAN ÜBER ÇÀ", "élan über çà", "Élan über çà"},
      {"привет Мир", "ПРИВЕТ МИР", "привет мир", "Привет мир"},
      {"αβγ", "ΑΒΓ", "αβγ", "Αβγ"},
      {"Zażółć", "ZAŻÓŁĆ", "zażółć", "Zażółć"},
      {"قصة جديدة", "قصة جديدة", "قصة جديدة", "قصة جديدة"},
      {"", "", "", ""},
      {"x\xFFy", "X\xEF\xBF\xBDY", "x\xEF\xBF\xBDy", "X\xEF\xBF\xBDy"},  // broken UTF-8 reads as U+FFFD
  };
  for (auto& c : cases) {
    EXPECT_EQ(localisation::text_case::ToUpper(c.in), c.upper) << c.in;
    EXPECT_EQ(localisation::text_case::ToLower(c.in), c.lower) << c.in;
    EXPECT_EQ(localisation::text_case::SentenceCase(c.in), c.sentence) << c.in;
  }
}

TEST(TextCase, IgnoresTheUsersLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because the next setlocale call may overwrite the string that the returned pointer
  // refers to.
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be absent; the result must not depend on it
  EXPECT_EQ(localisation::text_case::ToUpper("list"), "LIST");
  EXPECT_EQ(localisation::text_case::ToLower("LIST"), "list");
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
