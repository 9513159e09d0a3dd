// The main scene driven as a person would, through the input queue only: mouse clicks and
// keys. Ways in and out of the editor, the editor's own back and home, Stop, the tips
// carousel and the keyboard's focus ring.
#include "app/MainScene.h"
#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoPlayer.h"
#include "input/Pointer.h"
#include "menu_ui/KeyboardNavigation.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_Carousel.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "recording/SceneObjectHandler.h"
#include "scene/ImageSequencePlayer.h"
#include "story/StoryDataManager.h"
#include "tests/editor/MainSceneJourney.h"

namespace editortest {
namespace {

class Navigation : public MainSceneJourney {
 protected:
  void Load(int w = 1280, int h = 720) {
    LoadMainScene(w, h);
    keys = Engine::Get().FindObjectOfType<KeyboardNavigation>();
    ASSERT_NE(keys, nullptr);
  }
  // A finished story with no scenes in the first slot: watching it is its intro and outro.
  void StoreStory() {
    StoryDataManager dm;
    auto meta = std::make_shared<StoryMetadata>();
    meta->name = MakeText("Fox");
    meta->completed = true;
    ASSERT_TRUE(dm.SaveStoryForFilepath(std::make_shared<Story>(), meta, std::nullopt));
  }

  // The first background, then OK: on to the object step.
  void PickBackground() {
    SceneObject* holder = gs->m_bgHandler->m_holder.get();
    ASSERT_TRUE(holder && holder->transform().childCount() > 0);
    Click(&holder->transform().GetChild(0)->object(), 10);
    Click(ButtonIn(&gs->m_bgHandler->object(), "Accept"), 45);
  }
  // Tabs until the ring is on the button named `name` (at most a full round).
  bool TabTo(const std::string& name) {
    for (int i = 0; i < 30; ++i) {
      Key("Tab", 2);
      if (keys->focused() && keys->focused()->object().name() == name) return true;
    }
    return false;
  }

  KeyboardNavigation* keys = nullptr;
};

// Watching a story from My Stories ends back in My Stories, whose cards and Home answer.
TEST_F(Navigation, MyStoriesAnswerAfterAStoryWasWatched) {
  StoreStory();
  Load();
  SceneObject* home = Screen("HomeScreen");
  SceneObject* stories = Screen("MyStoriesScreen");
  ASSERT_TRUE(home && stories);
  Click(ButtonIn(home, "MyStories"));
  ASSERT_EQ(Shown(), stories);
  auto* card = Engine::Get().FindObjectOfType<UI_StorySelectButton>();
  ASSERT_NE(card, nullptr);
  auto* popup = Engine::Get().FindObjectOfType<UI_LoadStoryPopup>(true);
  ASSERT_NE(popup, nullptr);
  Click(card);
  ASSERT_TRUE(Showing(popup));
  Click(popup->m_play.get());
  auto* full = RecordFullStory::instance();
  ASSERT_TRUE(full->busy());
  ASSERT_TRUE(Until([&] { return !full->busy(); }, 900));
  Frames(30);
  ASSERT_EQ(Shown(), stories);
  EXPECT_EQ(menu_ui::menu::CurrentScreen(), stories);

  card = Engine::Get().FindObjectOfType<UI_StorySelectButton>();
  ASSERT_NE(card, nullptr);
  Click(card);
  EXPECT_TRUE(Showing(popup)) << "the card answers a click";
  Key("Escape");
  EXPECT_FALSE(Showing(popup)) << "Escape closes the open popup first";
  EXPECT_EQ(Shown(), stories);
  Click(ButtonIn(stories, "Home"));
  EXPECT_EQ(Shown(), home);
  Click(ButtonIn(home, "NewStory"));
  EXPECT_EQ(Shown(), &gs->object()) << "and home answers too";
}

// A new story shows back and home in the background and object steps; both lead back, and
// the editor's Home asks with both answers on top.
TEST_F(Navigation, NewStoryLeadsBackHomeFromTheBackgroundAndObjectSteps) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TearDown();
    SetUp();
    Load(w, h);
    SceneObject* home = Screen("HomeScreen");
    UI_GSTopBar* top = gs->m_topBarHandler.get();
    Click(ButtonIn(home, "NewStory"), 60);
    ASSERT_EQ(gs->m_phase, currentPhase::backgrounds);
    EXPECT_TRUE(Showing(top->m_backButton.get()));
    EXPECT_TRUE(Showing(top->m_homeButton.get()));
    EXPECT_TRUE(Showing(top->m_helpButton.get())) << "help leads to the editor's settings";

