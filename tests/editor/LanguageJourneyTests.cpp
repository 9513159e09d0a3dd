// The language as a family meets it, through the engine's input queue from the legal scene
// on: the first start's grid, the main scene in the chosen language at once and after a
// restart, Arabic mirrored and typed, a desktop language the app has no texts for.
#include <cstdlib>
#include <fstream>

#include "app/LegalScene.h"
#include "app/MainScene.h"
#include "engine/net/Reachability.h"
#include "localisation/LanguagePackage.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedInputField.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/language/LanguageMenuScreen.h"
#include "menu_ui/language/UI_LanguagePopup.h"
#include "startup/Startup.h"
#include "story/StoryDataManager.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/ScreenTexts.h"

namespace editortest {
namespace {

class LanguageJourney : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // A first start of the legal scene (the terms popup of the main scene was answered).
    Prefs::DeleteKey("SEEN_GDPR");
    const char* old = std::getenv("LC_ALL");
    savedLocale_ = old ? old : "";
    Reachability::SetOverride(NetworkReachability::NotReachable);
    Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    Reachability::SetOverride(std::nullopt);
    setenv("LC_ALL", savedLocale_.c_str(), 1);
    LanguagePackage::Get().SetCurrentLanguage("English");
    SandboxTest::TearDown();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(1.0 / 30);
  }
  // A start of the app: the legal scene first, as the engine loads it.
  void Start() {
    sstest::ResetEngine();
    UI_GameScreenHandler::s_services = {};
    app::RegisterLegalScene();
    app::RegisterMainScene();
    Engine::Get().LoadSceneNow(app::kLegalSceneName);
    Step(3);
  }
  bool InMainScene() { return Engine::Get().activeScene().name() == SkipScene::kMainScene; }
  // Into the main scene and past its intro video, to the home screen. On a first start the
  // agreements come after the grid: Continue.
  void ReachHome() {
    for (int i = 0; i < 30 && !InMainScene(); ++i) {
      auto* legal = Engine::Get().FindObject("LegalCanvas");
      auto* cont = legal ? legal->transform().Find("Agreements/Card/Continue") : nullptr;
      if (cont && cont->object().activeInHierarchy()) Tap(&cont->object(), 2);
      Step();
    }
    ASSERT_TRUE(InMainScene());
    Step(150);
  }
  static Vec2 Centre(SceneObject* o) {
    ui::Canvas::ForceUpdateCanvases();
    Vec3 c[4];
    ui::RectOf(*o).SyncUp();
    ui::RectOf(*o).GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  void Tap(SceneObject* o, int settle = 20) {
    ASSERT_NE(o, nullptr);
    touch.Tap(Centre(o));
    Step(settle);
  }
  void TapTheGrid(const std::string& language) {
    auto* menu = Engine::Get().FindObjectOfType<LanguageMenu>();
    ASSERT_NE(menu, nullptr);
    for (auto& b : menu->LanguageButtons)
      if (b && b->LanguageName == language) Tap(&b->object(), 2);
  }
  SceneObject* Named(SceneObject* root, const std::string& path) {
    auto* t = root ? root->transform().Find(path) : nullptr;
    return t ? &t->object() : nullptr;
  }
  std::string Shown(SceneObject* root, const std::string& path) {
    auto* o = Named(root, path);
    auto* t = o ? o->GetComponent<ui::Text>() : nullptr;
    return t ? t->text : std::string("<none>");
  }
  static std::string Want(const std::string& key, const char* lang) { return sstest::FileTexts()[key][lang]; }
  UI_GameScreenHandler* Editor() { return Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true); }
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string RegionText(const char* region) {
    return Read(Paths::AssetsDir() / "texts" / (std::string(region) + ".txt"));
  }

  sstest::Touch touch{[] { Engine::Get().Step(1.0 / 30); }};
  std::string savedLocale_;
};

