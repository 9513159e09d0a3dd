// The language grid, the settings' language popup and the package they read, driven through
// the engine's input queue.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Engine.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguagePackage.h"
#include "localisation/LocalisationManager.h"
#include "localisation/StoreText.h"
#include "menu_ui/language/LanguageMenuScreen.h"
#include "menu_ui/language/UI_LanguagePopup.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"

namespace {

using engine::SceneObject;
using L = LanguageId;
using S = LanguageMenu::SortType;
namespace ui = engine::ui;

const std::vector<std::string> kSeven = {"English", "Arabic", "French", "German", "Dutch", "Italian", "Spanish"};

std::string CodeOf(const std::string& n) { return LanguagePackage::Get().GetLanguageCode(n); }

TEST(LanguageSorting, EveryOrderOfTheGrid) {
  // The same seed gives the same order; English is never first, however the shuffle falls.
  auto once = SortLanguages(kSeven, S::RandomDeterministic, 2019, {}, CodeOf);
  EXPECT_EQ(once, SortLanguages(kSeven, S::RandomDeterministic, 2019, {}, CodeOf));
  EXPECT_EQ(std::multiset<std::string>(once.begin(), once.end()),
            std::multiset<std::string>(kSeven.begin(), kSeven.end()));
  int englishSecond = 0;
  for (int seed = 0; seed < 200; ++seed) {
    auto order = SortLanguages(kSeven, S::RandomDeterministic, seed, {}, CodeOf);
    EXPECT_NE(order.front(), "English") << seed;
    englishSecond += order[1] == "English";
  }
  EXPECT_GT(englishSecond, 0) << "some seeds shuffle English to the front and it moves to second";
  // Case does not hide English; one language has nobody to swap with.
  for (int seed = 0; seed < 50; ++seed)
    EXPECT_NE(SortLanguages({"english", "Arabic"}, S::RandomDeterministic, seed, {}, CodeOf).front(), "english");
  EXPECT_EQ(SortLanguages({"English"}, S::RandomNondeterministic, 0, {}, CodeOf), std::vector<std::string>{"English"});
  EXPECT_EQ(SortLanguages({}, S::RandomDeterministic, 1, {}, CodeOf), std::vector<std::string>{});

  EXPECT_EQ(SortLanguages(kSeven, S::Alphabetical, 0, {}, CodeOf),
            (std::vector<std::string>{"Arabic", "German", "English", "Spanish", "French", "Italian", "Dutch"}));
  // Names missing from the arbitrary order come first in their own order; the list matches
  // names ignoring case.
  EXPECT_EQ(SortLanguages(kSeven, S::Arbitrary, 0, {"spanish", "German", "English", "Arabic", "French"}, CodeOf),
            (std::vector<std::string>{"Dutch", "Italian", "Spanish", "German", "English", "Arabic", "French"}));
  EXPECT_EQ(SortLanguages(kSeven, S::PackageOrder, 0, {}, CodeOf), kSeven);
}

// The grid on a 1280 x 720 screen, with the app's text store.
class LanguageGrid : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    engine::Paths::SetDataDir(data.path);
    engine::Prefs::SetFile(data.path / "prefs.json");
    engine::Prefs::DeleteAll();
    engine::Screen::SetSize(1280, 720);
    auto& e = engine::Engine::Get();
    store = e.CreateObject("Localisation")->AddComponent<LocalisationManager>();
    store->LoadFromDisk();
    store->SetLanguage(L::French);
    LanguagePackage::Get().SetCurrentLanguage("French");
    canvas = ui::Build::Canvas("Canvas");
    ui::Build::EventSystem();
  }
  void TearDown() override {
    LanguagePackage::Get().Load(LanguagePackage::DefaultFile());
    LanguagePackage::Get().SetCurrentLanguage("English");
    sstest::EngineTest::TearDown();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0 / 30);
  }
  static engine::Vec2 Centre(SceneObject* o) {
    ui::Canvas::ForceUpdateCanvases();  // the layout groups place their children
    engine::Vec3 c[4];
    ui::RectOf(*o).SyncUp();
    ui::RectOf(*o).GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  void Tap(SceneObject* o) {
    touch.Tap(Centre(o));
    Step(2);
  }
  LanguageMenuButton* ButtonOf(const std::string& name) {
    for (auto& b : screen.menu->LanguageButtons)
      if (b && b->LanguageName == name) return b.get();
    return nullptr;
  }

  sstest::TempDir data;
  LocalisationManager* store = nullptr;
  SceneObject* canvas = nullptr;
  LanguageMenuScreen screen;
  sstest::Touch touch{[] { engine::Engine::Get().Step(1.0 / 30); }};
};

