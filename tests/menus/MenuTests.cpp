// Edge cases of the home, story, naming, save-to-device and share screens, the carousel,
// the intro video player and the legal scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/LegalScene.h"
#include "device/Toast.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Clipboard.h"
#include "engine/video/VideoPlayer.h"
#include "localisation/LocalisationManager.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_Carousel.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "scene/BlacklistObject.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"
#include "story/StoryDataManager.h"
#include "tests/menus/MenuStage.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"

using namespace menutest;
using engine::SceneObject;

namespace {

// Writes `n` complete stories straight into the slots.
void StoreStories(const fs::path& data, int n) {
  // Runs before any MenuStage exists, so the data folder and the prefs file have to be pointed at
  // the test's own directory here. MenuStage later names the same prefs file for the same data
  // folder.
  engine::Paths::SetDataDir(data);
  engine::Prefs::SetFile(data / "prefs.json");
  StoryDataManager dm;
  for (int i = 0; i < n; ++i) {
    auto story = std::make_shared<Story>();
    auto meta = std::make_shared<StoryMetadata>();
    meta->name = MakeText("Story " + std::to_string(i));
    meta->completed = true;
    // No path is given, so each save takes a slot of its own: a second call on the same folder
    // adds to the stories already there. A failed ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_TRUE(dm.SaveStoryForFilepath(story, meta, std::nullopt));
  }
}

// Counts the story rows, or with `stories` false the new-story rows. Rows already waiting to be
// destroyed are still in the list, so they are passed over or a rebuilt list would count them too.
int Count(MenuStage& m, bool stories) {
  int n = 0;
  for (auto& r : m.screens.stories->m_buttons) {
    if (!r || r->destroyPending()) continue;
    if (stories ? r->GetComponent<UI_StorySelectButton>() != nullptr : r->GetComponent<UI_StoryNewButton>() != nullptr)
      ++n;
  }
  return n;
}

}  // namespace

TEST(MenuSlots, StoryListFillsTheFreeSlotsAndFullSlotsRefuseANewStory) {
  TempDir data, movies;
  StoreStories(data.path, 3);
  {
    MenuStage m(data.path, movies.path);
    m.Tap(m.screens.myStoriesButton);
    // The list has eight rows: three stored stories leave five new-story rows.
    EXPECT_EQ(Count(m, true), 3);
    EXPECT_EQ(Count(m, false), 5);
    // A new-story slot starts a new story like home does.
    m.Tap(m.screens.stories->m_buttons.back().get());
    EXPECT_TRUE(m.screens.editor->activeInHierarchy());
  }
  // Goes into the same folder as the first three, so 3 + 5 = 8 fills every slot. The block above
  // has ended the first stage, so two stages never live at once.
  StoreStories(data.path, 5);
  MenuStage m(data.path, movies.path);
  m.Tap(m.screens.myStoriesButton);
  EXPECT_EQ(Count(m, true), 8);
  EXPECT_EQ(Count(m, false), 0);
  menu_ui::menu::GoToScreen(m.screens.home);
  m.Step(m.settleFrames);
  auto* rs = RecordSequence::instance();
  // Cleared by hand so that a story found after the tap could only have been started by that tap.
  rs->currentStory.reset();
  m.Tap(m.screens.newStoryButton);
  // The refusal is a popup over home: home stays active underneath and the editor does not open.
  EXPECT_TRUE(m.screens.tooManyStories->activeInHierarchy());
  EXPECT_TRUE(m.screens.home->activeInHierarchy());
  EXPECT_FALSE(m.screens.editor->activeInHierarchy());
  EXPECT_FALSE(rs->currentStory) << "no story is started";
  m.Shot("too-many-stories");
}

