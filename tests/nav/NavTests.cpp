// Screen switching, popups' close timeout, the transition overlay and the scene loaders.
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/audio/UI_Audio.h"
#include "tests/nav/NavFixture.h"

namespace navtest {
namespace {

// Checks how screens and popups open, close and go back, whether the shipped animator controllers
// are valid, how the transition overlay raises and clears its static flag, and which scene each
// loader ends in. Tests build their objects on the fixture's canvas, act, and then step to moments
// just before and just after the expected change, so the durations given to Seconds bracket the
// animation and timeout lengths. ScreenTest supplies the panels and the handler for the first
// group; the overlay and loader tests build their own objects.
class ScreenTest : public NavFixture {
 protected:
  SceneObject* MakeScreen(const std::string& name, const char* controller = "screen_inout") {
    return &BuildSwitchablePanel(canvas, name, controller ? controller : "", true)->object();
  }
  static UI_SwitchableScreen* S(SceneObject* o) { return o->GetComponent<UI_SwitchableScreen>(); }

  // Home, My Stories and the editor as full screens; home shown first.
  void MakeHandler() {
    // The list and the first index are set inside Build, so they are in place when the handler
    // starts up at the end of the callback. Index 0 is home.
    Engine::Get().Build([&] {
      home = MakeScreen("Home");
      stories = MakeScreen("MyStories");
      editor = MakeScreen("Editor");
      SceneObject* hub = Engine::Get().CreateObject("Handlers");
      handler = hub->AddComponent<UI_ScreenHandler>();
      handler->m_Screens = {home, stories, editor};
      handler->m_firstScrren = 0;
    });
    Frames(1);
  }

