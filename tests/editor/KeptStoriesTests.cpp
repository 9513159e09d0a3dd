// Stories in My Stories as the main scene shows them, clicked with the mouse: a story whose
// file does not load is shown as broken and offers only deletion, and a story the demo
// command made plays, opens for editing and films like any other.
#include <fstream>

#include "app/ExportTools.h"
#include "app/MainScene.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoPlayer.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "story/StoryDataManager.h"
#include "tests/editor/MainSceneJourney.h"
#include "tests/support/LogCapture.h"

namespace editortest {
namespace {

class KeptStories : public MainSceneJourney {
 protected:
  void SetUp() override {
    MainSceneJourney::SetUp();
    std::filesystem::create_directories(dir / "movies");
    Paths::SetMoviesDir(dir / "movies");
  }
  void TearDown() override {
    MainSceneJourney::TearDown();
    Paths::SetMoviesDir({});
  }
  void Load() { LoadMainScene(1280, 720); }
  // The story cards in list order.
  static std::vector<UI_StorySelectButton*> Cards() {
    std::vector<UI_StorySelectButton*> out;
    auto* list = Engine::Get().FindObjectOfType<UI_StorySelect>(true);
    if (!list) return out;
    for (auto& r : list->m_buttons)
      if (r && !r->destroyPending())
        if (auto* b = r->GetComponent<UI_StorySelectButton>()) out.push_back(b);
    return out;
  }
  void OpenMyStories() {
    Click(ButtonIn(Screen("HomeScreen"), "MyStories"));
    ASSERT_EQ(Shown(), Screen("MyStoriesScreen"));
  }
  // Play from the card's popup, to the end and back in My Stories.
  void PlayCard(UI_StorySelectButton* card, UI_LoadStoryPopup* popup) {
    Click(card);
    ASSERT_TRUE(Showing(popup));
    Click(popup->m_play.get());
    auto* full = RecordFullStory::instance();
    ASSERT_TRUE(full->busy());
    ASSERT_TRUE(Until([&] { return !full->busy(); }, 1800));
    Frames(30);
    ASSERT_EQ(Shown(), Screen("MyStoriesScreen"));
  }
};

// Three good stories (the third without its side file) and one file that does not load.
TEST_F(KeptStories, AStoryThatDoesNotLoadIsShownBrokenAndCanOnlyBeDeleted) {
  StoryDataManager dm;
  for (const char* name : {"Fox", "Bear", ""}) {
    std::shared_ptr<StoryMetadata> meta;
    if (*name) {
      meta = std::make_shared<StoryMetadata>();
      meta->name = MakeText(name);
      meta->completed = true;
    }
    ASSERT_TRUE(dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt));
  }
  const std::string broken = dm.GenerateFilepathForIndex(4);
  std::ofstream(broken) << "not a story";
  Load();
  OpenMyStories();
  auto cards = Cards();
  ASSERT_EQ(cards.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(cards[static_cast<size_t>(i)]->m_damaged) << i;
  EXPECT_EQ(cards[0]->m_title->text, "FOX");
  UI_StorySelectButton* bad = cards[3];
  EXPECT_TRUE(bad->m_damaged);
  EXPECT_EQ(bad->m_title->text, "THIS STORY IS BROKEN");

  // Its card offers deletion, not the play and edit popup.
  auto* popup = Engine::Get().FindObjectOfType<UI_LoadStoryPopup>(true);
  auto* list = Engine::Get().FindObjectOfType<UI_StorySelect>(true);
  ASSERT_TRUE(popup && list);
  Click(bad);
  EXPECT_FALSE(Showing(popup));
  ASSERT_TRUE(Showing(list->m_deletePopup.get()));
  Click(ButtonIn(list->m_deletePopup.get(), "Yes"), 30);
  EXPECT_FALSE(std::filesystem::exists(broken));
  cards = Cards();
  ASSERT_EQ(cards.size(), 3u);

  // The story without a side file stays listed and plays.
  PlayCard(cards[2], popup);
}

// The demo command's story, made in this data directory, is one of the app's own stories.
TEST_F(KeptStories, TheDemoStoryPlaysEditsAndFilmsInTheApp) {
  std::vector<std::string> args = {
      "--data-dir", (dir / "data").string(), "--movies-dir", (dir / "movies").string(), "--intro-frames", "2", "--size",
      "64x64",      "--scene-seconds",       "0.5"};
  if (const char* a = std::getenv("SS_ASSETS_DIR")) args.insert(args.end(), {"--assets-dir", a});
  testing::internal::CaptureStdout();
  ASSERT_EQ(app::DemoToolMain(args), 0);
  testing::internal::GetCapturedStdout();
  sstest::ResetEngine();
  const size_t filmsBefore = std::distance(std::filesystem::directory_iterator(dir / "movies"), {});

  sstest::LogCapture log;
  Load();
  OpenMyStories();
  auto cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]->m_title->text, "DEMO");
  EXPECT_FALSE(cards[0]->m_damaged);
  auto* popup = Engine::Get().FindObjectOfType<UI_LoadStoryPopup>(true);
  ASSERT_NE(popup, nullptr);

  PlayCard(cards[0], popup);
  EXPECT_FALSE(log.Contains("unknown id")) << "every asset of the demo is in the app's catalogue";

  // Edit: the editor opens with the scene's two characters and a prop.
  Click(Cards()[0]);
  ASSERT_TRUE(Showing(popup));
  Click(popup->m_edit.get(), 60);
  EXPECT_EQ(Shown(), &gs->object());
  EXPECT_FALSE(Showing(popup)) << "the popup does not stay over the editor";
  EXPECT_EQ(RecordSequence::instance()->Assets().size(), 3u);
  EXPECT_FALSE(log.Contains("unknown id"));

  // Film: back in My Stories, the save popup makes a video in the Movies folder.
  Engine::Get().LoadSceneNow(SkipScene::kMainScene);
  Frames(5);
  ASSERT_TRUE(Until([] { return video::VideoPlayer::RunningCount() == 0; }, 300));
  gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);
  OpenMyStories();
  popup = Engine::Get().FindObjectOfType<UI_LoadStoryPopup>(true);
  Click(Cards()[0]);
  ASSERT_TRUE(Showing(popup));
  Click(popup->m_download.get(), 30);
  auto* save = Engine::Get().FindObjectOfType<UI_DownloadToDevicePopup>(true);
  ASSERT_TRUE(save && Showing(save));
  Click(save->m_confirmButton.get(), 30);
  auto* full = RecordFullStory::instance();
  ASSERT_TRUE(Until([&] { return full->busy(); }, 120));
  ASSERT_TRUE(Until([&] { return !full->busy(); }, 3000));
  const auto films = [&] {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir / "movies"), {}));
  };
  ASSERT_TRUE(Until([&] { return films() > filmsBefore; }, 3000));
  EXPECT_TRUE(std::filesystem::exists(dir / "movies" / "story_1.story (1).mp4"));
}

}  // namespace
}  // namespace editortest
