// The localisation package of the language menus and its code tables.
#include <gtest/gtest.h>

#include "localisation/LanguagePackage.h"

namespace {

// One package runs through the whole test, so order matters: the language chosen by the last
// successful switch decides what the later lookups without a language argument return.
TEST(LanguagePackage, TheShippedTableAndItsLookups) {
  LanguagePackage p;
  std::string error;
  ASSERT_TRUE(p.Load(LanguagePackage::DefaultFile(), &error)) << error;
  EXPECT_EQ(p.GetAllLanguages(),
            (std::vector<std::string>{"English", "Arabic", "French", "German", "Dutch", "Italian", "Spanish"}));
  EXPECT_EQ(p.GetLanguageCode("german"), "de");
  int changed = 0;
  // The event belongs to the class, not to p, and the handler captures a local by reference, so it
  // has to be removed before the test returns.
  auto id = LanguagePackage::e_languageChanged.Add([&] { ++changed; });
  EXPECT_TRUE(p.SetCurrentLanguage("ar"));  // by code
  EXPECT_TRUE(p.IsRightToLeft());
  EXPECT_TRUE(p.SetCurrentLanguage("fr-CA"));  // the region is dropped
  EXPECT_EQ(p.CurrentLanguage(), "French");
  // A refused switch keeps the language that was set before and raises no event.
  EXPECT_FALSE(p.SetCurrentLanguage("Danish"));
  EXPECT_EQ(p.CurrentLanguage(), "French");
  // With false as the second argument the regional code is not matched, although
  // SetCurrentLanguage took the same string.
  EXPECT_FALSE(p.HasLanguage("fr-CA", false));
  LanguagePackage::e_languageChanged.Remove(id);
  // Two switches succeeded, "ar" and "fr-CA"; "Danish" added nothing.
  EXPECT_EQ(changed, 2);
  // No language is named, so the current one, French, answers.
  EXPECT_EQ(p.GetTranslation("LocalName"), "Français");
  EXPECT_EQ(p.GetTranslation("LocalName", "Arabic"), "العربية");
  EXPECT_EQ(p.GetTranslatedFont("ButtonFont", "Arabic"), "arabic");
  // An unknown term gives nullopt, not an empty string.
  EXPECT_EQ(p.GetTranslation("NoSuchTerm"), std::nullopt);
  // Every term speaks all seven languages.
  for (const char* term : {"LocalName", "ButtonFont", "LanguageMenu_Title", "LanguageMenu_Submit",
                           "LanguageMenu_Question", "LanguageMenu_Yes", "LanguageMenu_No"})
    for (const auto& l : p.GetAllLanguages()) EXPECT_TRUE(p.GetTranslation(term, l).has_value()) << term << " " << l;

  // Unclosed elements fail to load. The next text is well formed but lists no languages, and its
  // message is the one compared below.
  EXPECT_FALSE(p.LoadText("<LanguagePackage><Languages>", &error));
  EXPECT_FALSE(p.LoadText("<LanguagePackage/>", &error));
  EXPECT_EQ(error, "no languages");
}

TEST(LanguageCodes, ContentCodesLocalesAndIsoCodes) {
  EXPECT_EQ(PelmoLanguageHelpers::ConvertContentCodeToLocale("POR-BRA"), "pt-BR");
  EXPECT_EQ(PelmoLanguageHelpers::ConvertContentCodeToLocale("SPA-LAM"), "es-US");
  EXPECT_EQ(PelmoLanguageHelpers::ConvertContentCodeToLocale("XXX"), std::nullopt);
  EXPECT_EQ(PelmoLanguageHelpers::ConvertLocaleToContentCode("nb"), "NOR");
  EXPECT_EQ(PelmoLanguageHelpers::ConvertLocaleToContentCode("pt"), "POR");  // the first match
  EXPECT_EQ(PelmoLanguageHelpers::ConvertLocaleToContentCode("xx"), std::nullopt);
  EXPECT_EQ(PelmoLanguageHelpers::LanguageNameToLocale("Portugese"), "pt");
  // The id is a plain int so that bare numbers such as 50 and -1 can be tried; they give "EN", as
  // ChineseSimplified does, while Unknown gives "en-EN".
  struct {
    int lang;
    const char* iso;
  } rows[] = {{static_cast<int>(LanguageId::Arabic), "ar-AR"},
              {static_cast<int>(LanguageId::Hebrew), "iw-IW"},
              {static_cast<int>(LanguageId::SerboCroatian), "sh-SH"},
              {static_cast<int>(LanguageId::ChineseSimplified), "EN"},
              {static_cast<int>(LanguageId::Unknown), "en-EN"},
              {50, "EN"},
              {-1, "EN"}};
  for (auto& r : rows) EXPECT_EQ(LanguageHelper::GetIsoCode(r.lang), r.iso) << r.lang;
  // Language names compare ignoring case.
  EXPECT_EQ(LanguageFromNameIgnoringCase("chinesesimplified"), LanguageId::ChineseSimplified);
  EXPECT_EQ(LanguageFromNameIgnoringCase("SERBOCROATIAN"), LanguageId::SerboCroatian);
  // An unmatched name gives nullopt rather than LanguageId::Unknown.
  EXPECT_EQ(LanguageFromNameIgnoringCase("Klingon"), std::nullopt);
}

}  // namespace
