// The debug panel: only in debug builds, F12, the log viewer, the start-up flags with Clear and
// Skip tutorials, and the language cycler.
#include <gtest/gtest.h>

#include "app/MainScene.h"
#include "diagnostics/Debug.h"
#include "diagnostics/panel/DebugPanel.h"
#include "diagnostics/panel/DebugPanelBuild.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "startup/Startup.h"
#include "story/StoryDataManager.h"
#include "story/StoryModel.h"
#include "tests/editor/EditorFixture.h"
#include "tutorials/TutorialUIHandler.h"

namespace {
using engine::Engine;
using engine::InputFrame;

class DebugPanelTest : public editortest::SandboxTest {
 protected:
  void TearDown() override {
    DebugPanel::TreatAsReleaseBuild() = !Debug::kDebugBuild;
    DebugPlayerprefs::SkipTutorialsHook() = nullptr;
    SandboxTest::TearDown();
  }
  void LoadMain() {
    app::RegisterMainScene();
    Engine::Get().LoadSceneNow(SkipScene::kMainScene);
    Frames(5);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(1.0 / 30);
  }
  void Key(const char* name) {
    engine::QueueInput({InputFrame::Kind::KeyDown, 0, {}, name});
    Frames(1);
    engine::QueueInput({InputFrame::Kind::KeyUp, 0, {}, name});
    Frames(1);
  }
  template <class T>
  T* Find() {
    return Engine::Get().FindObjectOfType<T>(true);
  }
};

// The main scene carries the panel hidden in a debug build and shows it on F12; a release
// build has none, and a panel made there anyway removes itself.
TEST_F(DebugPanelTest, OnlyInDebugBuildsAndF12TogglesIt) {
  LoadMain();
  auto* panel = Find<DebugPanel>();
  if constexpr (!Debug::kDebugBuild) {
    EXPECT_EQ(panel, nullptr);
  } else {
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->shown());
    Key("F12");
    EXPECT_TRUE(panel->shown());
    Key("F12");
    EXPECT_FALSE(panel->shown());
  }
  DebugPanel::TreatAsReleaseBuild() = true;
  diagnostics::BuildDebugPanel(nullptr);
  Frames(2);
  for (auto* p : Engine::Get().FindObjectsOfType<DebugPanel>(true)) EXPECT_EQ(p, panel);
}

// A line logged by a component shows in the view in that frame; past m_maxSize the log is
// cleared before the next message.
TEST_F(DebugPanelTest, TheLogViewerShowsALineOfTheSameFrameAndClearsPastItsSize) {
  DebugPanel::TreatAsReleaseBuild() = false;
  auto* panel = diagnostics::BuildDebugPanel(nullptr);
  Frames(1);
  panel->SetShown(true);
  auto* log = Find<DebugLogPanel>();
  ASSERT_NE(log, nullptr);
  struct Logger : engine::Component {
    void Update() override { Debug::Log("the bear waves"); }
  };
  auto* logger = Engine::Get().CreateObject("Logger")->AddComponent<Logger>();
  Frames(1);
  Engine::Get().Destroy(logger);
  EXPECT_NE(log->m_debugLog->text.find("the bear waves"), std::string::npos);
  EXPECT_NE(log->m_debugLog->text.find("Log"), std::string::npos);

  // The level filter keeps the log whole and shows warnings and worse.
  engine::Log::Warning("the bunny is lost");
  log->m_filterButton->Press();
  EXPECT_NE(log->m_debugLog->text.find("the bunny is lost"), std::string::npos);
  EXPECT_EQ(log->m_debugLog->text.find("the bear waves"), std::string::npos);
  EXPECT_NE(log->logText().find("the bear waves"), std::string::npos);
  log->m_filterButton->Press();
  log->m_filterButton->Press();  // round to every message again
  EXPECT_NE(log->m_debugLog->text.find("the bear waves"), std::string::npos);

  log->m_maxSize = 100;
  while (log->logText().size() <= 100) Debug::Log("filler");
  const size_t before = log->logText().size();
  Debug::Log("after the limit");
  EXPECT_LT(log->logText().size(), before);
  EXPECT_EQ(log->logText().find("filler"), std::string::npos);
  EXPECT_NE(log->logText().find("after the limit"), std::string::npos);
  EXPECT_EQ(log->m_length->text, std::to_string(log->logText().size()) + " / 100");
}

