// The first story teaches itself: the main scene from a fresh data directory, driven only
// through the input queue (mouse clicks and finger drags), step by step through the
// tutorial; its steps stored and resumed, reset, and the tooltip that follows a character.
#include "app/MainScene.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoPlayer.h"
#include "input/Pointer.h"
#include "input/WorldSpaceToolTip.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "recording/SpawnableAsset.h"
#include "startup/Startup.h"
#include "tests/editor/MainSceneJourney.h"
#include "tests/support/LogCapture.h"
#include "tutorials/TutorialUIHandler.h"

namespace editortest {
namespace {

constexpr const char* kStepKeys[] = {"intTutAddChar", "intTutSelectEmote", "intTutDragChar", "intTutMoreItems",
                                     "intTutRecord"};

class Tutorial : public MainSceneJourney {
 protected:
  void Load(int w = 1280, int h = 720) {
    LoadMainScene(w, h);
    ASSERT_TRUE(Until([] { return Prefs::GetString(Startup::firstUseKey) == Startup::completeKey; }, 60));
    ASSERT_NE(gs, nullptr);
    tut = TutorialUIHandler::Instance.get();
    ASSERT_NE(tut, nullptr);
    tip = Engine::Get().FindObjectOfType<WorldSpaceToolTip>(true);
    ASSERT_NE(tip, nullptr);
  }
  // A new story from home, the first background: on to the object step, the bar filled.
  void NewStoryToObjects() {
    Click(ButtonIn(Screen("HomeScreen"), "NewStory"), 60);
    ASSERT_EQ(gs->m_phase, currentPhase::backgrounds);
    SceneObject* holder = gs->m_bgHandler->m_holder.get();
    ASSERT_TRUE(holder && holder->transform().childCount() > 0);
    Click(&holder->transform().GetChild(0)->object(), 10);
    Click(ButtonIn(&gs->m_bgHandler->object(), "Accept"), 1);
    ASSERT_EQ(gs->m_phase, currentPhase::objects);
  }

  static Vec2 OnScreen(Vec3 world) { return Camera::main()->WorldToScreenPoint(world).xy(); }
  // Where a finger finds an asset: the middle of its first collider (its origin is at its feet).
  static Vec2 OnScreen(SceneObject* asset) {
    auto* c = asset->GetComponentInChildren<Collider>();
    return OnScreen(c ? c->bounds().center : asset->transform().position());
  }
  // The step's card is up and its panel fully visible.
  static bool CardShown(const char* step) {
    SceneObject* card = Named(std::string("Card_") + step);
    SceneObject* panel = Named("StepPanel");
    auto* group = panel ? panel->GetComponent<ui::CanvasGroup>() : nullptr;
    return card && card->activeInHierarchy() && group && group->alpha > 0.9f;
  }
  static bool HandShown(const char* step) {
    SceneObject* hand = Named(std::string("Hand_") + step);
    return hand && hand->activeInHierarchy();
  }
  static bool HeadingShown(const char* heading) {
    SceneObject* t = Named(heading);
    SceneObject* panel = Named("HelperPanel");
    auto* group = panel ? panel->GetComponent<ui::CanvasGroup>() : nullptr;
    return t && t->activeInHierarchy() && group && group->alpha > 0.9f;
  }
  // The left and right pixel edges of a UI object.
  static std::pair<float, float> Span(SceneObject* o) {
    ui::Canvas::UpdateAll();
    auto* rt = o->GetComponent<ui::RectTransform>();
    Affine2D a;
    if (!rt || !rt->PixelAffine(a)) return {0, 0};
    const Rect r = rt->rect();
    const float x0 = a.Apply({r.x, r.y}).x, x1 = a.Apply({r.xMax(), r.yMax()}).x;
    return {std::min(x0, x1), std::max(x0, x1)};
  }
  // A button of `type` the bar shows whole.
  UI_AssetAddButton* VisibleButton(assetType type) {
    const auto [lo, hi] = Span(&gs->m_bottomBarHandler->m_bottomScroll->object());
    for (UI_AssetAddButton* b : gs->m_bottomBarHandler->Buttons()) {
      if (!b->m_object || b->m_object->m_type != type) continue;
      const auto [x0, x1] = Span(&b->object());
      if (x0 >= lo && x1 <= hi) return b;
    }
    return nullptr;
  }
  // Swipes the bar until a button of `type` sits in view.
  UI_AssetAddButton* ShowButton(assetType type) {
    auto* view = &gs->m_bottomBarHandler->m_bottomScroll->object();
    for (int i = 0; i < 16; ++i) {
      if (UI_AssetAddButton* b = VisibleButton(type)) return b;
      const Vec2 c = Centre(view);
      const Vec2 swipe{i < 5 ? 250.0f : -250.0f, 0};  // towards the start first, then the end
      MouseDrag(c - swipe, c + swipe, 10);
      Frames(20);
    }
    return VisibleButton(type);
  }
  // The mouse throughout: the pointer keeps to fingers once it has seen one.
  // A mouse gets to where it presses before it presses.
  void MouseDrag(Vec2 from, Vec2 to, int steps) {
    touch.Send(InputFrame::Kind::MouseMove, from);
    touch.Send(InputFrame::Kind::MouseDown, from);
    for (int i = 1; i <= steps; ++i)
      touch.Send(InputFrame::Kind::MouseMove, from + (to - from) * (static_cast<float>(i) / steps));
    touch.Send(InputFrame::Kind::MouseUp, to);
  }
  static SpawnableAsset* FirstAsset() {
    auto placed = SceneObjectHandler::instance()->SpawnedAssets();
    return placed.empty() ? nullptr : placed.front();
  }
  bool IntroOver() {
    return Until([this] { return tut->m_animationIntroFinished; }, 120);
  }
  static void StoreSteps(int done) {
    for (int i = 0; i < 5; ++i) Prefs::SetInt(kStepKeys[i], i < done ? 1 : 0);
  }