TEST(MenuSaveToDevice, CancelThenConfirmFilmsExactlyOnce) {
  TempDir data, movies;
  StoreStories(data.path, 1);
  MenuStage m(data.path, movies.path);
  int filmed = 0;
  // The question about free space doubles as the counter of films. The answer is large so that
  // lack of room does not get in the way of filming.
  RecordFullStory::instance()->screens.freeMegabytes = [&] {
    ++filmed;  // asked once per filmed playback
    return 100000LL;
  };
  m.Tap(m.screens.myStoriesButton);
  auto* first = m.screens.stories->m_buttons.front()->GetComponent<UI_StorySelectButton>();
  ASSERT_TRUE(first);
  m.Tap(first->m_butt.get());
  m.Tap(m.screens.actions->m_download.get());
  ASSERT_TRUE(m.screens.download->object().activeInHierarchy());
  m.Tap(m.screens.downloadCancel);
  EXPECT_FALSE(m.screens.download->object().activeInHierarchy());
  EXPECT_EQ(filmed, 0);
  // Neither the counter nor the busy flag may move on a cancel, so a film that was started and
  // then dropped would show up too.
  EXPECT_FALSE(RecordFullStory::instance()->busy());

  // `first` is used again after the cancel, which relies on the list keeping its rows while the
  // popups open and close.
  m.Tap(first->m_butt.get());
  m.Tap(m.screens.actions->m_download.get());
  EXPECT_FALSE(m.screens.download->confirmed) << "reopening forgets an earlier answer";
  m.Tap(m.screens.download->m_confirmButton.get());
  EXPECT_EQ(filmed, 1);
  // Still busy because Tap runs only a few frames, far too few for the film to end. The repeated
  // raise below therefore arrives while filming is under way.
  EXPECT_TRUE(RecordFullStory::instance()->busy());
  // A second pass of the closing hook does not film again.
  UI_StartDownloadRecording::Raise(nullptr);
  EXPECT_EQ(filmed, 1);
}

TEST(MenuShare, CancelGoesBackWhereTheStoryCameFromAndInstructionsWaitForTheAgeGate) {
  TempDir data, movies;
  auto* gate = static_cast<SceneObject*>(nullptr);
  MenuBuildOptions opts;
  bool passed = false;
  MenuStage m(data.path, movies.path, opts);
  gate = engine::ui::Build::Stretched(m.canvas, "AgeGate");
  gate->AddComponent<MenuScreen>();
  // Starts inactive, so finding it active later proves that the instructions button opened it.
  gate->SetActive(false);
  m.screens.shareScreen->m_ageGate = gate;
  // The lambda holds `passed` by reference, so the test changes the answer by setting the local.
  // `passed` is declared before `m` and so outlives the stage, whose destructor resets the links.
  Links().ageGatePassed = [&] { return passed; };

  struct Case {
    MenuLoadType type;
    SceneObject* expected;
  };
  // Cancel picks its target from the editor type: loadGame returns to My Stories, while newGame
  // and viewMovie both return home.
  for (const Case& c : {Case{MenuLoadType::loadGame, m.screens.myStories}, Case{MenuLoadType::newGame, m.screens.home},
                        Case{MenuLoadType::viewMovie, m.screens.home}}) {
    menu_ui::menu::SetEditorType(c.type);
    menu_ui::menu::GoToScreen(m.screens.share);
    m.Step(m.settleFrames);
    m.Tap(m.screens.shareScreen->m_cancelShare.get());
    EXPECT_TRUE(c.expected->activeInHierarchy()) << static_cast<int>(c.type);
    EXPECT_FALSE(m.screens.share->activeInHierarchy());
  }

  menu_ui::menu::GoToScreen(m.screens.share);
  m.Step(m.settleFrames);
  m.Tap(m.screens.shareScreen->m_instructions.get());
  EXPECT_TRUE(gate->activeInHierarchy());
  EXPECT_FALSE(m.screens.shareHowTo->activeInHierarchy());
  // Closed by hand, or the gate would still be active after the next tap and the check that it
  // stays away would fail.
  menu_ui::menu::Close(gate);
  passed = true;
  m.Tap(m.screens.shareScreen->m_instructions.get());
  EXPECT_FALSE(gate->activeInHierarchy());
  EXPECT_TRUE(m.screens.shareHowTo->activeInHierarchy());
  m.Shot("share-how-to");
  menu_ui::menu::Close(m.screens.shareHowTo);

  // Without an age gate in the scene the instructions show at once.
  passed = false;
  // `passed` is false again, so it is the missing gate, not a passed one, that lets the
  // instructions through.
  m.screens.shareScreen->m_ageGate = nullptr;
  m.Tap(m.screens.shareScreen->m_instructions.get());
  EXPECT_TRUE(m.screens.shareHowTo->activeInHierarchy());
  menu_ui::menu::Close(m.screens.shareHowTo);

  // Share before any filmed story shows the confirmation and hands nothing on.
  m.Tap(m.screens.shareScreen->m_doShare.get());
  EXPECT_TRUE(m.screens.shareConfirmPopup->activeInHierarchy());
  EXPECT_EQ(m.screens.shareScreen->sharesDone(), 0);
}