// Clear deletes every preference; the next start is a first run that still lists every story
// and saves a new one beside them. Skip tutorials is hidden without the tutorials, and with
// them it marks the flow done.
TEST_F(DebugPanelTest, ClearThenRestartIsAFirstRunWithTheStoriesKept) {
  {
    StoryDataManager dm;
    for (int i = 0; i < 2; ++i) {
      auto meta = std::make_shared<StoryMetadata>();
      meta->name = MakeText("Story " + std::to_string(i));
      meta->completed = true;
      ASSERT_TRUE(dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt));
    }
  }
  DebugPanel::TreatAsReleaseBuild() = false;
  LoadMain();
  auto* panel = Find<DebugPanel>();
  if (!panel) panel = diagnostics::BuildDebugPanel(nullptr);
  Frames(1);
  panel->SetShown(true);
  Frames(1);
  auto* prefs = Find<DebugPlayerprefs>();
  ASSERT_NE(prefs, nullptr);
  EXPECT_FALSE(prefs->m_incrementMaxChars->object().activeSelf());
  EXPECT_NE(prefs->m_firstUse->text.find("done"), std::string::npos);

  prefs->m_clearPrefs->Press();
  EXPECT_FALSE(engine::Prefs::HasKey(Startup::firstUseKey));
  EXPECT_FALSE(engine::Prefs::HasKey("last_story_number"));

  LoadMain();  // the next start
  Frames(30);
  EXPECT_EQ(engine::Prefs::GetString(Startup::firstUseKey), "done");  // the first-run check ran
  StoryDataManager dm;
  EXPECT_EQ(dm.GetFiles().size(), 2u);
  auto meta = std::make_shared<StoryMetadata>();
  meta->completed = true;
  auto saved = dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt);
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::filesystem::path(*saved).filename(), "story_3.story");
  EXPECT_EQ(StoryDataManager().GetFiles().size(), 3u);
}

// During the first story's tutorial, Skip tutorials takes the hand away and unlocks the bar.
TEST_F(DebugPanelTest, SkipTutorialsLeavesNoHandAndAnUnlockedBar) {
  if constexpr (!Debug::kDebugBuild) GTEST_SKIP() << "no panel in a release build";
  LoadMain();
  for (int i = 0; i < 300 && engine::Prefs::GetString(Startup::firstUseKey) != Startup::completeKey; ++i) Frames(1);
  auto* gs = Find<UI_GameScreenHandler>();
  auto* tut = TutorialUIHandler::Instance.get();
  ASSERT_TRUE(gs && tut);
  auto named = [](const std::string& n) {
    for (auto* t : Engine::Get().FindObjectsOfType<engine::ui::RectTransform>(true))
      if (t->object().name() == n) return &t->object();
    return static_cast<engine::SceneObject*>(nullptr);
  };
  auto button = [](engine::SceneObject* root, const std::string& n) {
    for (auto* b : root->GetComponentsInChildren<engine::ui::Button>(true))
      if (b->object().name() == n) return b;
    return static_cast<engine::ui::Button*>(nullptr);
  };
  engine::ui::Button* newStory = nullptr;
  for (auto& s : UI_ScreenHandler::instance()->m_Screens)
    if (s && s->name() == "HomeScreen") newStory = button(s.get(), "NewStory");
  ASSERT_NE(newStory, nullptr);
  newStory->Press();
  Frames(60);
  ASSERT_EQ(gs->m_phase, currentPhase::backgrounds);
  engine::SceneObject* holder = gs->m_bgHandler->m_holder.get();
  ASSERT_TRUE(holder && holder->transform().childCount() > 0);
  holder->transform().GetChild(0)->object().GetComponentInChildren<engine::ui::Button>()->Press();
  Frames(10);
  button(&gs->m_bgHandler->object(), "Accept")->Press();
  Frames(90);
  ASSERT_EQ(gs->m_phase, currentPhase::objects);
  ASSERT_TRUE(tut->intTutIsRunning);
  auto anyHand = [&] {
    for (const char* step : {"intTutAddChar", "intTutSelectEmote", "intTutDragChar", "intTutMoreItems", "intTutRecord"})
      if (auto* h = named(std::string("Hand_") + step); h && h->activeInHierarchy()) return true;
    return false;
  };
  EXPECT_TRUE(anyHand());
  size_t locked = 0;
  for (auto* b : gs->m_bottomBarHandler->Buttons()) locked += b->usable() ? 0 : 1;
  EXPECT_GT(locked, 0u);  // props and effects wait for the drag step

  auto* panel = Find<DebugPanel>();
  panel->SetShown(true);
  Frames(1);
  auto* prefs = Find<DebugPlayerprefs>();
  ASSERT_TRUE(prefs->m_skipTutorials->object().activeInHierarchy());
  prefs->m_skipTutorials->Press();
  Frames(60);
  EXPECT_TRUE(Startup::s_tutorialDone());
  EXPECT_FALSE(tut->intTutIsRunning);
  EXPECT_FALSE(anyHand());
  for (auto* b : gs->m_bottomBarHandler->Buttons()) EXPECT_TRUE(b->usable());
}

