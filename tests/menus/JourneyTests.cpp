// The child's whole road through the menus, tapped through the real widgets headless:
// home -> new story -> a recorded scene -> name it -> My Stories -> play -> save a video ->
// delete, with a restart in between.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "device/AndroidUtils.h"
#include "device/Sharing.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/UI_Carousel.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "story/StoryDataManager.h"
#include "tests/menus/MenuStage.h"
#include "tests/video/MediaProbe.h"

using namespace menutest;
using engine::SceneObject;

namespace {

std::vector<UI_StorySelectButton*> StoryButtons(MenuStage& m) {
  std::vector<UI_StorySelectButton*> out;
  for (auto& r : m.screens.stories->m_buttons)
    if (r && !r->destroyPending())
      if (auto* b = r->GetComponent<UI_StorySelectButton>()) out.push_back(b);
  return out;
}
int NewButtons(MenuStage& m) {
  int n = 0;
  for (auto& r : m.screens.stories->m_buttons)
    if (r && !r->destroyPending() && r->GetComponent<UI_StoryNewButton>()) ++n;
  return n;
}

std::set<std::string> StoryFiles(const fs::path& dir) {
  std::set<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("story_", 0) == 0) out.insert(n);
  }
  return out;
}

// ffprobe's word on the first video stream: its codec and its size ("" when it refuses the file).
std::pair<std::string, std::string> ProbeVideo(const fs::path& file) {
  const auto probe = media_test::Probe(file);
  const auto* v = media_test::StreamOf(probe, "video");
  if (!v) return {"", ""};
  return {v->value("codec_name", ""),
          std::to_string(v->value("width", 0)) + "x" + std::to_string(v->value("height", 0))};
}

}  // namespace