// Copy puts the video's file:// address on the clipboard, escaped, and says so in a toast.
TEST(MenuShare, CopyPutsTheVideosAddressOnTheClipboard) {
  TempDir data, movies;
  MenuStage m(data.path, movies.path);
  menu_ui::menu::SetEditorType(MenuLoadType::viewMovie);
  menu_ui::menu::GoToScreen(m.screens.share);
  m.Step(m.settleFrames);
  ASSERT_TRUE(m.screens.shareScreen->m_copy);
  // Toasts speak the interface language.
  auto* store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
  store->Initialise();
  store->SetLanguage(LanguageId::German);
  // Gives "?" when the key or its German text is missing, so a gap in the store shows as a failed
  // comparison instead of a null dereference.
  const auto storeText = [store](const char* key) {
    const auto* asset = store->GetAsset(key);
    return asset ? asset->m_data.getString(LanguageId::German).value_or("?") : std::string("?");
  };

  // Before any filmed story nothing is copied.
  engine::Clipboard::SetText("before");
  // The text put on the clipboard just before is a marker: if it is still there, the button wrote
  // nothing.
  m.Tap(m.screens.shareScreen->m_copy.get());
  EXPECT_EQ(engine::Clipboard::Text(), "before");
  EXPECT_EQ(device::Toast::Current(), storeText("Share_NotCopied"));

  // The name holds three characters that must be escaped in an address: the space becomes %20, #
  // becomes %23 and % becomes %25. A % left alone would be read as the start of an escape.
  const std::string name = "Our story #2 100%.mp4";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before Copy is tapped.
  std::ofstream(movies.path / name) << "video";
  auto meta = std::make_shared<StoryMetadata>();
  // The metadata holds only the file name; the address expected below has the movies folder in
  // front of it.
  meta->videoFilepath = std::make_shared<const std::string>(name);
  m.screens.shareScreen->m_currentStoryMetadata = meta;
  m.Tap(m.screens.shareScreen->m_copy.get());
  // The temp folder may be reached through a symbolic link, so the expected address is built from
  // the resolved path.
  const std::string folder = fs::weakly_canonical(movies.path).string();
  std::string escapedFolder;
  for (char c : folder) escapedFolder += c == ' ' ? std::string("%20") : std::string(1, c);
  EXPECT_EQ(engine::Clipboard::Text(), "file://" + escapedFolder + "/Our%20story%20%232%20100%25.mp4");
  EXPECT_EQ(device::Toast::Current(), storeText("Share_Copied"));
  EXPECT_TRUE(m.screens.share->activeInHierarchy()) << "copying stays on the share screen";
  store->SetLanguage(LanguageId::English);
}

// Sets up a Config with a limit of 70 and a UI_NameStory with one English word list, without the
// menu screens, so the tests can call Refuses directly. The engine owns both objects; the pointers
// here only refer to them.
class NameRules : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    auto* o = engine::Engine::Get().CreateObject("Config");
    config = o->AddComponent<Config>();
    config->m_maxNameLength = 70;
    auto* n = engine::Engine::Get().CreateObject("Name");
    name = n->AddComponent<UI_NameStory>();
    auto list = std::make_shared<BlacklistObject>();
    list->m_lang = "English";
    list->m_list = {"cat", "Bad Word"};
    name->m_lists = {list};
  }
  Config* config = nullptr;
  UI_NameStory* name = nullptr;
};

TEST_F(NameRules, LengthSpacesAndListedWords) {
  struct Case {
    std::string input;
    bool refused;
  };
  const std::string seventy(70, 'a');
  // A name is refused when it is empty or a lone space, has two spaces in a row, is longer than 70
  // UTF-16 units, or contains a listed entry in any letter case. Entries match as plain
  // substrings: "cat" is found in "Scatter", but "Badword" passes because the listed entry has a
  // space in it.
  const Case cases[] = {
      {"", true},
      {" ", true},
      {"Fox  Tale", true},
      {"Fox and Ball", false},
      {seventy, false},
      {seventy + "a", true},
      {std::string(68, 'a') + "\xF0\x9F\xA6\x8A", false},  // a fox emoji is two UTF-16 units: 70
      {std::string(69, 'a') + "\xF0\x9F\xA6\x8A", true},   // 71
      {"Scatter", true},                                   // a listed word inside a longer one
      {"CAT", true},
      {"my bad word", true},
      {"Badword", false},
      {"\xD8\xA7\xD9\x84\xD9\x82\xD8\xB7", false},  // Arabic "the cat" is not the English word
  };
  // The device language is left as it is: the only list is the English one, which also serves
  // languages that have no list of their own.
  for (const Case& c : cases) EXPECT_EQ(name->Refuses(c.input), c.refused) << "'" << c.input << "'";
}