  TutorialUIHandler* tut = nullptr;
  WorldSpaceToolTip* tip = nullptr;
};

// Every step in order from a fresh start, each through the child's own action, with the
// headings of the phases; finishing the story is open after the last step.
TEST_F(Tutorial, FirstStoryWalksThroughEveryStepInOrder) {
  Load();
  Click(ButtonIn(Screen("HomeScreen"), "NewStory"), 30);
  EXPECT_TRUE(HeadingShown("backgrounds"));
  SceneObject* holder = gs->m_bgHandler->m_holder.get();
  Click(&holder->transform().GetChild(0)->object(), 10);
  Click(ButtonIn(&gs->m_bgHandler->object(), "Accept"), 1);
  ASSERT_EQ(gs->m_phase, currentPhase::objects);

  // 1: add a character. The hand and the card show; props and effects are grey and a
  // prop pulled out of the bar does not land.
  ASSERT_TRUE(tut->intTutIsRunning);
  EXPECT_EQ(tut->currentIntTut, tutType::intTutAddChar);
  ASSERT_TRUE(IntroOver());
  EXPECT_TRUE(CardShown("intTutAddChar"));
  EXPECT_TRUE(HandShown("intTutAddChar"));
  EXPECT_FALSE(HeadingShown("addCharacters"));  // the step's card takes its place
  for (UI_AssetAddButton* b : gs->m_bottomBarHandler->Buttons()) {
    SCOPED_TRACE(b->m_object->m_id);
    EXPECT_EQ(b->usable(), b->m_object->m_type == assetType::character);
  }
  UI_AssetAddButton* prop = ShowButton(assetType::prop);
  ASSERT_NE(prop, nullptr);
  const Vec2 propAt = Centre(&prop->object());
  MouseDrag(propAt, propAt + Vec2{0, 300}, 12);
  Frames(5);
  EXPECT_TRUE(SceneObjectHandler::instance()->SpawnedAssets().empty());
  UI_AssetAddButton* character = ShowButton(assetType::character);
  ASSERT_NE(character, nullptr);
  Click(character, 1);
  EXPECT_EQ(tut->currentIntTut, tutType::intTutSelectEmote);
  EXPECT_EQ(Prefs::GetInt("intTutAddChar"), 1);
  EXPECT_FALSE(gs->m_bottomBarHandler->m_completeButton->IsInteractable());  // held by the tutorial

  // 2: a tap on the character opens its faces. The tooltip points at it. A tap before the
  // step's intro has ended opens the faces but does not skip the step.
  SpawnableAsset* placed = FirstAsset();
  ASSERT_NE(placed, nullptr);
  Frames(8);  // it pops in
  ASSERT_FALSE(tut->m_animationIntroFinished);
  touch.Click(OnScreen(&placed->object()));
  ASSERT_TRUE(Pointer::instance()->m_hasEmoteUI());
  EXPECT_EQ(tut->currentIntTut, tutType::intTutSelectEmote);
  touch.Click(OnScreen(placed->transform().position() + Vec3{3, 0, 0}));  // the stage: the faces close
  ASSERT_TRUE(IntroOver());
  Frames(15);
  EXPECT_TRUE(CardShown("intTutSelectEmote"));
  EXPECT_TRUE(tip->following());
  EXPECT_TRUE(tip->setEmoteText->activeInHierarchy());
  EXPECT_FALSE(tip->dragCharText->activeInHierarchy());
  EXPECT_EQ(tip->tutorialHand->currentStateName(), "Emote");
  EXPECT_NE(tip->followed(), nullptr);
  touch.Click(OnScreen(&placed->object()));
  Frames(2);
  EXPECT_EQ(tut->currentIntTut, tutType::intTutDragChar);

  // 3: dragging a character; the tooltip follows it there. Then props and effects open.
  ASSERT_TRUE(IntroOver());
  Frames(15);
  EXPECT_EQ(tip->tutorialHand->currentStateName(), "Drag");
  EXPECT_TRUE(tip->dragCharText->activeInHierarchy());
  SceneObject* followed = tip->followed();
  ASSERT_NE(followed, nullptr);
  const Vec2 from = OnScreen(followed);
  // A slow drag (a child's: far under a twentieth of the window a frame) ends the step once
  // it has gone that far in all.
  touch.Send(InputFrame::Kind::MouseMove, from);
  touch.Send(InputFrame::Kind::MouseDown, from);
  for (int i = 1; i <= 4; ++i) {
    touch.Send(InputFrame::Kind::MouseMove, from + Vec2{-15.0f * i, 0});
    EXPECT_LT((tip->transform().position() - (followed->transform().position() + tip->offset)).magnitude(), 1e-4f);
  }
  EXPECT_EQ(tut->currentIntTut, tutType::intTutDragChar);  // 60 pixels: not yet
  for (int i = 5; i <= 8; ++i) touch.Send(InputFrame::Kind::MouseMove, from + Vec2{-15.0f * i, 0});
  touch.Send(InputFrame::Kind::MouseUp, from + Vec2{-120, 0});
  EXPECT_EQ(tut->currentIntTut, tutType::intTutMoreItems);
  for (UI_AssetAddButton* b : gs->m_bottomBarHandler->Buttons()) EXPECT_TRUE(b->usable()) << b->m_object->m_id;

  // 4: swiping the bar shows more things.
  ASSERT_TRUE(IntroOver());
  EXPECT_TRUE(CardShown("intTutMoreItems"));
  EXPECT_TRUE(HandShown("intTutMoreItems"));
  EXPECT_FALSE(HandShown("intTutAddChar"));
  EXPECT_FALSE(gs->m_bottomBarHandler->m_completeButton->IsInteractable());
  const Vec2 bar = Centre(&gs->m_bottomBarHandler->m_bottomScroll->object());
  MouseDrag(bar + Vec2{200, 0}, bar - Vec2{200, 0}, 10);
  EXPECT_EQ(tut->currentIntTut, tutType::intTutRecord);

  // 5: Next leads to recording; the sequence is over and stored.
  ASSERT_TRUE(IntroOver());
  EXPECT_TRUE(CardShown("intTutRecord"));
  EXPECT_TRUE(HandShown("intTutRecord"));
  ASSERT_TRUE(gs->m_bottomBarHandler->m_completeButton->IsInteractable());
  Click(gs->m_bottomBarHandler->m_completeButton.get(), 30);
  EXPECT_EQ(gs->m_phase, currentPhase::recordPanel);
  EXPECT_FALSE(tut->intTutIsRunning);
  for (const char* key : kStepKeys) EXPECT_EQ(Prefs::GetInt(key), 1) << key;
  EXPECT_TRUE(HeadingShown("record"));
  EXPECT_FALSE(CardShown("intTutRecord"));

  // Back on the object step nothing runs any more and the bar is free.
  gs->ShowEditScreen();
  Frames(40);
  EXPECT_FALSE(tut->intTutIsRunning);
  EXPECT_TRUE(gs->m_bottomBarHandler->m_completeButton->IsInteractable());
  EXPECT_TRUE(HeadingShown("addCharacters"));
}

// Quitting after the first step and starting again resumes at the second; resetting the
// tutorials (the settings screen's action) starts the next story at the first.
TEST_F(Tutorial, StepsAreKeptAcrossRunsAndResetStartsOver) {
  Load();
  NewStoryToObjects();
  ASSERT_TRUE(IntroOver());
  UI_AssetAddButton* character = ShowButton(assetType::character);
  ASSERT_NE(character, nullptr);
  Click(character, 1);
  ASSERT_EQ(tut->currentIntTut, tutType::intTutSelectEmote);

  Load();                                        // the app again, same data directory
  EXPECT_EQ(Prefs::GetInt("intTutAddChar"), 1);  // not the first use: kept
  NewStoryToObjects();
  EXPECT_EQ(tut->currentIntTut, tutType::intTutSelectEmote);
  ASSERT_TRUE(IntroOver());
  EXPECT_TRUE(CardShown("intTutSelectEmote"));
  // Placing a character no longer ends anything.
  character = ShowButton(assetType::character);
  Click(character, 1);
  EXPECT_EQ(tut->currentIntTut, tutType::intTutSelectEmote);

  Prefs::SetString(Startup::completeFlowKey, Startup::completeKey);
  tutorials::ResetAllTutorials();
  for (const char* key : kStepKeys) EXPECT_EQ(Prefs::GetInt(key, -1), 0) << key;
  EXPECT_FALSE(Startup::s_tutorialDone());
  EXPECT_FALSE(tut->intTutIsRunning);
  Load();
  NewStoryToObjects();
  EXPECT_EQ(tut->currentIntTut, tutType::intTutAddChar);
  ASSERT_TRUE(IntroOver());
  EXPECT_TRUE(CardShown("intTutAddChar"));
}

// Once the whole flow is complete no step starts, even with steps left open: otherwise a
// step would be current with no hand, never end, and keep the bar grey and Next held.
TEST_F(Tutorial, CompletedFlowStartsNoStep) {
  StoreSteps(2);
  Prefs::SetString("first_use_new", "done");
  Prefs::SetString(Startup::completeFlowKey, Startup::completeKey);
  Load();
  NewStoryToObjects();
  Frames(60);
  EXPECT_FALSE(tut->intTutIsRunning);
  EXPECT_FALSE(CardShown("intTutDragChar"));
  UI_AssetAddButton* prop = ShowButton(assetType::prop);
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->usable());
}

// The tooltip is where its character is, on the frame the character moves, wherever it is
// dragged, on wide and on 4:3 windows.
TEST_F(Tutorial, ToolTipFollowsTheDraggedCharacterWithinTheFrame) {
  struct Case {
    int w, h;
    Vec2 to;  // where the finger goes, as a fraction of the window
  };
  const Case cases[] = {{1280, 720, {0.2f, 0.6f}},  {1280, 720, {0.85f, 0.75f}}, {1280, 720, {0.5f, 0.4f}},
                        {1024, 768, {0.15f, 0.7f}}, {1024, 768, {0.8f, 0.45f}},  {800, 600, {0.7f, 0.8f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.to.x) + "," +
                 std::to_string(c.to.y));
    TearDown();
    SetUp();
    StoreSteps(1);  // the face step: its tooltip follows too, and a drag does not end it
    Prefs::SetString("first_use_new", "done");
    Load(c.w, c.h);
    NewStoryToObjects();
    UI_AssetAddButton* character = ShowButton(assetType::character);
    ASSERT_NE(character, nullptr);
    Click(character, 1);
    ASSERT_TRUE(IntroOver());
    ASSERT_TRUE(Until([&] { return tip->following() && tip->followed(); }, 60));
    SceneObject* followed = tip->followed();
    touch.Click({c.w * 0.9f, c.h * 0.55f});  // the empty stage: the bar's button lets go
    Frames(2);
    // A slow drag, a fiftieth of the window a frame.
    const Vec3 start = followed->transform().position();
    const Vec2 from = OnScreen(followed);
    const Vec2 to{c.to.x * c.w, c.to.y * c.h};
    const int steps = static_cast<int>((to - from).magnitude() / (0.02f * c.w)) + 1;
    touch.Send(InputFrame::Kind::MouseMove, from);
    touch.Send(InputFrame::Kind::MouseDown, from);
    for (int i = 1; i <= steps; ++i) {
      touch.Send(InputFrame::Kind::MouseMove, from + (to - from) * (static_cast<float>(i) / steps));
      const Vec3 want = followed->transform().position() + tip->offset;
      ASSERT_LT((tip->transform().position() - want).magnitude(), 1e-4f) << "frame " << i;
    }
    touch.Send(InputFrame::Kind::MouseUp, to);
    EXPECT_EQ(tut->currentIntTut, tutType::intTutSelectEmote);
    EXPECT_GT((followed->transform().position() - start).magnitude(), 0.3f);  // it did move
  }
}

// The tooltip lets go of a character that goes to the bin and takes the next one placed;
// with nothing on the stage its canvas is off.
TEST_F(Tutorial, ToolTipLetsGoOfABinnedCharacter) {
  StoreSteps(1);  // the face step
  Prefs::SetString("first_use_new", "done");
  Load();
  NewStoryToObjects();
  UI_AssetAddButton* character = ShowButton(assetType::character);
  Click(character, 1);
  Click(character, 1);
  ASSERT_TRUE(IntroOver());
  ASSERT_TRUE(Until([&] { return tip->following() && tip->followed(); }, 60));
  auto placed = SceneObjectHandler::instance()->SpawnedAssets();
  ASSERT_EQ(placed.size(), 2u);
  SceneObject* first = tip->followed();
  EXPECT_EQ(first, &placed[0]->object());
  SceneObjectHandler::instance()->SelectObject(first);
  SceneObjectHandler::instance()->DeleteAsset();
  Frames(2);
  ASSERT_NE(tip->followed(), nullptr);
  EXPECT_EQ(tip->followed(), &placed[1]->object());
  EXPECT_TRUE(tip->GetComponent<ui::Canvas>()->enabled());
  SceneObjectHandler::instance()->SelectObject(tip->followed());
  SceneObjectHandler::instance()->DeleteAsset();
  Frames(2);
  EXPECT_EQ(tip->followed(), nullptr);
  EXPECT_FALSE(tip->GetComponent<ui::Canvas>()->enabled());
}

// A step or heading that is not authored is skipped with one log line.
TEST_F(Tutorial, MissingRecordsAreSkippedWithOneLine) {
  Load();
  tut->m_tutorials.erase(tut->m_tutorials.begin());  // no record of the add step
  tut->m_headings.clear();
  sstest::LogCapture log;
  tut->BeginInteractiveTutorial();
  EXPECT_FALSE(tut->m_currentTutorial.has_value());
  tut->DisplayHelperText(oldTutType::record);
  if (Debug::isDebugBuild()) EXPECT_EQ(log.count(LogType::Error), 2);
  Frames(30);
  EXPECT_FALSE(CardShown("intTutAddChar"));
  EXPECT_FALSE(HeadingShown("record"));
}

// In Arabic the tooltip sits on the character's other side, its hand turned to point back at
// it; a language change while it shows moves it over.
TEST_F(Tutorial, ToolTipChangesSidesWithTheLanguage) {
  StoreSteps(1);
  Prefs::SetString("first_use_new", "done");
  Load();
  NewStoryToObjects();
  Click(ShowButton(assetType::character), 1);
  ASSERT_TRUE(IntroOver());
  ASSERT_TRUE(Until([&] { return tip->following() && tip->followed(); }, 60));
  SceneObject* hand = Named("HandHolder");
  ASSERT_NE(hand, nullptr);
  for (LanguageId lang : {LanguageId::Arabic, LanguageId::English}) {
    SCOPED_TRACE(static_cast<int>(lang));
    LocalisationManager::instance()->SetLanguage(lang);
    Frames(1);
    const float side = lang == LanguageId::Arabic ? -1.0f : 1.0f;
    EXPECT_GT(tip->offset.x * side, 0);
    EXPECT_GT((tip->transform().position().x - tip->followed()->transform().position().x) * side, 1.0f);
    EXPECT_EQ(hand->transform().localScale().x, side);
    EXPECT_LT(hand->transform().localPosition().x * side, 0);  // on the character's side of the card
  }
}

// The first start clears steps stored before (a reinstall keeping its preferences).
TEST_F(Tutorial, FirstUseClearsTheStoredSteps) {
  StoreSteps(5);
  Prefs::SetString(Startup::firstUseKey, "");
  Load();
  for (const char* key : kStepKeys) EXPECT_EQ(Prefs::GetInt(key, -1), 0) << key;
}
}  // namespace
}  // namespace editortest
