/*
 * Checks how LocalisationManager picks, stores and announces the interface language, and how it
 * copes with a damaged cache or a missing built-in file. A test gets its manager from Boot(),
 * which creates the component and then runs Initialise() by hand. The language chosen at start
 * depends on two outside inputs, the LC_ALL variable and the stored preferences, so the tests that
 * check the language set them before calling Boot().
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "localisation/LocalisationManager.h"
#include "localisation/LocalisationXml.h"
#include "startup/Startup.h"
#include "tests/net/AppFixture.h"
#include "tests/support/EngineReset.h"

namespace {

using L = LanguageId;

class LocalisationManagerTest : public sstest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    const char* old = std::getenv("LC_ALL");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    savedLocale = old ? old : "";
  }
  void TearDown() override {
    // An empty copy stands for a variable that was not set, so it is removed again; otherwise a
    // test's own locale would leak into whatever runs next in this process.
    if (savedLocale.empty())
      unsetenv("LC_ALL");
    else
      setenv("LC_ALL", savedLocale.c_str(), 1);
    AppFixture::TearDown();
  }
  LocalisationManager* Boot() {
    auto* m = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
    m->Initialise();
    return m;
  }
  std::string savedLocale;
};

TEST_F(LocalisationManagerTest, FirstStartTakesTheSystemLanguageThenTheStoredOne) {
  struct {
    const char* locale;
    const char* stored;  // nullptr: no preference
    L expected;
  } cases[] = {
      {"fr_FR.UTF-8", nullptr, L::French},
      {"de_DE.UTF-8", "French", L::French},
      {"ar_SA.UTF-8", "Klingon", L::Arabic},  // a damaged preference falls back to the system
      {"ja_JP.UTF-8", nullptr, L::Japanese},  // kept without texts: labels fall back to English
      {"da_DK.UTF-8", "Klingon", L::Danish},  // so does a damaged preference on such a desktop
      {"C", nullptr, L::English},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Every row has to be a first start, so the previous row's engine state and preferences go
    // before the new preference and locale are put in place.
    sstest::ResetEngine();
    engine::Prefs::DeleteAll();
    if (c.stored) engine::Prefs::SetString(Startup::languageSet, c.stored);
    setenv("LC_ALL", c.locale, 1);
    int applied = 0;
    // Subscribed before Boot(), because the announcement comes while the manager starts up and a
    // later handler would miss it.
    auto id = LocalisationManager::e_languageApplied.Add([&] { ++applied; });
    LocalisationManager* m = Boot();
    LocalisationManager::e_languageApplied.Remove(id);
    EXPECT_EQ(m->m_currentLanguage, c.expected);
    EXPECT_GE(applied, 1);
    EXPECT_EQ(LocalisationManager::CurrentLanguage(), c.expected);
  }
}

TEST_F(LocalisationManagerTest, LanguageChangeStoresTheChoiceAndAnnouncesIt) {
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  LocalisationManager* m = Boot();
  LocalisedAsset* a = m->GetAsset("Home_NewStory");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_data.getString(), "New story");
  int applied = 0;
  auto id = LocalisationManager::e_languageApplied.Add([&] { ++applied; });
  m->SetLanguage(L::German);
  LocalisationManager::e_languageApplied.Remove(id);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(engine::Prefs::GetString("language_Set"), "German");
  // The pointer fetched before the change still serves: the same asset now answers with the German
  // text.
  EXPECT_EQ(a->m_data.getString(), "Neue Geschichte");
  EXPECT_EQ(m->GetAsset("no such asset"), nullptr);
  EXPECT_EQ(LocalisationManager::GetLangFromString("German"), L::German);
  EXPECT_EQ(LocalisationManager::GetLangFromString("german"), L::Unknown);
}

TEST_F(LocalisationManagerTest, ADamagedCacheIsReplacedByTheBuiltInTexts) {
  // Starts with a valid byte-order mark, so the mark alone must not make the content pass for XML.
  std::string junk = "\xEF\xBB\xBFnot xml at all";
  engine::Paths::WriteFileAtomic(Data("DL_Localisation.xml"), junk.data(), junk.size());
  LocalisationManager* m = Boot();
  EXPECT_EQ(m->GetAsset("Home_Settings")->m_data.getString(L::English), "Settings");
  std::string cache = Read(Data("DL_Localisation.xml"));
  std::string reason;
  EXPECT_TRUE(localisation::xml::Validate(cache, m->supportedLanguages, &reason)) << reason;
}

TEST_F(LocalisationManagerTest, AMissingBuiltInFileLeavesAnEmptyStoreNotACrash) {
  engine::Paths::SetAssetsDir(root / "no-assets");
  LocalisationManager* m = Boot();
  EXPECT_TRUE(m->m_assets.empty());
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), m->m_currentLanguage);
}

TEST_F(LocalisationManagerTest, CreateLocalisationFileWritesTheAssetsBack) {
  LocalisationManager* m = Boot();
  ASSERT_TRUE(m->CreateLocalisationFile());
  std::string written = Read(Data("UI_Localisations.xml"));
  auto again = localisation::xml::LoadCatalogue(written, nullptr);
  ASSERT_EQ(again.size(), m->m_assets.size());
  // The first name and the last asset's number of languages stand in for a full comparison of the
  // two lists.
  EXPECT_EQ(again.front()->name(), m->m_assets.front()->name());
  EXPECT_EQ(again.back()->m_data.m_info.size(), m->m_assets.back()->m_data.m_info.size());
}

}  // namespace