TEST_F(NameRules, DeviceLanguageListWinsThenEnglishThenNone) {
  auto arabic = std::make_shared<BlacklistObject>();
  arabic->m_lang = "Arabic";
  arabic->m_list = {"dog"};
  name->m_lists.push_back(arabic);
  const char* old = std::getenv("LANG");
  // Copied at once, because the setenv calls below may invalidate the text getenv returned.
  // Afterwards `old` is only tested for null.
  std::string saved = old ? old : "";
  // LC_ALL and LC_MESSAGES both outrank LANG in the POSIX locale rules, so either of them could
  // hide the values set below.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "ar_EG.UTF-8", 1);
  // "hotdog" contains the Arabic list's "dog" and "Scatter" the English list's "cat". Only the
  // first is refused, so the device language's list replaces the English one and is not added to
  // it.
  EXPECT_TRUE(name->Refuses("hotdog"));
  EXPECT_FALSE(name->Refuses("Scatter"));
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_FALSE(name->Refuses("hotdog"));
  EXPECT_TRUE(name->Refuses("Scatter"));
  // LANG is still French here, so the one remaining list fits neither the device language nor the
  // English fallback.
  name->m_lists = {arabic};
  EXPECT_FALSE(name->Refuses("Scatter")) << "no list for the language or English: nothing is refused by words";
  // A variable that was not set is removed again, since setting it to an empty text would not be
  // the same state.
  if (old)
    setenv("LANG", saved.c_str(), 1);
  else
    unsetenv("LANG");
}

TEST(MenuNaming, TickCrossAndRefusalTextAndConfirmWiredOnce) {
  TempDir data, movies;
  MenuStage m(data.path, movies.path);
  auto* rs = RecordSequence::instance();
  rs->CreateNewStory();
  ASSERT_TRUE(m.session->RecordDemoScene(0, 0.5, {}));
  auto* n = m.screens.name;
  menu_ui::menu::GoToScreen(m.screens.naming);
  m.Step(m.settleFrames);
  // Called twice on purpose: a repeated call must not add its listeners again, or the count below
  // would pass two and one press would save the story more than once.
  n->Initialise();
  n->Initialise();
  EXPECT_EQ(n->m_confirmButton->onClick.size(), 2u) << "confirm saves and switches once";
  EXPECT_FALSE(n->m_confirmButton->interactable()) << "a new story has no name yet";
  EXPECT_FALSE(n->m_badLanguageText->activeSelf()) << "no refusal text for an empty name";

  // The tap gives the field the focus; typed text is delivered through the input queue, not to a
  // field by name.
  m.Tap(m.screens.nameField);
  m.Type("Stupid story");
  // The text has 12 characters, far below the limit, and no double space, so the refusal comes
  // from the word list.
  EXPECT_FALSE(n->m_confirmButton->interactable());
  EXPECT_TRUE(n->m_badLanguageText->activeSelf());
  EXPECT_EQ(n->m_buttonImage->sprite, n->m_cross);
  m.Shot("name-refused");
  // No frame is stepped between setting the text and the checks, so the name must be judged as
  // part of the change itself. 70 is the last length accepted and 71 the first refused.
  m.screens.nameField->setText(std::string(70, 'x'));
  EXPECT_TRUE(n->m_confirmButton->interactable());
  EXPECT_EQ(n->m_buttonImage->sprite, n->m_tick);
  m.screens.nameField->setText(std::string(71, 'x'));
  EXPECT_FALSE(n->m_confirmButton->interactable());

  // An Arabic name is kept as typed and shown shaped on its story button.
  const std::string arabic = "\xD9\x82\xD8\xB5\xD8\xA9";  // "story"
  m.screens.nameField->setText(arabic);
  ASSERT_TRUE(n->m_confirmButton->interactable());
  m.Tap(n->m_confirmButton.get());
  EXPECT_TRUE(m.screens.myStories->activeInHierarchy());
  EXPECT_FALSE(rs->currentStory) << "the named story is put down";
  // The data folder began empty, so the story just named is in row 0 and the other seven rows
  // offer a new story.
  ASSERT_EQ(m.screens.stories->m_buttons.size(), 8u);
  auto* b = m.screens.stories->m_buttons[0]->GetComponent<UI_StorySelectButton>();
  ASSERT_TRUE(b && b->m_storyMetadata && b->m_storyMetadata->name);
  EXPECT_EQ(*b->m_storyMetadata->name, arabic);
  // Without this check the comparison below would also pass if Convert gave back its input
  // unchanged.
  EXPECT_NE(b->m_title->text, arabic) << "shaped into presentation forms";
  EXPECT_EQ(b->m_title->text, RTLService::RTL::Convert(arabic));
}