  SceneObject *home = nullptr, *stories = nullptr, *editor = nullptr;
  UI_ScreenHandler* handler = nullptr;
};

// Follows one switch through its out-animation: home is still up 0.2 s after the tap and gone by
// 0.6 s, so the animation has to end between the two.
TEST_F(ScreenTest, SwitchLeavesTheOutgoingScreenUpUntilItsOutAnimationEndsAndPreviousGoesBack) {
  MakeHandler();
  ASSERT_EQ(UI_ScreenHandler::instance(), handler);
  EXPECT_TRUE(home->activeSelf());
  EXPECT_FALSE(stories->activeSelf());
  EXPECT_FALSE(editor->activeSelf());
  EXPECT_EQ(handler->m_current.get(), S(home));
  EXPECT_EQ(handler->m_previous.get(), nullptr);

  // A tap on home's button goes to My Stories.
  ui::Button* toStories = ui::Build::Button(home, "ToStories", "My Stories", {0, 0}, {400, 160});
  int taps = 0;
  toStories->onClick.Add([this, &taps] {
    ++taps;
    S(home)->GoToScreen(stories);
  });
  Frames(1);
  Tap(Px({0, 0}));
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(stories->activeSelf());
  EXPECT_TRUE(home->activeSelf()) << "home plays its out-animation first";
  // The handler's pointers change at once, while the old screen stays active until its animation
  // ends. During that time two screens are active, and activeSelf does not tell which one is
  // current.
  EXPECT_EQ(handler->m_current.get(), S(stories));
  EXPECT_EQ(handler->m_previous.get(), S(home));
  EXPECT_TRUE(S(stories)->m_isOpen);
  Seconds(0.2);
  EXPECT_TRUE(home->activeSelf());
  Seconds(0.4);
  EXPECT_FALSE(home->activeSelf()) << "switched off when its out-animation ended";
  EXPECT_TRUE(stories->activeSelf());
  EXPECT_FLOAT_EQ(stories->GetComponent<ui::CanvasGroup>()->alpha, 1.0f);

  // Home -> My Stories -> editor, then back: My Stories again, with the editor as previous.
  handler->DoSwitch(editor);
  Seconds(0.6);
  EXPECT_FALSE(stories->activeSelf());
  // Going back swaps the two pointers instead of walking a history: the editor becomes the
  // previous screen, so a second call would return to it and not to home.
  handler->SwitchToPrevious();
  EXPECT_EQ(handler->m_current.get(), S(stories));
  EXPECT_EQ(handler->m_previous.get(), S(editor));
  Seconds(0.6);
  EXPECT_TRUE(stories->activeSelf());
  EXPECT_FALSE(editor->activeSelf());
  EXPECT_FALSE(home->activeSelf());
}

TEST_F(ScreenTest, PreviousBeforeAnySwitchAndSwitchToTheShownScreenKeepItUp) {
  MakeHandler();
  // No switch has happened, so m_previous is still null and the call has to leave home as it is.
  handler->SwitchToPrevious();
  EXPECT_EQ(handler->m_current.get(), S(home));
  EXPECT_TRUE(home->activeSelf());

  // The shown screen is both the outgoing and the new one: it must not be switched off.
  handler->DoSwitch(home);
  // Well past the 0.6 s in which an outgoing screen disappears, so a late switch-off would show.
  Seconds(1.0);
  EXPECT_TRUE(home->activeSelf());
  EXPECT_EQ(handler->m_current.get(), S(home));
}

// Close clears m_isOpen at once but leaves the object active for the timeout. The checks at 0.9 s
// (54 frames) and 1.05 s (63 frames) hold the switch-off to about one second.
TEST_F(ScreenTest, ClosedPopupGoesAfterOneSecondUnlessReopened) {
  SceneObject* popup = MakeScreen("Popup", nullptr);
  Frames(1);
  UI_SwitchableScreen* p = S(popup);
  p->Open();
  EXPECT_TRUE(p->m_isOpen);
  p->Close();
  EXPECT_FALSE(p->m_isOpen);
  Seconds(0.9);
  EXPECT_TRUE(popup->activeSelf());
  Seconds(0.15);
  EXPECT_FALSE(popup->activeSelf());

  // A new Open within the second stops the timeout.
  p->Open();
  p->Close();
  Seconds(0.5);
  p->Open();
  // This ends 2 s after the Close, so a timeout that the second Open had not stopped would have
  // hidden the popup by now.
  Seconds(1.5);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_TRUE(p->m_isOpen);

  // Closing a popup that is already inactive only clears the flag.
  popup->SetActive(false);
  // Raised by hand, because SetActive bypassed Close. Close then has to lower the flag without
  // starting a timeout for an object that is already off.
  p->m_isOpen = true;
  p->Close();
  EXPECT_FALSE(p->m_isOpen);
  EXPECT_FALSE(p->c_timeout.running());
}

TEST_F(ScreenTest, PopupWithoutTimeoutIsHiddenByItsOutAnimation) {
  SceneObject* popup = MakeScreen("Popup", "popup_inout");
  UI_SwitchableScreen* p = S(popup);
  // With the timeout off, the end of the controller's Out state is what hides the popup: still up
  // after 0.15 s, gone by 0.4 s.
  p->m_doesCloseTimeout = false;
  popup->SetActive(false);
  Frames(1);
  p->Open();
  Seconds(0.5);
  EXPECT_TRUE(popup->GetComponent<Animator>()->IsInState("Shown"));
  p->Close();
  Seconds(0.15);
  EXPECT_TRUE(popup->activeSelf());
  Seconds(0.25);
  EXPECT_FALSE(popup->activeSelf()) << "UI_PopupClearer at the end of Out";
}

TEST_F(ScreenTest, ScreensShareTheirOpeningSoundSourceAndPlayItOnOpen) {
  SceneObject* audioObj = Engine::Get().CreateObject("Audio");
  audioObj->AddComponent<UI_Audio>();
  auto lib = std::make_shared<AudioLib>();
  // 22050 samples at 22050 Hz last one second, so the sound is still playing when it is checked
  // right after Open.
  lib->m_clips = {AudioClip::Create("whoosh", 22050, 1, 22050)};
  SceneObject* a = MakeScreen("A", nullptr);
  SceneObject* b = MakeScreen("B", nullptr);
  S(a)->m_transSounds = lib;
  S(b)->m_transSounds = lib;
  Frames(1);
  ASSERT_NE(S(a)->m_source.get(), nullptr);
  // One source serves both screens, so they do not each need their own.
  EXPECT_EQ(S(a)->m_source.get(), S(b)->m_source.get());
  S(a)->Open();
  EXPECT_TRUE(S(a)->m_source->isPlaying());
}

// Uses no fixture, so it sets the assets directory itself and undoes that at the end. The
// behaviours must be registered before the loop, which looks up each state's hook type by name.
TEST(NavControllers, ShippedControllersAreValidAndTheirHooksKnown) {
  Paths::SetAssetsDir(std::filesystem::path(SS_SOURCE_DIR) / "assets");
  AnimatorControllers::Clear();
  RegisterMenuNavBehaviours();
  for (const char* name :
       {"screen_inout", "popup_inout", "transition", "background", "bg_overlay", "button", "bg_button"}) {
    SCOPED_TRACE(name);
    ControllerPtr c = AnimatorControllers::Get(name);
    ASSERT_NE(c, nullptr);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(c->Validate().empty()) << c->Validate().front();
    for (const auto& layer : c->layers())
      for (const auto& state : layer.states)
        for (const auto& b : state.behaviours) EXPECT_TRUE(StateBehaviours::IsRegistered(b.type)) << b.type;
  }
  AnimatorControllers::Clear();
  Paths::SetAssetsDir({});
}

// ---- transition overlay

class TransitionTest : public NavFixture {};

// Runs the variants one after another on the same overlay, so each has to leave it clean for the
// next. Per variant the checks fall at 0.3 s (right wipe chosen), 0.4 s (canvas covered) and 0.9 s
// (all over).
TEST_F(TransitionTest, EachVariantCoversWithItsOwnWipeAndClearsTheFlagAtItsEnd) {
  SceneObject* overlay = BuildTransitionOverlay(canvas);
  Frames(1);
  auto* t = overlay->GetComponent<UI_TransitionHandler>();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->m_transition.get(), nullptr);
  for (int variant = 0; variant < UI_TransitionHandler::kVariants; ++variant) {
    SCOPED_TRACE(variant);
    // Raised here because the test calls Transition directly; the check at the end then shows that
    // the wipe's own end lowered the flag.
    UI_TransitionHandler::s_isTransitioning = true;
    t->Transition(variant);
    Seconds(0.3);
    for (int w = 0; w < UI_TransitionHandler::kVariants; ++w)
      EXPECT_EQ(overlay->transform().Find("Wipe" + std::to_string(w))->object().activeSelf(), w == variant) << w;
    EXPECT_TRUE(UI_TransitionHandler::s_isTransitioning);
    // Mid-way the wipe lies over the whole canvas, opaque.
    Seconds(0.1);
    SceneObject* wipe = &overlay->transform().Find("Wipe" + std::to_string(variant))->object();
    EXPECT_FLOAT_EQ(wipe->GetComponent<ui::RectTransform>()->anchoredPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(wipe->GetComponent<ui::RectTransform>()->anchoredPosition.y, 0.0f);
    EXPECT_FLOAT_EQ(wipe->GetComponent<ui::Image>()->color.a, 1.0f);
    {
      const Color c = wipe->GetComponent<ui::Image>()->color;
      // Reads real pixels, since position and alpha alone would not show a wipe that is too small.
      // The samples lie near two opposite corners and in the centre, on a full frame {4, 4},
      // {1275, 715} and {640, 360}. The tolerance of 2 allows for rounding: a channel of 0.5 is
      // 127.5, which no byte can match exactly.
      Image frame = RenderPipeline::renderer()->ReadFrame();
      ASSERT_FALSE(frame.empty());
      for (auto [x, y] : {std::pair{4, 4}, std::pair{frame.width - 5, frame.height - 5},
                          std::pair{frame.width / 2, frame.height / 2}}) {
        const uint8_t* px = frame.at(x, y);
        EXPECT_NEAR(px[0], c.r * 255, 2) << x << "," << y;
        EXPECT_NEAR(px[1], c.g * 255, 2) << x << "," << y;
        EXPECT_NEAR(px[2], c.b * 255, 2) << x << "," << y;
      }
    }
    Seconds(0.5);
    EXPECT_FALSE(UI_TransitionHandler::s_isTransitioning);
    for (int w = 0; w < UI_TransitionHandler::kVariants; ++w)
      EXPECT_FALSE(overlay->transform().Find("Wipe" + std::to_string(w))->object().activeSelf());
  }
}

TEST_F(TransitionTest, WaitForTransitionEndsWhenTheRandomWipeHasPlayed) {
  SceneObject* overlay = BuildTransitionOverlay(canvas);
  SceneObject* waiterObj = Engine::Get().CreateObject("Waiter");
  // Sets done only after the awaited transition, so the test can see from outside whether the wait
  // is over.
  struct Waiter : Component {
    bool done = false;
    Routine Run() {
      co_await UI_ScreenHandler::WaitForTransition();
      done = true;
    }
  };
  auto* waiter = waiterObj->AddComponent<Waiter>();
  Frames(1);
  overlay->GetComponent<UI_TransitionHandler>()->DoRandomTransition();
  EXPECT_TRUE(UI_TransitionHandler::s_isTransitioning);
  // Started after the flag went up; with a clear flag the wait would end at once, as the last part
  // of the test shows.
  waiter->StartRoutine(waiter->Run());
  Seconds(0.4);
  EXPECT_FALSE(waiter->done);
  // The variant is random, so the test counts the visible wipes instead of naming one.
  int shown = 0;
  for (int w = 0; w < UI_TransitionHandler::kVariants; ++w)
    shown += overlay->transform().Find("Wipe" + std::to_string(w))->object().activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 1);
  Seconds(0.6);
  EXPECT_TRUE(waiter->done);

