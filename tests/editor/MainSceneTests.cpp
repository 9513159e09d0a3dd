// The main scene: menus and editor together, laid out for wide and 4:3 windows.
#include "app/LegalScene.h"
#include "app/MainScene.h"
#include "device/AndroidUtils.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_IntroScreen.h"
#include "story/StoryDataManager.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/ScreenTexts.h"

namespace editortest {
namespace {

class MainScene : public SandboxTest {
 protected:
  void Load(int w, int h) {
    Screen::SetSize(w, h);
    app::RegisterMainScene();
    Engine::Get().LoadSceneNow(SkipScene::kMainScene);
    for (int i = 0; i < 5; ++i) Engine::Get().Step(1.0 / 30);
  }
};

// Every control of the editor stays on screen and at least 9 mm wide and high at 160 dpi.
TEST_F(MainScene, EditorControlsAreTouchSizedOnWideAndSquareWindows) {
  const float minPx = 9.0f / 25.4f * 160.0f;
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{800, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TearDown();
    SetUp();
    Load(w, h);
    auto* gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);  // the editor waits behind home
    ASSERT_NE(gs, nullptr);
    RecordSequence::instance()->CreateNewStory();
    gs->m_screen->object().SetActive(true);
    gs->Initialise(LoadType::newGame);
    gs->ShowEditScreen();
    gs->m_bottomBarHandler->Filter(1);
    // The bar fills as it opens and every button pops in: measure once they have settled.
    for (int i = 0; i < 90; ++i) Engine::Get().Step(1.0 / 30);
    ui::Canvas::UpdateAll();
    int checked = 0;
    for (auto* b : Engine::Get().FindObjectsOfType<ui::Button>()) {
      if (!b->object().activeInHierarchy() || !b->IsInteractable()) continue;
      if (!b->object().GetComponentInParent<UI_GameScreenHandler>()) continue;
      auto* rt = b->GetComponent<ui::RectTransform>();
      Affine2D a;
      if (!rt || !rt->PixelAffine(a)) continue;
      const Rect r = rt->rect();
      const Vec2 lo = a.Apply({r.x, r.y}), hi = a.Apply({r.xMax(), r.yMax()});
      const float bw = std::fabs(hi.x - lo.x), bh = std::fabs(hi.y - lo.y);
      if (bw < 1 || bh < 1) continue;  // collapsed menus
      SCOPED_TRACE(b->object().name());
      EXPECT_GE(bw, minPx);
      EXPECT_GE(bh, minPx);
      if (!b->object().GetComponentInParent<ui::ScrollRect>()) {  // the bar's row scrolls
        EXPECT_GE(std::min(lo.x, hi.x), -1.0f);
        EXPECT_LE(std::max(lo.x, hi.x), w + 1.0f);
      }
      ++checked;
    }
    EXPECT_GE(checked, 8);
  }
}

TEST_F(MainScene, HomeNewStoryOpensTheBackgroundStep) {
  Load(1280, 720);
  auto* gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);  // the editor waits behind home
  ASSERT_NE(gs, nullptr);
  ASSERT_TRUE(gs->m_homePanel);
  ui::Button* newStory = nullptr;
  for (auto* b : gs->m_homePanel->GetComponentsInChildren<ui::Button>())
    if (b->object().name().find("New") != std::string::npos) newStory = b;
  ASSERT_NE(newStory, nullptr);
  newStory->Press();
  for (int i = 0; i < 60; ++i) Engine::Get().Step(1.0 / 30);
  EXPECT_TRUE(gs->object().activeInHierarchy());
  EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
  EXPECT_TRUE(gs->m_bgHandler->m_view->activeInHierarchy());
}