TEST(MenuStories, IncompleteStoriesGoWhenTheListOpensAndDeleteAsksFirst) {
  TempDir data, movies;
  StoreStories(data.path, 2);
  {
    StoryDataManager dm;
    auto meta = std::make_shared<StoryMetadata>();
    meta->name = MakeText("unfinished");
    // The only difference from the two stories stored above, so it alone decides that this one is
    // missing from the list.
    meta->completed = false;
    ASSERT_TRUE(dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt));
  }
  MenuStage m(data.path, movies.path);
  m.Tap(m.screens.myStoriesButton);
  EXPECT_EQ(Count(m, true), 2);
  auto* second = m.screens.stories->m_buttons[1]->GetComponent<UI_StorySelectButton>();
  // A copy, because the path is needed after the deletion, when the row it came from may be gone.
  const std::string path = second->m_path;
  m.Tap(second->m_delete.get());
  ASSERT_TRUE(m.screens.deletePopup->activeInHierarchy());
  m.Tap(m.screens.deleteCancel);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(Count(m, true), 2);
  // Looked up again, since the earlier pointer would dangle if the list had rebuilt its rows after
  // the cancel.
  second = m.screens.stories->m_buttons[1]->GetComponent<UI_StorySelectButton>();
  m.Tap(second->m_delete.get());
  m.Tap(m.screens.deleteConfirm);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Count(m, true), 1);
  // The freed slot turns into a new-story row, so the total stays at eight: 1 + 7.
  EXPECT_EQ(Count(m, false), 7);
}

TEST(MenuCarousel, PagesRestAndSnapAndArrowsFollow) {
  sstest::ResetEngine();
  auto* canvas = engine::ui::Build::Canvas("C");
  auto* panel = engine::ui::Build::Node(canvas, "Panel", {0, 0}, {1200, 300});
  auto* car = canvas->AddComponent<UI_Carousel>();
  car->m_PanelScroll = panel;
  car->snapTime = 4;
  std::vector<UI_CarouselButton*> dots;
  for (int i = 0; i < 3; ++i) {
    engine::ui::Build::Node(panel, "P" + std::to_string(i), {0, 0}, {400, 300});
    auto* d = engine::ui::Build::Node(canvas, "D" + std::to_string(i))->AddComponent<UI_CarouselButton>();
    d->myCarousel = car;
    d->index = i;
    car->m_carouselButtons.emplace_back(d);
    dots.push_back(d);
  }
  auto* left = engine::ui::Build::Node(canvas, "L");
  auto* right = engine::ui::Build::Node(canvas, "R");
  car->m_leftButton = left;
  car->m_rightButton = right;
  // The panel, dots and arrows were wired only after the component was added. Switching the canvas
  // off and on makes the carousel set itself up with all of them in place.
  canvas->SetActive(false);
  canvas->SetActive(true);
  // The resting positions are the middles of three pages, each 400 wide: 400 * i + 200 gives 200,
  // 600 and 1000.
  ASSERT_EQ(car->positionArray, (std::vector<float>{200, 600, 1000}));
  EXPECT_FALSE(left->activeSelf());
  EXPECT_TRUE(right->activeSelf());
  EXPECT_TRUE(dots[0]->isActive);
  // The current page's dot is 80 wide and the others 60.
  EXPECT_EQ(engine::ui::RectOf(dots[0]->object()).sizeDelta.x, 80);
  EXPECT_EQ(engine::ui::RectOf(dots[1]->object()).sizeDelta.x, 60);

  // Moves the panel as a drag would, without telling the carousel, which only picks a page when
  // checkPosition is called.
  auto setX = [&](float x) {
    auto p = panel->transform().localPosition();
    p.x = x;
    panel->transform().setLocalPosition(p);
  };
  // 650 is 50 away from page 1 at 600 but 450 and 350 away from its neighbours, so page 1 is
  // chosen.
  setX(650);
  car->checkPosition();
  EXPECT_EQ(car->currentIndexValue, 1);
  // Six frames are 0.2 seconds, enough for the snap to end. The panel has to land on the position,
  // not just come near it.
  for (int i = 0; i < 6; ++i) engine::Engine::Get().Step(1.0 / 30);
  EXPECT_FLOAT_EQ(panel->transform().localPosition().x, 600);
  EXPECT_TRUE(left->activeSelf());
  EXPECT_TRUE(right->activeSelf());
  EXPECT_TRUE(dots[1]->isActive && !dots[0]->isActive);

  // The page number and the arrows change at once; the panel itself moves only in later frames.
  dots[2]->changeCarouselPage();
  EXPECT_EQ(car->currentIndexValue, 2);
  EXPECT_FALSE(right->activeSelf()) << "no right arrow on the last page";
  car->shiftRight();
  EXPECT_EQ(car->currentIndexValue, 2);
  // Three steps left from page 2 give 1, 0 and 0: the last one must stop at the first page and not
  // go below it.
  car->shiftLeft();
  car->shiftLeft();
  car->shiftLeft();
  EXPECT_EQ(car->currentIndexValue, 0);
  // No frame has run since the panel rested at 600, so it now goes straight to 200, however many
  // pages were chosen in between.
  for (int i = 0; i < 6; ++i) engine::Engine::Get().Step(1.0 / 30);
  EXPECT_FLOAT_EQ(panel->transform().localPosition().x, 200);
  EXPECT_FALSE(left->activeSelf());
  setX(-500);
  car->checkPosition();
  EXPECT_EQ(car->currentIndexValue, 0) << "far left belongs to the first page";
  setX(5000);
  car->checkPosition();
  EXPECT_EQ(car->currentIndexValue, 2) << "far right belongs to the last page";
  sstest::ResetEngine();
}