    // Home asks; No keeps the story, and the question's buttons are what the click hits.
    Click(top->m_homeButton.get());
    UI_SwitchableScreen* ask = gs->m_returnPopup.get();
    ASSERT_TRUE(Showing(ask));
    Click(ButtonIn(&ask->object(), "Cancel"), 45);
    EXPECT_FALSE(Showing(ask));

    // On to the object step: back and home stay; Escape and Back step back.
    PickBackground();
    ASSERT_EQ(gs->m_phase, currentPhase::objects);
    // The first story since start has nothing on the stage yet: nothing to record.
    Frames(2);
    EXPECT_FALSE(gs->m_bottomBarHandler->m_completeButton->interactable());
    EXPECT_TRUE(Showing(top->m_backButton.get()));
    EXPECT_TRUE(Showing(top->m_homeButton.get()));
    Key("Escape", 45);
    EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
    PickBackground();
    ASSERT_EQ(gs->m_phase, currentPhase::objects);
    Click(top->m_backButton.get(), 45);
    EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);

    // Back on the first step asks to leave; Yes leads home, where New story works again.
    Click(top->m_backButton.get());
    ASSERT_TRUE(Showing(ask));
    Click(ButtonIn(&ask->object(), "Confirm"), 45);
    EXPECT_EQ(Shown(), home);
    EXPECT_EQ(menu_ui::menu::CurrentScreen(), home);
    Click(ButtonIn(home, "NewStory"), 60);
    EXPECT_EQ(Shown(), &gs->object());
    EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
  }
}

// Escape closes an open face chooser before it steps back, and a chooser never outlives its
// step (it used to float over the background pictures).
TEST_F(Navigation, EscapeClosesTheFaceChooserFirst) {
  Load();
  Click(ButtonIn(Screen("HomeScreen"), "NewStory"), 60);
  PickBackground();
  Frames(30);                              // the bar slides in
  UI_AssetAddButton* character = nullptr;  // the second one: the first may still slide under the filter
  int seen = 0;
  for (UI_AssetAddButton* b : gs->m_bottomBarHandler->Buttons())
    if (b->m_object && b->m_object->m_type == assetType::character && b->m_object->m_emotes.size() >= 2 &&
        ++seen == 2) {
      character = b;
      break;
    }
  ASSERT_NE(character, nullptr);
  Click(character, 40);
  const auto placed = SceneObjectHandler::instance()->SpawnedAssets();
  ASSERT_EQ(placed.size(), 1u);
  Pointer* pointer = Pointer::instance();
  const auto openChooser = [&] {
    touch.Click(Camera::main()->WorldToScreenPoint(placed[0]->transform().position()).xy());
    Frames(10);
    return pointer->m_hasEmoteUI();
  };
  ASSERT_TRUE(openChooser());
  Key("Escape", 20);
  EXPECT_FALSE(pointer->m_hasEmoteUI());
  EXPECT_EQ(gs->m_phase, currentPhase::objects) << "the first Escape only closes the chooser";
  ASSERT_TRUE(openChooser());
  Click(gs->m_topBarHandler->m_backButton.get(), 45);
  EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
  EXPECT_FALSE(pointer->m_hasEmoteUI());
  EXPECT_EQ(placed[0]->object().GetComponent<UI_Emotion>()->spawnedUI(), nullptr);
}