TEST_F(LanguageGrid, ChoosingAndConfirmingChangesPackageStoreAndPreference) {
  screen = BuildLanguageMenuScreen(canvas);
  int chosen = 0;
  screen.menu->OnLanguageChosen.Add([&] { ++chosen; });
  Step(2);

  // Seven languages two by two: four rows, the last one filled up with a place holder.
  auto& rows = screen.menu->Container->transform();
  ASSERT_EQ(rows.childCount(), 4);
  auto& last = *rows.GetChild(3);
  ASSERT_EQ(last.childCount(), 2);
  EXPECT_EQ(last.GetChild(1)->object().name(), "Dummy");
  EXPECT_EQ(ui::RectOf(last.GetChild(1)->object()).sizeDelta, ui::RectOf(last.GetChild(0)->object()).sizeDelta);
  // Each button names its language in that language; the current one is chosen already.
  EXPECT_EQ(ButtonOf("German")->Text(), "Deutsch");
  EXPECT_NE(ButtonOf("Arabic")->Text(), "العربية") << "shaped for display";
  EXPECT_EQ(ButtonOf("Arabic")->ButtonText->font, ui::Fonts::Get("arabic"));
  EXPECT_EQ(screen.menu->CurrentSelectedLanguage.get(), ButtonOf("French"));
  EXPECT_TRUE(ButtonOf("French")->SelectedBackground->activeSelf());
  EXPECT_TRUE(screen.submit->interactable());

  // Another language asks first; "No" changes nothing.
  Tap(&ButtonOf("German")->object());
  EXPECT_EQ(screen.menu->CurrentSelectedLanguage.get(), ButtonOf("German"));
  EXPECT_FALSE(ButtonOf("French")->SelectedBackground->activeSelf());
  Tap(&screen.submit->object());
  ASSERT_TRUE(screen.menu->Popup->activeSelf());
  Tap(&screen.popupNo->object());
  EXPECT_FALSE(screen.menu->Popup->activeSelf());
  EXPECT_EQ(store->m_currentLanguage, L::French);
  EXPECT_EQ(chosen, 0);

  Tap(&screen.submit->object());
  Tap(&screen.popupYes->object());
  EXPECT_EQ(LanguagePackage::Get().CurrentLanguage(), "German");
  EXPECT_EQ(store->m_currentLanguage, L::German);
  EXPECT_EQ(engine::Prefs::GetString(kLanguagePrefKey), "German");
  EXPECT_EQ(chosen, 1);
  // The grid's own words follow the package.
  auto* title = screen.root->transform().Find("Title")->object().GetComponent<ui::Text>();
  EXPECT_EQ(title->text, "Wähle deine Sprache");

  // The current language again: no question, the language is applied again and announced.
  int applied = 0;
  auto id = LocalisationManager::e_languageApplied.Add([&] { ++applied; });
  Tap(&screen.submit->object());
  LocalisationManager::e_languageApplied.Remove(id);
  EXPECT_FALSE(screen.menu->Popup->activeSelf());
  EXPECT_EQ(chosen, 2);
  EXPECT_GE(applied, 1);
}