TEST(MenuVideo, OnlineAddressGetsTheSecureSchemeAndNeedsANetwork) {
  EXPECT_EQ(FullScreenVideoPlayer::OnlineAddress("example.org/ZendryFablewick.mp4"),
            "https://example.org/ZendryFablewick.mp4");
  EXPECT_EQ(FullScreenVideoPlayer::OnlineAddress("HTTP://example.org/a.mp4"), "HTTP://example.org/a.mp4");
  EXPECT_EQ(FullScreenVideoPlayer::OnlineAddress("https://example.org/a.mp4"), "https://example.org/a.mp4");
  EXPECT_EQ(FullScreenVideoPlayer::OnlineAddress("ftp://example.org/a.mp4"), "https://ftp://example.org/a.mp4");
  // Acts as a device without a network, so the result does not depend on the machine running the
  // test.
  FullScreenVideoPlayer::SetReachabilityProbe([] { return false; });
  FullScreenVideoPlayer::PlayOnlineVideo("example.org/a.mp4");
  EXPECT_EQ(FullScreenVideoPlayer::LastPlayed(), "");
  // The probe is shared by the whole process; an empty function takes this one out again for the
  // tests that follow.
  FullScreenVideoPlayer::SetReachabilityProbe({});
}

TEST(MenuVideo, IntroPlaysItsPicturesFullScreenEndsByItselfAndIsSkippedInLowQuality) {
  sstest::ResetEngine();
  // A static flag that other tests share, so its value is kept and put back at the end. It must be
  // false here because low quality skips the intro.
  const bool low = StartupQuality::m_lowQuality;
  StartupQuality::m_lowQuality = false;
  FullScreenVideoPlayer::PlayIntroVideo();
  auto* player = engine::Engine::Get().FindObjectOfType<engine::video::VideoPlayer>();
  ASSERT_TRUE(player) << FullScreenVideoPlayer::LastPlayed();
  EXPECT_TRUE(player->isPlaying());
  // The texture must exist as soon as the intro is started, before a single frame has been
  // stepped.
  ASSERT_TRUE(player->texture());
  EXPECT_EQ(player->texture()->width(), 480);
  EXPECT_EQ(player->texture()->height(), 270);
  int ended = 0;
  player->loopPointReached.Add([&] { ++ended; });
  // Stops when no player is running, or after 120 frames (4 seconds), so a video that never ends
  // fails the checks below and does not hang the run.
  for (int i = 0; i < 120 && engine::video::VideoPlayer::RunningCount() > 0; ++i) engine::Engine::Get().Step(1.0 / 30);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(engine::video::VideoPlayer::RunningCount(), 0);
  EXPECT_FALSE(engine::Engine::Get().FindObjectOfType<engine::video::VideoPlayer>());

  // A tap skips it.
  FullScreenVideoPlayer::PlayIntroVideo();
  engine::Engine::Get().Step(1.0 / 30);
  // Found afresh: the first player was destroyed when its video ended, so the old pointer is no
  // longer valid.
  player = engine::Engine::Get().FindObjectOfType<engine::video::VideoPlayer>();
  ASSERT_TRUE(player);
  // Only the press is queued, never a release, so the skip has to act on touch down.
  sstest::Queue(engine::InputFrame::Kind::FingerDown, 0, {10, 10});
  engine::Engine::Get().Step(1.0 / 30);
  engine::Engine::Get().Step(1.0 / 30);
  EXPECT_EQ(engine::video::VideoPlayer::RunningCount(), 0);

  StartupQuality::m_lowQuality = true;
  FullScreenVideoPlayer::PlayIntroVideo();
  EXPECT_FALSE(engine::Engine::Get().FindObjectOfType<engine::video::VideoPlayer>());
  StartupQuality::m_lowQuality = low;
  sstest::ResetEngine();
}