TEST_F(LanguageJourney, FrenchDesktopChoosesGermanAndTheAppSpeaksGermanNowAndAfterARestart) {
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  Start();
  // The first start asks before anything else, the desktop's language chosen already.
  ASSERT_FALSE(InMainScene());
  auto* menu = Engine::Get().FindObjectOfType<LanguageMenu>();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->CurrentSelectedLanguage);
  EXPECT_EQ(menu->CurrentSelectedLanguage->LanguageName, "French");
  EXPECT_EQ(Shown(&menu->object(), "Title"), "Choisis ta langue");

  TapTheGrid("German");
  Tap(&menu->SubmitButton->object(), 2);
  ASSERT_TRUE(menu->Popup->activeSelf()) << "another language than the desktop's is confirmed";
  Tap(Named(menu->Popup.get(), "Card/Yes"), 2);
  ReachHome();
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::German);
  EXPECT_EQ(Prefs::GetString(kLanguagePrefKey), "German");

  auto checkGerman = [&](const char* when) {
    SCOPED_TRACE(when);
    UI_GameScreenHandler* gs = Editor();
    ASSERT_NE(gs, nullptr);
    SceneObject* home = gs->m_homePanel.get();
    EXPECT_EQ(Shown(home, "MainButtons/NewStory/Label"), Want("Home_NewStory", "German"));
    EXPECT_EQ(Shown(home, "MainButtons/MyStories/Label"), Want("Home_MyStories", "German"));
    Tap(Named(home, "MainButtons/MyStories"));
    SceneObject* stories = gs->m_myStoriesPanel.get();
    ASSERT_TRUE(stories->activeInHierarchy());
    EXPECT_EQ(Shown(stories, "Title"), Want("MyStories_Title", "German"));
    EXPECT_GE(sstest::CheckPanel(stories, LanguageId::German, "my stories"), 3);
    Tap(Named(stories, "Home"));
    Tap(Named(home, "MainButtons/NewStory"), 60);
    ASSERT_TRUE(gs->object().activeInHierarchy()) << "the editor";
    EXPECT_GE(sstest::CheckPanel(&gs->object(), LanguageId::German, "editor"), 3);
  };
  checkGerman("at once");
  // The next start remembers: no grid, German throughout.
  Start();
  ReachHome();
  checkGerman("after a restart");

  // A download of fresh texts reaches the menus at once.
  Config* config = Config::instance();
  ASSERT_NE(config, nullptr);
  config->m_localisationDataUrl = "https://example.invalid/UI_Localisations.xml";
  const std::string fresh =
      "\xEF\xBB\xBF<root><LocalisationItems><Item title=\"Home_NewStory\"><German>Los geht's</German></Item>"
      "</LocalisationItems></root>";
  ASSERT_TRUE(LocalisationManager::instance()->GetReturnData(fresh, config->m_localisationDataUrl));
  EXPECT_EQ(Shown(Editor()->m_homePanel.get(), "MainButtons/NewStory/Label"), "Los geht's");
}

// The grid with the keyboard alone: Tab walks the languages in reading order and then OK,
// Enter presses, the question takes the keys while it is shown.
TEST_F(LanguageJourney, TheGridAnswersTheKeyboard) {
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  Start();
  auto* menu = Engine::Get().FindObjectOfType<LanguageMenu>();
  ASSERT_NE(menu, nullptr);
  auto press = [&](const char* key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      sstest::QueueKey(InputFrame::Kind::KeyDown, key);
      Step();
      sstest::QueueKey(InputFrame::Kind::KeyUp, key);
      Step();
    }
  };
  press("Tab");  // the first button of the top row
  press("Return");
  ASSERT_TRUE(menu->CurrentSelectedLanguage);
  const std::string first = menu->CurrentSelectedLanguage->LanguageName;
  EXPECT_EQ(first, menu->SortedLanguages().front());
  press("Tab", 7);  // past the other six languages to OK
  press("Return");
  ASSERT_TRUE(menu->Popup->activeSelf());
  press("Escape");  // answers the question with No
  EXPECT_FALSE(menu->Popup->activeSelf());
  EXPECT_FALSE(InMainScene());
  press("Tab", 8);  // the ring starts again at the top and walks down to OK
  press("Return");
  ASSERT_TRUE(menu->Popup->activeSelf());
  press("Tab");
  press("Return");  // Yes
  ReachHome();
  EXPECT_EQ(Prefs::GetString(kLanguagePrefKey), first);
}