  // A flag that is already clear ends the wait at once.
  waiter->done = false;
  // A routine runs up to its first suspension inside StartRoutine. With nothing to wait for it
  // finishes there, so done is already true without a frame in between.
  waiter->StartRoutine(waiter->Run());
  EXPECT_TRUE(waiter->done);
}

// Without an animator no wipe can play, so nothing would lower the flag later and a routine in
// WaitForTransition would hang. The call has to return with it clear.
TEST_F(TransitionTest, OverlayWithoutAnimatorDoesNotLeaveTheFlagUp) {
  SceneObject* o = Engine::Get().CreateObject("Bare");
  auto* t = o->AddComponent<UI_TransitionHandler>();
  Frames(1);
  t->DoRandomTransition();
  EXPECT_FALSE(UI_TransitionHandler::s_isTransitioning);
}

// ---- scene loaders

class SceneLoaderTest : public NavFixture {
 protected:
  // The order matters: MainScene is registered second, which gives it the build index 1 that
  // LoadScene is expected to load. Scenes added later, such as Loader, must come after these two.
  void RegisterScenes() {
    Engine::Get().RegisterScene("GDPR", [this](Scene&) {
      auto* skip = Engine::Get().CreateObject("Skip")->AddComponent<SkipScene>();
      skip->OnSceneSkipped.Add([this] { ++skipped; });
    });
    Engine::Get().RegisterScene("MainScene", [](Scene&) { Engine::Get().CreateObject("Main"); });
  }
  int skipped = 0;
};

// Only a stored value of exactly 1 skips the legal scene. 0, a missing key and 2 all keep it open
// and leave OnSceneSkipped unfired.
TEST_F(SceneLoaderTest, SkipSceneLeavesTheLegalSceneOnlyWhenTheAgreementsWereSeen) {
  RegisterScenes();
  struct Case {
    bool set;
    int seen;
    bool skips;
  };
  for (Case c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 0, false}, Case{true, 2, false}}) {
    SCOPED_TRACE(c.seen);
    skipped = 0;
    // The cases share one preference file, so the unset case has to delete the key that the case
    // before it stored.
    if (c.set)
      Prefs::SetInt(SkipScene::kSeenKey, c.seen);
    else
      Prefs::DeleteKey(SkipScene::kSeenKey);
    Engine::Get().LoadSceneNow("GDPR");
    Frames(2);
    EXPECT_EQ(skipped, c.skips ? 1 : 0);
    EXPECT_EQ(Engine::Get().activeScene().name(), c.skips ? "MainScene" : "GDPR");
  }
}