TEST(MenuVideo, DamagedOrMissingFilesEndWithALogLine) {
  TempDir dir;
  const fs::path bad = dir.path / "bad.mp4";
  {
    std::string junk(4096, '\0');
    // A fixed pattern, so each run tests the same bytes: 7919 leaves 239 modulo 256, which gives
    // 0, 239, 222, 205 and so on.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919) & 0xFF);
    ASSERT_TRUE(engine::Paths::WriteFileAtomic(bad, junk.data(), junk.size()));
  }
  engine::video::VideoDecoder d;
  // The same decoder is used for every attempt, so a failed Open must leave it fit for the next
  // one.
  EXPECT_FALSE(d.Open((dir.path / "missing.mp4").string()));
  EXPECT_FALSE(d.Open(bad.string()));
  // Only files and http(s) get through: another protocol named in the path is refused.
  EXPECT_FALSE(d.Open("concat:" + bad.string() + "|" + bad.string()));
  // A cut-off file plays the pictures it has and stops.
  const fs::path intro = engine::Paths::AssetsDir() / "video" / "Intro_video_1.mp4";
  std::string bytes;
  ASSERT_TRUE(engine::Paths::ReadFile(intro, bytes));
  const fs::path cut = dir.path / "cut.mp4";
  // Keeps the first two thirds of the real intro, rounded down to a whole byte.
  ASSERT_TRUE(engine::Paths::WriteFileAtomic(cut, bytes.data(), bytes.size() * 2 / 3));
  // Both outcomes are accepted: an MP4 whose index lies at the end of the file cannot be opened
  // once cut, while one with the index in front can.
  if (d.Open(cut.string())) {
    engine::Image img;
    double t = 0;
    // The bound of 1000 ends the loop even if Next never reports the end; the check after it then
    // fails, since 1000 is not below 60.
    long long n = 0;
    while (d.Next(img, t) && n < 1000) ++n;
    EXPECT_LT(n, 60);
  }
}

TEST(LegalScene, ShowsTheAgreementsUntilContinueOrSkipsWhenSeen) {
  TempDir data;
  engine::Prefs::SetFile(data.path / "prefs.json");
  auto& e = engine::Engine::Get();
  // The order matters: the pass with 0 comes last and leaves the agreements on show for the checks
  // after the loop.
  for (int seen : {1, 0}) {
    sstest::ResetEngine();
    // Written before the scene is loaded, because the scene decides from it whether to skip ahead.
    engine::Prefs::SetInt(SkipScene::kSeenKey, seen);
    engine::Prefs::SetString(kLanguagePrefKey, "English");  // not the first start: no language grid
    app::RegisterLegalScene();
    // A small replacement for the main scene, so the legal scene has somewhere to go without the
    // real one being built.
    e.RegisterScene("MainScene", [](engine::Scene&) { engine::Engine::Get().CreateObject("MainMarker"); });
    // The legal scene was registered first, so it stands at the front of the list.
    EXPECT_EQ(e.sceneNames().front(), "GDPR");
    e.LoadSceneNow("GDPR");
    // One second of frames. With the agreements seen, that is time enough to move on; with them
    // unseen, it shows that the scene does not leave by itself.
    for (int i = 0; i < 30; ++i) e.Step(1.0 / 30);
    EXPECT_EQ(e.activeScene().name(), seen ? "MainScene" : "GDPR") << seen;
  }
  // The agreements wait for continue, which marks them seen and goes on.
  auto* step = e.FindObject("Agreements");
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(step->activeInHierarchy());
  engine::ui::Button* cont = nullptr;
  for (auto* b : step->GetComponentsInChildren<engine::ui::Button>())
    if (b->object().name() == "Continue") cont = b;
  ASSERT_NE(cont, nullptr);
  // Pressed directly and not through the input queue; the two frames after it give the scene
  // change time to happen.
  cont->Press();
  e.Step(1.0 / 30);
  e.Step(1.0 / 30);
  EXPECT_EQ(e.activeScene().name(), "MainScene");
  // The last pass of the loop stored 0, so a 1 here can only come from continue.
  EXPECT_EQ(engine::Prefs::GetInt(SkipScene::kSeenKey), 1);
  sstest::ResetEngine();
}