TEST_F(DebugPanelTest, SkipTutorialsMarksTheFlowDoneWhenTheTutorialsAreThere) {
  bool skipped = false;
  DebugPlayerprefs::SkipTutorialsHook() = [&] { skipped = true; };
  DebugPanel::TreatAsReleaseBuild() = false;
  auto* panel = diagnostics::BuildDebugPanel(nullptr);
  Frames(1);
  panel->SetShown(true);
  auto* prefs = Find<DebugPlayerprefs>();
  ASSERT_TRUE(prefs->m_skipTutorials->object().activeSelf());
  prefs->m_skipTutorials->Press();
  EXPECT_TRUE(skipped);
  EXPECT_TRUE(Startup::s_tutorialDone());
}

// Three languages two seconds apart: after six seconds the cycle is over and the language is
// the one the child had chosen, stored as such; hiding the panel mid-cycle brings it back too.
TEST_F(DebugPanelTest, TheLanguageCyclerEndsOnTheUsersLanguage) {
  auto* store = Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
  store->supportedLanguages = {LanguageId::English, LanguageId::Arabic, LanguageId::French};
  store->SetLanguage(LanguageId::German);
  DebugPanel::TreatAsReleaseBuild() = false;
  auto* panel = diagnostics::BuildDebugPanel(nullptr);
  Frames(1);
  panel->SetShown(true);
  auto* info = Find<DebugSystemInfo>();
  info->m_secondsWait = 2;
  info->m_cycle->Press();
  EXPECT_TRUE(info->cycling());
  EXPECT_EQ(store->m_currentLanguage, LanguageId::English);
  Frames(75);  // 2.5 s
  EXPECT_EQ(store->m_currentLanguage, LanguageId::Arabic);
  Frames(120);  // past 6 s
  EXPECT_FALSE(info->cycling());
  EXPECT_EQ(store->m_currentLanguage, LanguageId::German);
  EXPECT_EQ(engine::Prefs::GetString(kLanguagePrefKey), "German");

  info->m_cycle->Press();
  Frames(30);
  panel->SetShown(false);
  EXPECT_EQ(store->m_currentLanguage, LanguageId::German);
  EXPECT_EQ(engine::Prefs::GetString(kLanguagePrefKey), "German");
}

// The frame counter's first frame starts from that frame's time, not from nothing.
TEST_F(DebugPanelTest, TheFpsCounterGuardsItsFirstFrame) {
  DebugPanel::TreatAsReleaseBuild() = false;
  auto* panel = diagnostics::BuildDebugPanel(nullptr);
  Frames(1);
  panel->SetShown(true);
  Frames(1);
  auto* info = Find<DebugSystemInfo>();
  EXPECT_NEAR(info->fps(), 30.0f, 0.5f);
  EXPECT_NE(info->m_fps->text.find("30"), std::string::npos);
}

}  // namespace