TEST_F(SceneLoaderTest, LoadSceneTakesBuildIndexOneAndChangeSceneShowsAndLoadsItsTarget) {
  RegisterScenes();
  Engine::Get().RegisterScene("Loader", [](Scene&) { Engine::Get().CreateObject("L")->AddComponent<LoadScene>(); });
  Engine::Get().LoadSceneNow("Loader");
  Frames(2);
  EXPECT_EQ(Engine::Get().activeScene().name(), "MainScene");

  SceneObject* label = nullptr;
  ChangeScene* change = nullptr;
  Engine::Get().Build([&] {
    SceneObject* mainCanvas = ui::Build::Canvas("MainCanvas");
    SceneObject* b = ui::Build::Node(mainCanvas, "ChangeButton");
    label = &ui::Build::Text(b, "Label", "", 30, Color::white(), {0, 0}, {300, 60})->object();
    change = b->AddComponent<ChangeScene>();
    // Set before Build ends, so the component already knows its target when it starts and writes
    // it into the empty label below it.
    change->TargetScene = "GDPR";
  });
  Frames(1);
  EXPECT_EQ(label->GetComponent<ui::Text>()->text, "GDPR");
  change->SwitchScene();
  // The load is checked one frame after the request, not straight after the call.
  Frames(1);
  EXPECT_EQ(Engine::Get().activeScene().name(), "GDPR");
}

}  // namespace
}  // namespace navtest