TEST(MenuArabic, LabelsFollowTheLanguageAndArabicNamesShowShaped) {
  TempDir data, movies;
  StoreStories(data.path, 1);
  {
    StoryDataManager dm;
    auto meta = std::make_shared<StoryMetadata>();
    meta->name = MakeText("\xD8\xA7\xD9\x84\xD8\xA8\xD9\x88\xD9\x85\xD8\xA9");  // "the owl"
    meta->completed = true;
    ASSERT_TRUE(dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt));
  }
  MenuStage m(data.path, movies.path);
  // This one pointer is read again after each change of language, so the label must be updated in
  // place and not rebuilt.
  auto* label = m.screens.newStoryButton->transform().Find("Label")->object().GetComponent<engine::ui::Text>();
  EXPECT_EQ(label->text, "New story");
  auto* store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
  store->SetLanguage(LanguageId::Arabic);
  // Panels take the language as they are shown.
  menu_ui::menu::GoToScreen(m.screens.myStories);
  m.Step(m.settleFrames);
  auto* first = m.screens.stories->m_buttons[0]->GetComponent<UI_StorySelectButton>();
  auto* second = m.screens.stories->m_buttons[1]->GetComponent<UI_StorySelectButton>();
  // The stored name is "Story 0"; the row shows Latin letters in capitals, even with Arabic as the
  // language.
  EXPECT_EQ(first->m_title->text, "STORY 0");
  EXPECT_EQ(second->m_title->text, RTLService::RTL::Convert("\xD8\xA7\xD9\x84\xD8\xA8\xD9\x88\xD9\x85\xD8\xA9"));
  m.Shot("my-stories-arabic");
  menu_ui::menu::GoToScreen(m.screens.home);
  m.Step(m.settleFrames);
  EXPECT_EQ(label->text, RTLService::RTL::Convert("\xD9\x82\xD8\xB5\xD8\xA9 \xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF\xD8\xA9"));
  // The main buttons trade sides once the row has settled, though the language changed
  // while home was being left.
  m.Step(12);
  // In Arabic the row reads from the right, so the first button, New story, has the larger x.
  EXPECT_GT(MenuStage::Centre(&m.screens.newStoryButton->object()).x,
            MenuStage::Centre(&m.screens.myStoriesButton->object()).x);
  m.Shot("home-arabic");
  store->SetLanguage(LanguageId::English);
  // Home is on show, and no frame is stepped after the language changes, so visible labels must
  // follow at once.
  EXPECT_EQ(label->text, "New story");
}

TEST(MenuScene, ScreensJoinTheScenesScreenHandlerAndSwitchThroughIt) {
  TempDir data;
  engine::Paths::SetDataDir(data.path);
  engine::Prefs::SetFile(data.path / "prefs.json");
  ResetMenuLinks();
  auto& e = engine::Engine::Get();
  sstest::ResetEngine();
  UI_ScreenHandler* handler = nullptr;
  MenuScreenSet s;
  // As the main scene does it: the handler and the screens made in one build.
  e.Build([&] {
    // Unlike MenuStage, this test neither fills m_Screens nor calls ConnectMenuScreens: the
    // handler has to end up with the screens by itself within the first frame.
    handler = e.CreateObject("Systems")->AddComponent<UI_ScreenHandler>();
    auto* canvas = engine::ui::Build::Canvas("Menus");
    MenuBuildOptions o;
    // Without animations a switch is complete after the single frame stepped below.
    o.animated = false;
    s = BuildMenuScreens(*canvas, o);
  });
  e.Step(1.0 / 30);
  ASSERT_EQ(handler->m_Screens.size(), 5u);
  EXPECT_EQ(handler->m_share.get(), s.share);
  EXPECT_TRUE(s.home->activeInHierarchy());
  EXPECT_FALSE(s.myStories->activeInHierarchy());
  menu_ui::menu::GoToScreen(s.myStories);
  e.Step(1.0 / 30);
  EXPECT_TRUE(s.myStories->activeInHierarchy());
  EXPECT_FALSE(s.home->activeInHierarchy()) << "home goes when My Stories comes";
  // m_current holds the screen's component, `stories`, and not the `myStories` object that is
  // switched on and off.
  EXPECT_EQ(handler->m_current.get(), s.stories);
  menu_ui::menu::GoToScreen(s.home);
  e.Step(1.0 / 30);
  EXPECT_TRUE(s.home->activeInHierarchy());
  EXPECT_FALSE(s.myStories->activeInHierarchy());
  // There is no MenuStage here whose destructor would reset the links, so the test does it before
  // the next one starts.
  ResetMenuLinks();
  sstest::ResetEngine();
}
