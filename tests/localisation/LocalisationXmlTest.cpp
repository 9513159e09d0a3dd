/*
 * Checks the language identifiers and the XML code that reads, validates and writes the localised
 * texts. Apply() walks a document and puts its texts into assets found through a lookup callback,
 * which the Store helper supplies in most tests; Validate() decides whether a document is fit to
 * replace the cache; Write() turns assets into XML and LoadCatalogue() builds assets from it. The
 * reader keeps a current asset and a current language as it goes, and several tests pin down when
 * these change and when they stay. The last two tests work on the built-in text file itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/platform/Paths.h"
#include "localisation/LanguageId.h"
#include "localisation/LocalisationXml.h"
#include "tests/support/TempDir.h"

namespace {

using L = LanguageId;

TEST(LanguageId, MemberNamesAndValuesAreFixed) {
  // The round trip through the name fails if two members share a name or if one has no name that
  // can be looked up.
  for (int i = 0; i < kLanguageCount; ++i) {
    auto id = static_cast<L>(i);
    ASSERT_EQ(LanguageFromName(LanguageName(id)), id) << i;
  }
  EXPECT_STREQ(LanguageName(L::English), "English");
  EXPECT_EQ(static_cast<int>(L::English), 10);
  EXPECT_EQ(static_cast<int>(L::Unknown), 42);
  EXPECT_STREQ(LanguageName(L::ChineseSimplified), "ChineseSimplified");
  EXPECT_EQ(LanguageFromName("english"), std::nullopt);  // case-sensitive
  EXPECT_EQ(LanguageFromName("English "), std::nullopt);
  // A value outside the enum gives an empty string, not a null pointer, so callers can print or
  // compare the result directly.
  EXPECT_STREQ(LanguageName(static_cast<L>(99)), "");
}

TEST(LanguageId, LocalesMapToLanguages) {
  struct {
    const char* locale;
    L id;
  } cases[] = {
      {"ar_EG.UTF-8", L::Arabic},
      {"fr_FR", L::French},
      {"de_DE.UTF-8@euro", L::German},
      {"nl", L::Dutch},
      {"pt_BR.UTF-8", L::Portuguese},
      {"nb_NO.UTF-8", L::Norwegian},
      {"zh_CN.UTF-8", L::ChineseSimplified},
      {"zh_TW", L::ChineseTraditional},
      {"C", L::Unknown},
      {"POSIX", L::Unknown},
      {"", L::Unknown},
      {"xx_YY", L::Unknown},
  };
  // The encoding and modifier play no part: de_DE.UTF-8@euro counts as German. The region matters
  // for Chinese, where CN gives the simplified and TW the traditional script.
  for (auto& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.id) << c.locale;
}

// Assets the reader fills; lookups by title.
struct Store {
  std::vector<std::shared_ptr<LocalisedAsset>> assets;
  // The returned pointer stays good while the store lives, even when the vector grows, because the
  // vector holds shared pointers and the asset itself does not move.
  LocalisedAsset* add(const std::string& name, std::vector<L> langs) {
    auto a = std::make_shared<LocalisedAsset>(name);
    a->SetDefault(langs);
    assets.push_back(a);
    return a.get();
  }
  // The callback captures this store, so it must not outlive it. A title that is not found gives
  // nullptr, which the reader has to accept as "no asset selected".
  localisation::xml::AssetLookup lookup() {
    return [this](const std::string& t) -> LocalisedAsset* {
      for (auto& a : assets)
        if (a->name() == t) return a.get();
      return nullptr;
    };
  }
};

TEST(LocalisationXmlReader, FollowsTheTitleLanguageAndTextRules) {
  Store s;
  // English is listed twice on purpose, which gives three infos: 0 and 2 are English, 1 is French.
  LocalisedAsset* a = s.add("A", {L::English, L::French, L::English});
  LocalisedAsset* b = s.add("B", {L::English, L::French});
  const std::vector<L> supported{L::English, L::French};
  std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><root><LocalisationItems>"
      "<Item title=\"A\"><English>Hello</English><French>Bonjour</French>"
      "<!-- a comment --><French><![CDATA[ignored]]></French></Item>"
      // Arabic is not supported: its text goes to the language before it (French).
      "<Item title=\"B\"><French>deux</French><Arabic>ithnan</Arabic><English>Two</English></Item>"
      // An unknown title selects no asset: nothing is assigned.
      "<Item title=\"Missing\"><English>lost</English></Item>"
      "</LocalisationItems></root>";
  // For B the reader first stores "deux" as French; Arabic is not in the supported list, so French
  // stays current and "ithnan" overwrites it. The CDATA section in A is skipped, so "Bonjour"
  // survives. If the unknown title "Missing" left B selected, B's English text would end up as
  // "lost".
  ASSERT_TRUE(localisation::xml::Apply(xml, supported, s.lookup(), nullptr));
  EXPECT_EQ(a->m_data.m_info[0].m_text, "Hello");
  EXPECT_EQ(a->m_data.m_info[2].m_text, "Hello");  // both English infos receive the text
  EXPECT_EQ(a->m_data.m_info[1].m_text, "Bonjour");
  EXPECT_EQ(b->m_data.getString(L::English), "Two");
  EXPECT_EQ(b->m_data.getString(L::French), "ithnan");
}

// Closing an element resets neither the current asset nor the current language. The loose text
// after the Item therefore still belongs to A in German and replaces "Hallo".
TEST(LocalisationXmlReader, AssetAndLanguageCarryPastTheEndOfAnElement) {
  Store s;
  LocalisedAsset* a = s.add("A", {L::English, L::German});
  std::string xml = "<root><Item title=\"A\"><German>Hallo</German></Item>spät</root>";
  ASSERT_TRUE(localisation::xml::Apply(xml, {L::English, L::German}, s.lookup(), nullptr));
  EXPECT_EQ(a->m_data.getString(L::German), "spät");
}

TEST(LocalisationXmlReader, MalformedTextAssignsNothing) {
  Store s;
  LocalisedAsset* a = s.add("A", {L::English});
  std::string error;
  // The text "x" is complete before the parser meets the unclosed second Item, so this fails if
  // texts are stored before the whole document is known to be well formed.
  EXPECT_FALSE(localisation::xml::Apply("<root><Item title=\"A\"><English>x</English><Item></root>", {L::English},
                                        s.lookup(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(a->m_data.getString(L::English), "");
}

// With 200000 open elements, a reader that calls itself once for each level would run out of
// stack. The text at the bottom must still arrive.
TEST(LocalisationXmlReader, DeepNestingDoesNotExhaustTheStack) {
  std::string xml;
  for (int i = 0; i < 200000; ++i) xml += "<a>";
  xml += "<Item title=\"A\"><English>deep</English></Item>";
  for (int i = 0; i < 200000; ++i) xml += "</a>";
  Store s;
  LocalisedAsset* a = s.add("A", {L::English});
  ASSERT_TRUE(localisation::xml::Apply(xml, {L::English}, s.lookup(), nullptr));
  EXPECT_EQ(a->m_data.getString(L::English), "deep");
}

// Well-formed XML is not enough: a document also needs an Item with a title and, inside it, an
// element of a supported language. An HTML error page or an empty list is therefore refused, since
// it would wipe out usable texts. Each refusal has to come with a reason.
TEST(LocalisationXmlValidate, RefusesWhatMustNotReplaceTheCache) {
  const std::vector<L> supported{L::English, L::Arabic};
  struct {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"empty", "", false},
      {"whitespace", " \r\n\t", false},
      {"byte-order mark only", "\xEF\xBB\xBF", false},
      {"plain text", "Service unavailable", false},
      {"HTML page", "<html><head><title>x</title></head><body><p>error</p></body></html>", false},
      {"broken XML", "<root><Item title=\"A\"><English>x</English></root>", false},
      {"no items", "<?xml version=\"1.0\"?><root><LocalisationItems/></root>", false},
      {"items without supported languages", "<root><Item title=\"A\"><Klingon>x</Klingon></Item></root>", false},
      {"language elements without titles", "<root><Item><English>x</English></Item></root>", false},
      {"good", "<root><LocalisationItems><Item title=\"A\"><English>x</English></Item></LocalisationItems></root>",
       true},
      {"good with BOM", "\xEF\xBB\xBF<root><Item title=\"A\"><Arabic>x</Arabic></Item></root>", true},
  };
  for (auto& c : cases) {
    std::string reason;
    EXPECT_EQ(localisation::xml::Validate(c.text, supported, &reason), c.ok) << c.name << ": " << reason;
    if (!c.ok) {
      EXPECT_FALSE(reason.empty()) << c.name;
    }
  }
}

TEST(LocalisationXmlWriter, WritesTheLayoutThatReadersExpect) {
  auto a = std::make_shared<LocalisedAsset>("Home_NewStory");
  a->m_data.m_info = {{"", L::English, "New & <fresh>"}, {"", L::French, ""}, {"", L::ChineseSimplified, "新故事"}};
  // The null entry checks that the writer gets past a gap in the list.
  std::vector<std::shared_ptr<LocalisedAsset>> assets{a, nullptr};
  std::string xml = localisation::xml::Write(assets);
  EXPECT_EQ(xml.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(xml.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos);
  // Items sit two tabs deep and their texts three, and markup characters in a text are escaped.
  EXPECT_NE(xml.find("\n\t\t<Item title=\"Home_NewStory\">\n\t\t\t<English>New &amp; &lt;fresh&gt;</English>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<French></French>"), std::string::npos) << "an empty text keeps a full end tag";
  EXPECT_NE(xml.find("<ChineseSimplified>新故事</ChineseSimplified>"), std::string::npos);

  // A second reader (xmllint) accepts it, and ours reads the same texts back.
  const sstest::TempFile tmp("write.xml", "ss_loc");
  const std::filesystem::path& file = tmp.path;
  std::ofstream(file, std::ios::binary) << xml;
  std::string cmd = "xmllint --noout '" + file.string() + "' 2>/dev/null";
  // The outside check runs only where xmllint is installed; elsewhere the test relies on our own
  // reader below.
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  auto back = std::make_shared<LocalisedAsset>("Home_NewStory");
  // The languages are given in the same order as in the original asset, so the infos can be
  // compared index by index.
  back->SetDefault({L::English, L::French, L::ChineseSimplified});
  ASSERT_TRUE(localisation::xml::Apply(
      xml, {L::English, L::French, L::ChineseSimplified},
      [&](const std::string& t) { return t == back->name() ? back.get() : nullptr; }, nullptr));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back->m_data.m_info[i].m_text, a->m_data.m_info[i].m_text);
}

TEST(LocalisationXmlReader, DamagedCopiesOfTheBuiltInFileAreRefusedWhole) {
  std::string text;
  ASSERT_TRUE(
      engine::Paths::ReadFile(std::filesystem::path(SS_SOURCE_DIR) / "assets/localisation/UI_Localisations.xml", text));
  const std::vector<L> supported{L::English, L::Arabic};
  unsigned seed = 2019;
  // A fixed seed and unsigned arithmetic that wraps give the same damage on every run, so a
  // failing round can be repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = text;
    // A third of the rounds, 100 of 300, cut the file short; the other 200 overwrite four bytes.
    // The remainder is always below the full size, so a cut really removes something.
    if (round % 3 == 0) {
      damaged.resize(next() % damaged.size());  // cut short
    } else {
      for (int k = 0; k < 4; ++k) damaged[next() % damaged.size()] = static_cast<char>(next() % 256);
    }
    Store s;
    LocalisedAsset* a = s.add("Home_NewStory", {L::English});
    std::string reason;
    bool valid = localisation::xml::Validate(damaged, supported, &reason);
    bool applied = localisation::xml::Apply(damaged, supported, s.lookup(), nullptr);
    // A changed byte inside a text can leave the XML well formed, so not every round is refused.
    // When Apply() does refuse, nothing may have been stored, and Validate() must have said no as
    // well.
    if (!applied) {
      ++refused;
      EXPECT_EQ(a->m_data.m_info[0].m_text, "") << "a refused file assigned texts";
      EXPECT_FALSE(valid);
    }
  }
  // More than 100 refusals means that the cut files alone cannot satisfy the test; some
  // overwritten ones must be refused too.
  EXPECT_GT(refused, 100);
}

TEST(BuiltInTexts, EveryItemCarriesEveryShippedLanguage) {
  std::string text;
  ASSERT_TRUE(
      engine::Paths::ReadFile(std::filesystem::path(SS_SOURCE_DIR) / "assets/localisation/UI_Localisations.xml", text));
  const std::vector<L> shipped{L::English, L::Arabic, L::French, L::German, L::Dutch, L::Italian, L::Spanish};
  std::string reason;
  ASSERT_TRUE(localisation::xml::Validate(text, shipped, &reason)) << reason;
  std::string error;
  auto assets = localisation::xml::LoadCatalogue(text, &error);
  ASSERT_GT(assets.size(), 100u) << error;
  std::set<std::string> names;
  for (auto& a : assets) {
    EXPECT_TRUE(names.insert(a->name()).second) << "duplicate " << a->name();
    for (L l : shipped) {
      // The result is optional: a language without an entry and an entry with an empty text both
      // count as lacking.
      auto s = a->m_data.getString(l);
      EXPECT_TRUE(s && !s->empty()) << a->name() << " lacks " << LanguageName(l);
    }
  }
  for (const char* key : {"Month_January", "Month_December", "AgeGate_Prompt", "Settings_SoundOn", "Heading_Record",
                          "Tutorial_Record", "TermsPopup_Screen1", "MicPermission_Text", "StorageError_Text"})
    EXPECT_TRUE(names.count(key)) << key;
  // The language popup keys on the English text being the lower-case member name.
  for (L l : shipped) {
    std::string title = std::string("Language_") + LanguageName(l);
    auto it = std::find_if(assets.begin(), assets.end(), [&](auto& a) { return a->name() == title; });
    ASSERT_NE(it, assets.end()) << title;
    std::string lower = LanguageName(l);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    // For German the expected text becomes "german".
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ((*it)->m_data.m_info.front().m_text, lower);
    EXPECT_EQ((*it)->m_defaultLanguage, l);
    EXPECT_FALSE((*it)->getNativelanguageTitle().empty());
  }
}

}  // namespace