TEST(MenuJourney, NewStoryNamedListedPlayedSavedAndDeletedAcrossARestart) {
  TempDir data, movies;
  ASSERT_FALSE(data.path.empty());
  std::string storyName;
  {
    MenuStage m(data.path, movies.path, {}, true);
    ASSERT_TRUE(m.screens.home->activeInHierarchy());
    m.Shot("home");
    // The tips carousel pages by its arrow and its indicator buttons.
    m.Tap(m.screens.carousel->m_rightButton.get());
    EXPECT_EQ(m.screens.carousel->currentIndexValue, 1);
    m.Tap(m.screens.carousel->m_carouselButtons[2].get());
    EXPECT_EQ(m.screens.carousel->currentIndexValue, 2);
    EXPECT_FALSE(m.screens.carousel->m_rightButton->activeSelf());
    m.Shot("home-carousel");

    // First start: home -> new story opens the editor with a new story.
    m.Tap(m.screens.newStoryButton);
    EXPECT_TRUE(m.screens.editor->activeInHierarchy());
    EXPECT_FALSE(m.screens.home->activeInHierarchy());
    auto* rs = RecordSequence::instance();
    ASSERT_TRUE(rs && rs->currentStory);

    // The editor's part: one scene recorded by dragging the fox with a finger.
    ASSERT_TRUE(m.session->RecordDemoScene(0, 1.0, {}));
    EXPECT_FALSE(StoryFiles(data.path).empty());
    // Finishing the story plays it whole and then asks for its name.
    RecordFullStory::instance()->PlayBackEntireStory(false, true, RecordFullStory::PostRecordDestination::name);
    ASSERT_TRUE(m.StepUntil([] { return !RecordFullStory::instance()->busy(); }, 900));
    m.Step(m.settleFrames);
    ASSERT_TRUE(m.screens.naming->activeInHierarchy());
    m.Shot("name-story");

    // Name it by typing.
    m.Tap(m.screens.nameField);
    ASSERT_TRUE(m.screens.nameField->isFocused());
    auto* lift = m.screens.naming->GetComponent<NameStory_AnimTrigger>();
    ASSERT_TRUE(lift);
    EXPECT_FALSE(lift->centered) << "the box rises above the keyboard";
    storyName = "Fox and Ball";
    m.Type(storyName);
    EXPECT_EQ(m.screens.nameField->text(), storyName);
    EXPECT_TRUE(m.screens.name->m_confirmButton->interactable());
    m.Tap(m.screens.name->m_confirmButton.get());
    EXPECT_TRUE(m.screens.myStories->activeInHierarchy());
    EXPECT_FALSE(m.screens.naming->activeInHierarchy());
    EXPECT_TRUE(lift->centered) << "and comes down when the keyboard goes";
    EXPECT_TRUE(m.screens.confirmSavePopup->activeInHierarchy());
    m.Shot("story-saved");
    m.Tap(m.screens.confirmSavePopup->transform().Find("Card/OK")->object().GetComponent<engine::ui::Button>());
    EXPECT_FALSE(m.screens.confirmSavePopup->activeInHierarchy());

    auto buttons = StoryButtons(m);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->m_title->text, "FOX AND BALL");
    EXPECT_TRUE(buttons[0]->m_bg->sprite) << "the story's preview picture";
    EXPECT_EQ(NewButtons(m), 7);
    auto meta = StoryDataManager().LoadStoryMetadataForStorypath(buttons[0]->m_path);
    ASSERT_TRUE(meta && meta->name);
    EXPECT_EQ(*meta->name, storyName);
    EXPECT_TRUE(meta->completed);
    m.Shot("my-stories");
  }

  // Restart: everything is still there.
  MenuStage m(data.path, movies.path, {}, true);
  m.Tap(m.screens.myStoriesButton);
  ASSERT_TRUE(m.screens.myStories->activeInHierarchy());
  auto buttons = StoryButtons(m);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->m_title->text, "FOX AND BALL");
  const std::string path = buttons[0]->m_path;

  // Play it: the action popup, then the whole story, then back to My Stories.
  m.Tap(buttons[0]->m_butt.get());
  ASSERT_TRUE(m.screens.actions->object().activeInHierarchy());
  m.Shot("story-actions");
  int started = 0;
  auto sub = RecordSequence::e_playbackStarted.Add([&] { ++started; });
  m.Tap(m.screens.actions->m_play.get());
  EXPECT_TRUE(RecordFullStory::instance()->busy());
  EXPECT_TRUE(m.screens.editor->activeInHierarchy());
  ASSERT_TRUE(m.StepUntil([] { return !RecordFullStory::instance()->busy(); }, 900));
  RecordSequence::e_playbackStarted.Remove(sub);
  EXPECT_EQ(started, 1);
  m.Step(m.settleFrames);
  EXPECT_TRUE(m.screens.myStories->activeInHierarchy());

  // Film it and stop halfway: no video anywhere, nothing stored in the story, no popup.
  auto* bridge = AndroidUtils::instance();
  ASSERT_TRUE(bridge);
  buttons = StoryButtons(m);
  ASSERT_EQ(buttons.size(), 1u);
  m.Tap(buttons[0]->m_butt.get());
  m.Tap(m.screens.actions->m_download.get());
  m.Tap(m.screens.download->m_confirmButton.get());
  auto* full = RecordFullStory::instance();
  ASSERT_TRUE(m.StepUntil([&] { return full->stage() == RecordFullStory::Stage::Scene; }, 900));
  m.Step(5);
  ASSERT_TRUE(full->filming());
  ASSERT_TRUE(m.screens.filmingCancel->object().activeInHierarchy()) << "the bar and Stop show while filming";
  EXPECT_GT(full->FilmSecondsLeft(), 0);
  m.Shot("filming");
  m.Tap(m.screens.filmingCancel);
  EXPECT_FALSE(full->busy());
  m.Step(m.settleFrames);
  EXPECT_TRUE(m.screens.myStories->activeInHierarchy());
  EXPECT_FALSE(m.screens.downloadFinishedPopup->activeInHierarchy());
  EXPECT_FALSE(m.screens.filmingCancel->object().activeInHierarchy());
  m.Step(60);
  EXPECT_TRUE(bridge->savedVideos().empty());
  EXPECT_TRUE(fs::is_empty(movies.path) || !fs::exists(movies.path));
  EXPECT_FALSE(fs::exists(data.path / "Record.mp4"));
  EXPECT_FALSE(fs::exists(data.path / "Record.mp4.part"));
  {
    auto* rs = RecordSequence::instance();
    EXPECT_FALSE(rs->currentStoryMetadata && rs->currentStoryMetadata->videoFilepath);
    std::ifstream side(path + ".meta", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(side)), {});
    EXPECT_EQ(text.find(".story.mp4"), std::string::npos) << "no video name stored";
  }

  // Save it to the device in HD: confirm, film, and a 1280x720 MP4 lands in the Movies folder.
  buttons = StoryButtons(m);
  ASSERT_EQ(buttons.size(), 1u);
  m.Tap(buttons[0]->m_butt.get());
  m.Tap(m.screens.actions->m_download.get());
  ASSERT_TRUE(m.screens.download->object().activeInHierarchy());
  ASSERT_FALSE(AndroidUtils::FilmHD());
  m.Tap(m.screens.downloadHD);
  EXPECT_TRUE(AndroidUtils::FilmHD());
  m.Shot("save-to-device");
  const size_t savedBefore = bridge->savedVideos().size();
  m.Tap(m.screens.download->m_confirmButton.get());
  EXPECT_FALSE(m.screens.download->object().activeInHierarchy());
  EXPECT_TRUE(RecordFullStory::instance()->busy());
  ASSERT_TRUE(m.StepUntil([] { return !RecordFullStory::instance()->busy(); }, 900));
  ASSERT_TRUE(
      m.StepUntil([&] { return bridge->savesRunning() == 0 && bridge->savedVideos().size() > savedBefore; }, 3000));
  m.Step(m.settleFrames);
  EXPECT_TRUE(m.screens.downloadFinishedPopup->activeInHierarchy());
  m.Shot("video-saved");
  const fs::path movie = bridge->savedVideos().back();
  EXPECT_EQ(movie.parent_path(), movies.path);
  EXPECT_EQ(movie.extension(), ".mp4");
  const auto [codec, size] = ProbeVideo(movie);
  EXPECT_EQ(codec, "h264");
  EXPECT_EQ(size, "1280x720");
  AndroidUtils::SetFilmHD(false);
  // On to the share screen for the filmed story; share shows where the video is.
  m.Tap(m.screens.downloadFinishedPopup->transform().Find("Card/Share")->object().GetComponent<engine::ui::Button>());
  ASSERT_TRUE(m.screens.share->activeInHierarchy());
  EXPECT_FALSE(m.screens.downloadFinishedPopup->activeInHierarchy());
  ASSERT_TRUE(m.screens.shareScreen->m_currentStoryMetadata);
  m.Shot("share");
  std::vector<std::vector<std::string>> launched;
  Sharing::SetLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>()->Initialise();
  m.Tap(m.screens.shareScreen->m_doShare.get());
  Sharing::SetLauncher({});
  EXPECT_TRUE(m.screens.shareConfirmPopup->activeInHierarchy());
  EXPECT_EQ(m.screens.shareScreen->sharesDone(), 1);
  ASSERT_EQ(launched.size(), 1u) << "share opens the file manager on the video";
  auto* said = m.screens.shareConfirmPopup->transform().Find("Card/Message")->object().GetComponent<engine::ui::Text>();
  EXPECT_NE(said->text.find("opens"), std::string::npos) << said->text;
  // A desktop without a file manager: the popup must not claim the folder opened.
  Sharing::SetLauncher([](const std::vector<std::string>&) { return false; });
  m.screens.shareScreen->DoShare();
  Sharing::SetLauncher({});
  EXPECT_NE(said->text.find("could not open"), std::string::npos) << said->text;
  m.Shot("share-confirm");
  m.Tap(m.screens.shareConfirmPopup->transform().Find("Card/OK")->object().GetComponent<engine::ui::Button>());
  EXPECT_TRUE(m.screens.home->activeInHierarchy()) << "a played video's share ends at home";
  EXPECT_FALSE(m.screens.shareConfirmPopup->activeInHierarchy());

  // Delete it with confirmation: the story, its side file and voice tracks go.
  m.Tap(m.screens.myStoriesButton);
  ASSERT_TRUE(m.screens.myStories->activeInHierarchy());
  buttons = StoryButtons(m);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_FALSE(StoryFiles(data.path).empty());
  m.Tap(buttons[0]->m_delete.get());
  ASSERT_TRUE(m.screens.deletePopup->activeInHierarchy());
  m.Shot("delete-story");
  m.Tap(m.screens.deleteConfirm);
  EXPECT_FALSE(m.screens.deletePopup->activeInHierarchy());
  EXPECT_TRUE(StoryFiles(data.path).empty()) << "left: " << *StoryFiles(data.path).begin();
  for (auto& e : fs::directory_iterator(data.path)) {
    const std::string ext = e.path().extension().string();
    // The recorder's working file is the recorder's, reused by every filming.
    if (e.path().filename() == "Record.mp4") continue;
    EXPECT_TRUE(ext != ".wav" && ext != ".mp4" && ext != ".part") << e.path();
  }
  m.Step(m.settleFrames);
  EXPECT_TRUE(StoryButtons(m).empty());
  EXPECT_EQ(NewButtons(m), 8);
  (void)path;
}