// Home's Continue opens the first story My Stories lists, and is hidden while there is none.
TEST_F(MainScene, HomeContinueOpensTheFirstListedStory) {
  Load(1280, 720);
  auto* intro = Engine::Get().FindObjectOfType<UI_IntroScreen>(true);
  ASSERT_TRUE(intro && intro->m_loadButton);
  EXPECT_FALSE(intro->m_loadButton->activeInHierarchy()) << "no story yet";

  TearDown();
  SetUp();
  std::string first;
  for (const char* name : {"Fox", "Owl"}) {
    StoryDataManager dm;
    auto meta = std::make_shared<StoryMetadata>();
    meta->name = MakeText(name);
    meta->completed = true;
    auto path = dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt);
    ASSERT_TRUE(path);
    if (first.empty()) first = *path;
  }
  Load(1280, 720);
  for (int i = 0; i < 60; ++i) Engine::Get().Step(1.0 / 30);
  intro = Engine::Get().FindObjectOfType<UI_IntroScreen>(true);
  ASSERT_TRUE(intro->m_loadButton->activeInHierarchy());
  StoryDataManager listed;
  listed.PopulateFilepathList();
  ASSERT_FALSE(listed.GetFiles().empty());
  EXPECT_EQ(listed.GetFiles().front(), first) << "the list starts with the first story";
  intro->m_loadButton->GetComponent<ui::Button>()->Press();
  for (int i = 0; i < 60; ++i) Engine::Get().Step(1.0 / 30);
  auto* rs = RecordSequence::instance();
  ASSERT_TRUE(rs->currentStoryFilepath);
  EXPECT_EQ(*rs->currentStoryFilepath, listed.GetFiles().front());
  auto* gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);
  EXPECT_TRUE(gs->object().activeInHierarchy());
  EXPECT_EQ(gs->m_type, LoadType::loadGame);
}

// The app as it starts: the legal scene hands over to the main scene, whose labels follow
// the text store and whose bridge object the recorder reports to.
TEST_F(MainScene, StartsFromTheLegalSceneWithTextStoreAndDeviceBridge) {
  Screen::SetSize(1280, 720);
  Prefs::SetString(kLanguagePrefKey, "English");  // a later start: the language grid was answered
  app::RegisterLegalScene();
  app::RegisterMainScene();
  Engine::Get().LoadSceneNow(app::kLegalSceneName);
  for (int i = 0; i < 5; ++i) Engine::Get().Step(1.0 / 30);
  ASSERT_EQ(Engine::Get().activeScene().name(), SkipScene::kMainScene);

  auto* store = LocalisationManager::instance();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), store->m_currentLanguage);
  auto* bridge = Engine::Get().FindObject(AndroidUtils::kObjectName);
  ASSERT_NE(bridge, nullptr);
  auto* utils = bridge->GetComponent<AndroidUtils>();
  ASSERT_NE(utils, nullptr);
  EXPECT_NE(utils->androidRecorder, nullptr);  // started: the recorder reports to it

  // The background step's title, shown once a new story starts.
  auto* gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);
  ASSERT_NE(gs, nullptr);
  ui::Button* newStory = nullptr;
  for (auto* b : gs->m_homePanel->GetComponentsInChildren<ui::Button>())
    if (b->object().name().find("New") != std::string::npos) newStory = b;
  ASSERT_NE(newStory, nullptr);
  store->SetLanguage(LanguageId::English);
  newStory->Press();
  for (int i = 0; i < 60; ++i) Engine::Get().Step(1.0 / 30);
  LocalisedTextField* title = nullptr;
  for (auto* f : Engine::Get().FindObjectsOfType<LocalisedTextField>(true))
    if (f->m_asset && f->m_asset->name() == "Editor_PickBackground") title = f;
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->object().activeInHierarchy());
  const auto* asset = store->GetAsset("Editor_PickBackground");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(title->m_text->text, asset->m_data.getString(LanguageId::English).value_or("?"));

  store->SetLanguage(LanguageId::Arabic);
  Engine::Get().Step(1.0 / 30);
  EXPECT_EQ(title->m_text->text, RTLService::RTL::Convert(asset->m_data.getString(LanguageId::Arabic).value_or("?"),
                                                          RTLService::NumberFormat::Context, false));
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Every text of the editor (bars, popups, picker, the scene rollout) in each of the seven
// languages: its key's translation, within its box, at 1280 x 720 and 800 x 600.
TEST_F(MainScene, EditorTextsInEveryLanguageAreTheirKeysAndFit) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TearDown();
    SetUp();
    Prefs::SetString(kLanguagePrefKey, "English");
    Load(w, h);
    auto* gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);
    ASSERT_NE(gs, nullptr);
    auto* store = LocalisationManager::instance();
    ASSERT_NE(store, nullptr);
    for (LanguageId lang : sstest::kSevenLanguages) {
      store->SetLanguage(lang);
      EXPECT_GE(sstest::CheckPanel(&gs->object(), lang, std::string("editor ") + LanguageName(lang), true), 30);
    }
  }
}

}  // namespace
}  // namespace editortest