// A keyboard user sees where the ring is: moving to a picture outside the strip scrolls it in;
// Tab takes the strip as one stop, so the buttons after it are a Tab away.
TEST_F(Navigation, TabScrollsAHiddenBackgroundIntoView) {
  Load();
  Click(ButtonIn(Screen("HomeScreen"), "NewStory"), 60);
  ASSERT_EQ(gs->m_phase, currentPhase::backgrounds);
  SceneObject* holder = gs->m_bgHandler->m_holder.get();
  ASSERT_TRUE(holder && holder->transform().childCount() > 5);
  SceneObject* last = &holder->transform().GetChild(holder->transform().childCount() - 1)->object();
  auto* strip = last->GetComponentInParent<ui::ScrollRect>();
  ASSERT_NE(strip, nullptr);
  auto* view = strip->viewport ? strip->viewport.get() : strip->GetComponent<ui::RectTransform>();
  const auto inside = [&] {
    ui::Canvas::UpdateAll();
    Vec3 v[4], c[4];
    view->GetWorldCorners(v);
    last->GetComponent<ui::RectTransform>()->GetWorldCorners(c);
    return c[0].x >= v[0].x - 0.5f && c[2].x <= v[2].x + 0.5f;
  };
  ASSERT_FALSE(inside()) << "the strip starts with the first pictures";
  auto* button = last->GetComponentInChildren<ui::Button>();
  ASSERT_NE(button, nullptr);
  // Tab reaches the strip as one stop (its first picture); the arrows walk along it.
  for (int i = 0; i < 10 && !(keys->focused() && keys->focused()->GetComponentInParent<ui::ScrollRect>()); ++i)
    Key("Tab", 2);
  ASSERT_TRUE(keys->focused());
  EXPECT_EQ(keys->focused()->GetComponentInParent<ui::ScrollRect>(), strip);
  for (int i = 0; i < 30 && keys->focused() != button; ++i) Key("Right", 2);
  ASSERT_EQ(keys->focused(), button);
  // The next Tab leaves the strip for the button after it.
  Key("Tab", 2);
  ASSERT_TRUE(keys->focused());
  EXPECT_NE(keys->focused()->GetComponentInParent<ui::ScrollRect>(), strip);
  Frames(5);
  EXPECT_TRUE(inside());
}

// Stop two seconds into a recording ends it there.
TEST_F(Navigation, StopTwoSecondsIntoARecordingIsHonoured) {
  SkipTutorials();  // a returning child: Next is not held by the first story's steps
  Load();
  Click(ButtonIn(Screen("HomeScreen"), "NewStory"), 60);
  PickBackground();
  Frames(30);  // the bar slides in
  auto placeable = gs->m_bottomBarHandler->Buttons();
  ASSERT_GE(placeable.size(), 2u);
  Click(placeable[1], 40);
  Click(gs->m_bottomBarHandler->m_completeButton.get(), 45);
  ASSERT_EQ(gs->m_phase, currentPhase::recordPanel);
  Key("Space", 1);  // the record step's start
  auto* rs = RecordSequence::instance();
  ASSERT_TRUE(Until([&] { return rs->recording; }, 300));
  Frames(60);
  UI_GSTopBar* top = gs->m_topBarHandler.get();
  ASSERT_TRUE(Showing(top->m_recordButton.get()));
  Click(top->m_recordButton.get(), 1);
  EXPECT_FALSE(rs->recording);
  EXPECT_LT(gs->timelineElapsed(), 2.5f);
  EXPECT_LT(gs->timelineElapsed(), UI_GameScreenHandler::RecordTimeLimit());
}

