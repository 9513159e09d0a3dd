// Every menu screen and popup in each of the seven languages: each text shows its key's
// translation (read from the localisation file here, not through the store) and fits its box
// at 1280 x 720 and at 800 x 600.
#include <gtest/gtest.h>

#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "menu_ui/language/UI_LanguagePopup.h"
#include "tests/menus/MenuStage.h"
#include "tests/support/ScreenTexts.h"

namespace {

using menutest::MenuStage;
using menutest::TempDir;
using sstest::CheckPanel;
using L = LanguageId;
using sstest::kSevenLanguages;

struct ScreenCase {
  const char* name;
  engine::SceneObject* MenuScreenSet::*panel;
  int atLeast;  // texts the screen shows
  bool fullScreen;
};

TEST(ScreensInEveryLanguage, EveryTextIsItsKeysTranslationAndFits) {
  const ScreenCase screens[] = {
      {"home", &MenuScreenSet::home, 6, true},
      {"my stories", &MenuScreenSet::myStories, 3, true},
      {"naming", &MenuScreenSet::naming, 2, true},
      {"share", &MenuScreenSet::share, 5, true},
      {"too many stories", &MenuScreenSet::tooManyStories, 2, false},
      {"story saved", &MenuScreenSet::confirmSavePopup, 2, false},
      {"video saved", &MenuScreenSet::downloadFinishedPopup, 3, false},
      {"storage full", &MenuScreenSet::storageErrorPopup, 2, false},
      {"share confirm", &MenuScreenSet::shareConfirmPopup, 2, false},
      {"share how-to", &MenuScreenSet::shareHowTo, 2, false},
      {"delete", &MenuScreenSet::deletePopup, 3, false},
  };
  for (auto size : {std::pair{1280, 720}, std::pair{800, 600}}) {
    const int w = size.first, h = size.second;
    TempDir data, movies;
    MenuStage m(data.path, movies.path, {}, false, w, h);
    auto* store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
    store->LoadFromDisk();
    for (L lang : kSevenLanguages) {
      store->SetLanguage(lang);
      auto check = [&](const std::string& name, engine::SceneObject* panel, int atLeast, bool fullScreen) {
        const std::string where = name + " " + std::to_string(w) + "x" + std::to_string(h);
        if (fullScreen) {
          menu_ui::menu::GoToScreen(panel);
        } else {
          panel->SetActive(true);
        }
        m.Step(2);
        EXPECT_GE(CheckPanel(panel, lang, where), atLeast) << where;
        if (!fullScreen) panel->SetActive(false);
      };
      for (const auto& s : screens) check(s.name, m.screens.*(s.panel), s.atLeast, s.fullScreen);
      check("story actions", &m.screens.actions->object(), 5, false);
      check("save to device", &m.screens.download->object(), 4, false);
      // The filming bar shows only while a film is made: looked at the moment it is shown.
      m.screens.filming->m_panel->SetActive(true);
      const std::string where = "filming " + std::to_string(w) + "x" + std::to_string(h);
      EXPECT_EQ(CheckPanel(&m.screens.filming->object(), lang, where), 2) << where;
      m.screens.filming->m_panel->SetActive(false);
    }
    store->SetLanguage(L::English);
  }
}

}  // namespace