TEST_F(LanguageGrid, ButtonNamesFallBackToTheTableThenToThePackageName) {
  // A package that lacks the local name of two languages, one of them in the fallback table.
  ASSERT_TRUE(LanguagePackage::Get().LoadText(R"(<LanguagePackage><Languages>
      <Language name="English" code="en"/><Language name="Danish" code="da"/><Language name="Swedish" code="sv"/>
      <Language name="Klingon" code="tlh"/></Languages>
      <Terms><Term name="LocalName"><English>English</English></Term></Terms></LanguagePackage>)"));
  EXPECT_EQ(LanguagePackage::Get().GetAllLanguages(), (std::vector<std::string>{"English", "Danish", "Swedish"}))
      << "a name the store cannot take is not offered";
  screen = BuildLanguageMenuScreen(canvas);
  screen.menu->FallbackLanguageNames =
      R"({"Table": [{"LocalName": "Dansk", "LanguageCode": "DA", "EnglishName": "Danish"}]})";
  // A stored preset wins over the menu's own order.
  screen.menu->sortType = S::PackageOrder;
  screen.menu->SortingPreset =
      std::make_shared<LanguageSorting>(LanguageSorting{S::Arbitrary, 0, {"Swedish", "Danish", "English"}});
  screen.menu->DefaultSelectCurrentLanguage = false;
  Step(2);
  ASSERT_EQ(screen.menu->LanguageButtons.size(), 3u);
  EXPECT_EQ(screen.menu->LanguageButtons[0]->LanguageName, "Swedish");
  EXPECT_EQ(screen.menu->LanguageButtons[2]->LanguageName, "English");
  EXPECT_EQ(ButtonOf("Danish")->Text(), "Dansk");
  EXPECT_EQ(ButtonOf("Swedish")->Text(), "Swedish");
  // Nothing chosen beforehand: OK waits for a choice.
  EXPECT_EQ(screen.menu->CurrentSelectedLanguage.get(), nullptr);
  EXPECT_FALSE(screen.submit->interactable());
  screen.menu->SetSelectedLanguage(ButtonOf("Danish"));
  EXPECT_TRUE(screen.submit->interactable());
  screen.menu->SetSelectedLanguage(nullptr);
  EXPECT_FALSE(screen.submit->interactable());
}

TEST_F(LanguageGrid, SettingsPopupRowsCarryTheirOwnLanguageAndGoAfterTheirClick) {
  UI_LanguagePopup* popup = BuildLanguagePopup(canvas, false);
  // Rows in an order other than the settings' list: each row still switches to its own.
  std::reverse(popup->m_languageObjects.begin(), popup->m_languageObjects.end());
  struct Host : LanguageSettingsHost {
    std::vector<LanguageId> offered, set;
    void SetLanguage(LanguageId l) override {
      set.push_back(l);
      LocalisationManager::instance()->SetLanguage(l);
    }
    void AddLanguage(LanguageId l) override { offered.push_back(l); }
  } host;
  Step(1);
  ASSERT_TRUE(OpenLanguagePopup(&host));
  Step(2);
  ASSERT_EQ(popup->m_buttons.size(), 7u);
  EXPECT_EQ(host.offered.front(), L::Spanish);
  SceneObject* germanRow = nullptr;
  for (auto& r : popup->m_buttons) {
    auto* entry = r->GetComponent<UI_LanguageEntry>();
    if (entry->m_lang == L::German) germanRow = r.get();
    // Titled in its own language, in capitals; the current language's row is chosen.
    if (entry->m_lang == L::French) {
      EXPECT_EQ(entry->m_title->text, "FRANÇAIS");
      EXPECT_EQ(entry->m_title->color, (engine::Color{0, 0.404f, 0.216f, 1}));
    }
  }
  ASSERT_NE(germanRow, nullptr);
  engine::Ref<SceneObject> row(germanRow);
  touch.Down(Centre(germanRow));
  touch.Up(Centre(germanRow));  // the click runs in this frame; the row goes at its end
  EXPECT_EQ(host.set, std::vector<LanguageId>{L::German});
  EXPECT_EQ(store->m_currentLanguage, L::German);
  EXPECT_TRUE(popup->m_buttons.empty());
  EXPECT_FALSE(row) << "destroyed at the end of the frame of its click";
  Step(40);
  EXPECT_FALSE(popup->object().activeSelf());
  EXPECT_EQ(popup->GetLanguageTitle(), "Deutsch");
  // A language without an asset of its own is named in English.
  store->SetLanguage(L::Danish);
  EXPECT_EQ(popup->GetLanguageTitle(), "Danish");
}

}  // namespace

namespace {

class LanguageGridArabic : public LanguageGrid {};

// On an Arabic desktop the grid reads from the right, and so does its question; the next
// language puts it back.
TEST_F(LanguageGridArabic, RowsAndAnswersReadFromTheRight) {
  LanguagePackage::Get().SetCurrentLanguage("Arabic");
  screen = BuildLanguageMenuScreen(canvas);
  Step(2);
  const auto order = screen.menu->SortedLanguages();
  auto x = [&](const std::string& name) { return Centre(&ButtonOf(name)->object()).x; };
  EXPECT_GT(x(order[0]), x(order[1]));
  EXPECT_GT(Centre(&screen.popupYes->object()).x, Centre(&screen.popupNo->object()).x);
  EXPECT_EQ(screen.menu->CurrentSelectedLanguage.get(), ButtonOf("Arabic"));
  LanguagePackage::Get().SetCurrentLanguage("French");
  EXPECT_LT(x(order[0]), x(order[1]));
  EXPECT_LT(Centre(&screen.popupYes->object()).x, Centre(&screen.popupNo->object()).x);
}

}  // namespace