// Three quick Plays run one playback; Stop ends it and nothing plays on.
TEST_F(Navigation, TriplePlayThenStopLeavesNothingPlaying) {
  StoreStory();
  Load();
  Click(ButtonIn(Screen("HomeScreen"), "MyStories"));
  auto* popup = Engine::Get().FindObjectOfType<UI_LoadStoryPopup>(true);
  Click(Engine::Get().FindObjectOfType<UI_StorySelectButton>());
  ASSERT_TRUE(Showing(popup));
  // The taps after the first land before the popup has gone.
  touch.Click(Centre(&popup->m_play->object()));
  auto* full = RecordFullStory::instance();
  full->PlayBackEntireStory(false, false, RecordFullStory::PostRecordDestination::stories);
  full->PlayBackEntireStory(false, false, RecordFullStory::PostRecordDestination::stories);
  Frames(10);
  ImageSequencePlayer* player = gs->m_videoPlayer.get();
  ASSERT_TRUE(Showing(player));
  ui::Button* stop = player->m_stopButton ? player->m_stopButton->GetComponent<ui::Button>() : nullptr;
  ASSERT_TRUE(Showing(stop));
  Click(stop, 1);
  EXPECT_FALSE(full->busy());
  Frames(240);
  EXPECT_FALSE(full->busy());
  EXPECT_FALSE(Showing(player));
  EXPECT_FALSE(RecordSequence::instance()->playing);
  EXPECT_EQ(Shown(), Screen("MyStoriesScreen"));
}

// Each tip page is in the window when it is chosen, by arrow or by dot, forwards and back.
TEST_F(Navigation, CarouselPagesShowTheirContent) {
  Load();
  auto* car = Engine::Get().FindObjectOfType<UI_Carousel>();
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->m_values.size(), 3u);
  const Vec2 window = Centre(&car->object());
  auto pageAt = [&](int i) { return Centre(car->m_values[static_cast<size_t>(i)].get()); };
  auto expectPage = [&](int i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(car->currentIndexValue, i);
    EXPECT_NEAR(pageAt(i).x, window.x, 2.0f);
  };
  expectPage(0);
  Click(car->m_rightButton.get());
  expectPage(1);
  Click(car->m_rightButton.get());
  expectPage(2);
  Click(car->m_leftButton.get());
  expectPage(1);
  Click(car->m_leftButton.get());
  expectPage(0);
  Click(car->m_carouselButtons[2].get());
  expectPage(2);
}

// Home to the editor's background step and back with the keyboard alone; the ring follows
// Tab and a click puts it away.
TEST_F(Navigation, KeyboardOnlyIntoTheEditorAndBack) {
  Load();
  SceneObject* home = Screen("HomeScreen");
  Key("Escape");
  EXPECT_EQ(Shown(), home) << "Escape on home does nothing";
  ASSERT_TRUE(TabTo("NewStory"));
  ASSERT_NE(keys->ring(), nullptr);
  EXPECT_TRUE(keys->ring()->activeInHierarchy());
  EXPECT_EQ(keys->ring()->transform().parent(), &keys->focused()->transform());
  ui::Button* before = keys->focused();
  Key("Tab", 2);
  EXPECT_NE(keys->focused(), before) << "Tab moves the ring";
  ASSERT_TRUE(TabTo("NewStory"));
  Key("Return", 60);
  ASSERT_EQ(Shown(), &gs->object());
  EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
  EXPECT_EQ(keys->focused(), nullptr) << "the ring leaves with its screen";

  // Tab walks the editor's buttons only, not the home screen's behind it.
  Key("Tab", 2);
  ASSERT_NE(keys->focused(), nullptr);
  EXPECT_NE(keys->focused()->object().GetComponentInParent<UI_GameScreenHandler>(), nullptr);
  // A click puts the ring away.
  touch.Click({5, 5});
  Frames(1);
  EXPECT_EQ(keys->focused(), nullptr);
  EXPECT_FALSE(keys->ring()->activeInHierarchy());

  // Escape asks to leave; Escape again answers No; then Yes by Tab and Enter leads home.
  Key("Escape", 30);
  ASSERT_TRUE(Showing(gs->m_returnPopup.get()));
  Key("Escape", 45);
  EXPECT_FALSE(Showing(gs->m_returnPopup.get()));
  EXPECT_EQ(Shown(), &gs->object());
  Key("Escape", 30);
  ASSERT_TRUE(Showing(gs->m_returnPopup.get()));
  ASSERT_TRUE(TabTo("Confirm"));
  Key("Return", 45);
  EXPECT_EQ(Shown(), home);
}

}  // namespace
}  // namespace editortest