namespace {

// The naming screen with a name being typed, as pictures for people to look at (with
// SS_UPDATE_SCREENS set, also docs/screens/lang-naming-*.png); the typed name is kept as
// typed and, when Arabic, shown joined.
TEST(ScreensInEveryLanguage, NamingPicturesInFrenchGermanAndArabic) {
  struct {
    LanguageId lang;
    const char* file;
    const char* typed;
  } cases[] = {{LanguageId::French, "lang-naming-french", "Le hibou"},
               {LanguageId::German, "lang-naming-german", "Die Eule"},
               {LanguageId::Arabic, "lang-naming-arabic", "\xD8\xA7\xD9\x84\xD8\xA8\xD9\x88\xD9\x85\xD8\xA9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    menutest::TempDir data, movies;
    menutest::MenuStage m(data.path, movies.path, {}, false, 1280, 720);
    auto* store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
    store->LoadFromDisk();
    store->SetLanguage(c.lang);
    menu_ui::menu::GoToScreen(m.screens.naming);
    m.Step(4);
    m.Tap(m.screens.nameField);
    m.Type(c.typed);
    m.Step(2);
    EXPECT_EQ(m.screens.nameField->text(), c.typed);
    auto* shaped = m.screens.nameField->transform().Find("Text Area/ArabicDisplay");
    ASSERT_NE(shaped, nullptr);
    EXPECT_EQ(shaped->object().activeSelf(), c.lang == LanguageId::Arabic);
    m.ShotAs(c.file);
    store->SetLanguage(LanguageId::English);
  }
}

}  // namespace

namespace {

// The answers of a popup are read in the language's direction: in Arabic the first one is on
// the right, and they come back for any other language.
TEST(ScreensInEveryLanguage, PopupAnswersTradeSidesInArabic) {
  menutest::TempDir data, movies;
  menutest::MenuStage m(data.path, movies.path, {}, false, 1280, 720);
  auto* store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
  store->LoadFromDisk();
  struct Pair {
    const char* name;
    engine::SceneObject* popup;
    engine::SceneObject* first;
    engine::SceneObject* second;
  };
  const auto& s = m.screens;
  const Pair pairs[] = {
      {"delete", s.deletePopup, &s.deleteConfirm->object(), &s.deleteCancel->object()},
      {"save to device", &s.download->object(), &s.download->m_confirmButton->object(), &s.downloadCancel->object()},
      {"share", s.share, &s.shareScreen->m_doShare->object(), &s.shareScreen->m_cancelShare->object()},
      {"story actions", &s.actions->object(), &s.actions->m_play->object(), &s.actions->m_edit->object()},
  };
  for (LanguageId lang : {LanguageId::English, LanguageId::Arabic, LanguageId::French}) {
    store->SetLanguage(lang);
    for (const auto& p : pairs) {
      SCOPED_TRACE(std::string(p.name) + " " + LanguageName(lang));
      p.popup->SetActive(true);
      m.Step(1);
      const float a = MenuStage::Centre(p.first).x, b = MenuStage::Centre(p.second).x;
      if (lang == LanguageId::Arabic && p.popup == s.deletePopup) m.ShotAs("lang-delete-arabic");
      if (lang == LanguageId::Arabic)
        EXPECT_GT(a, b);
      else
        EXPECT_LT(a, b);
      p.popup->SetActive(false);
    }
  }
}

}  // namespace

namespace {

// The settings' language popup in every language: its title is the store's, each row names
// its language in that language and fits; a picture for people to look at.
TEST(ScreensInEveryLanguage, LanguagePopupInEveryLanguage) {
  menutest::TempDir data, movies;
  menutest::MenuStage m(data.path, movies.path, {}, false, 1280, 720);
  auto* store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
  store->LoadFromDisk();
  UI_LanguagePopup* popup = BuildLanguagePopup(m.canvas, false);
  m.Step(1);
  for (LanguageId lang : sstest::kSevenLanguages) {
    SCOPED_TRACE(LanguageName(lang));
    store->SetLanguage(lang);
    ASSERT_TRUE(OpenLanguagePopup());
    m.Step(2);
    EXPECT_EQ(sstest::CheckPanel(&popup->object(), lang, "language popup"), 1);
    ASSERT_EQ(popup->m_buttons.size(), 7u);
    // Only this opening's rows are there, and the current language's row is the chosen one.
    EXPECT_EQ(popup->m_holder->transform().childCount(), 7);
    for (auto& row : popup->m_buttons) {
      auto* entry = row->GetComponent<UI_LanguageEntry>();
      EXPECT_EQ(entry->m_title->color == (engine::Color{0, 0.404f, 0.216f, 1}), entry->m_lang == lang)
          << LanguageName(entry->m_lang);
    }
    engine::ui::Canvas::ForceUpdateCanvases();
    for (auto& row : popup->m_buttons) {
      auto* entry = row->GetComponent<UI_LanguageEntry>();
      const auto& lay = entry->m_title->layout();
      EXPECT_LE(lay.width, lay.boxWidth + 1) << LanguageName(entry->m_lang);
      EXPECT_LE(lay.height, lay.boxHeight + 1) << LanguageName(entry->m_lang);
    }
    if (lang == LanguageId::German) m.ShotAs("lang-settings-popup-german");
    popup->Clear();
    popup->ForceClose();
  }
}

}  // namespace