TEST_F(LanguageJourney, ArabicMirrorsHomeAndMyStoriesAndShapesATypedName) {
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  Prefs::SetString(kLanguagePrefKey, "English");
  {
    StoryDataManager dm;
    for (const char* name : {"Owl", "Fox"}) {
      auto meta = std::make_shared<StoryMetadata>();
      meta->name = MakeText(name);
      meta->completed = true;
      ASSERT_TRUE(dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt));
    }
  }
  Start();
  ReachHome();
  UI_GameScreenHandler* gs = Editor();
  SceneObject* home = gs->m_homePanel.get();
  SceneObject* newStory = Named(home, "MainButtons/NewStory");
  SceneObject* myStories = Named(home, "MainButtons/MyStories");
  EXPECT_LT(Centre(newStory).x, Centre(myStories).x);

  // The settings' language popup, as its language button opens it; a tap on Arabic.
  ASSERT_TRUE(OpenLanguagePopup());
  Step(20);
  UI_LanguagePopup* popup = TheLanguagePopup();
  SceneObject* arabicRow = nullptr;
  for (auto& r : popup->m_buttons)
    if (r && r->GetComponent<UI_LanguageEntry>()->m_lang == LanguageId::Arabic) arabicRow = r.get();
  Tap(arabicRow, 40);
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::Arabic);
  EXPECT_EQ(Prefs::GetString(kLanguagePrefKey), "Arabic");
  // The legal pages follow: offline, the built-in text of the new region.
  EXPECT_EQ(Read(Paths::DataDir() / "t&c.html"), RegionText("middle_east"));

  // Home reads from the right: New story on the right, My Stories on the left.
  EXPECT_GT(Centre(newStory).x, Centre(myStories).x);
  EXPECT_EQ(Shown(home, "MainButtons/NewStory/Label"),
            RTLService::RTL::Convert(Want("Home_NewStory", "Arabic"), RTLService::NumberFormat::Context, false));
  // My Stories, when it is next shown, fills its shelf from the right.
  Tap(myStories, 40);
  SceneObject* shelf = Named(gs->m_myStoriesPanel.get(), "Stories/Viewport/Content");
  if (!shelf) shelf = &gs->m_myStoriesPanel->GetComponentInChildren<ui::GridLayoutGroup>()->object();
  ASSERT_NE(shelf, nullptr);
  ASSERT_GE(shelf->transform().childCount(), 2);
  EXPECT_GT(Centre(&shelf->transform().GetChild(0)->object()).x, Centre(&shelf->transform().GetChild(1)->object()).x);
  EXPECT_GE(sstest::CheckPanel(gs->m_myStoriesPanel.get(), LanguageId::Arabic, "my stories"), 3);

  // A name typed in Arabic shows joined and right to left; the name kept is as typed.
  Tap(Named(gs->m_myStoriesPanel.get(), "Home"));
  Tap(newStory, 60);
  ASSERT_TRUE(gs->object().activeInHierarchy());
  menu_ui::menu::GoToScreen(gs->m_namePanel.get());
  Step(20);
  auto* field = gs->m_namePanel->GetComponentInChildren<ui::InputField>();
  ASSERT_NE(field, nullptr);
  Tap(&field->object(), 2);
  const std::string typed = "\xD8\xA7\xD9\x84\xD8\xA8\xD9\x88\xD9\x85\xD8\xA9";  // "the owl"
  sstest::QueueKey(InputFrame::Kind::Text, typed);
  Step(2);
  EXPECT_EQ(field->text(), typed);
  auto* shaped = Named(&field->object(), "Text Area/ArabicDisplay");
  ASSERT_NE(shaped, nullptr);
  EXPECT_TRUE(shaped->activeSelf());
  EXPECT_EQ(shaped->GetComponent<ui::Text>()->text,
            RTLService::RTL::Convert(typed, RTLService::NumberFormat::Context, false));
}

TEST_F(LanguageJourney, DanishDesktopKeepsDanishWithEnglishTextsAndDanishLegalPages) {
  setenv("LC_ALL", "da_DK.UTF-8", 1);
  Start();
  auto* menu = Engine::Get().FindObjectOfType<LanguageMenu>();
  ASSERT_NE(menu, nullptr);
  // The grid has no Danish: English is offered, and taking it keeps the desktop's language.
  ASSERT_TRUE(menu->CurrentSelectedLanguage);
  EXPECT_EQ(menu->CurrentSelectedLanguage->LanguageName, "English");
  Tap(&menu->SubmitButton->object(), 2);
  ReachHome();
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::Danish);
  EXPECT_EQ(Prefs::GetString(kLanguagePrefKey), "Danish");
  EXPECT_STREQ(Startup::RegionFor(LocalisationManager::CurrentLanguage()), "denmark");
  EXPECT_EQ(Read(Paths::DataDir() / "t&c.html"), RegionText("denmark"));
  SceneObject* home = Editor()->m_homePanel.get();
  EXPECT_EQ(Shown(home, "MainButtons/NewStory/Label"), Want("Home_NewStory", "English"));
  EXPECT_EQ(Shown(home, "Carousel/Pages/Page0/Tip"), Want("Home_Tip1", "English"));
  // A damaged stored language on the next start falls back to the desktop's, still Danish.
  Prefs::SetString(kLanguagePrefKey, "Dansk");
  Start();
  for (int i = 0; i < 10 && !InMainScene(); ++i) Step();
  ASSERT_TRUE(InMainScene());
  Step(5);
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::Danish);
}

}  // namespace
}  // namespace editortest
