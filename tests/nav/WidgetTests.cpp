// Extended button, pressed look, delayed unlock, pop-in, text case, soft-mask fader.
#include "menu_ui/ButtonEX.h"
#include "menu_ui/SmallWidgets.h"
#include "menu_ui/audio/UI_Audio.h"
#include "tests/nav/NavFixture.h"

namespace navtest {
namespace {

// Tests small interface components one at a time on the fixture's canvas: button click sound and
// lock, pressed look, delayed unlock, pop-in, text case and mask fading. SetUp adds the audio
// object and a library with a single clip, which the sound tests hand to their components.
// Settings are made inside Build, or before the object is switched on again, where a component
// reads them as it starts. The tests then tap or step a counted number of frames and compare the
// state on either side of the change.
class WidgetTest : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    Engine::Get().CreateObject("Audio")->AddComponent<UI_Audio>();
    auto lib = std::make_shared<AudioLib>();
    lib->m_clips = {AudioClip::Create("click", 22050, 1, 22050)};
    clicks = lib;
  }
  AudioLibPtr clicks;
};

TEST_F(WidgetTest, ButtonEXPlaysItsClickAndLocksFifteenSteps) {
  struct Case {
    bool usesTimer;
    float timeout;
  };
  for (Case c : {Case{true, 0.1f}, Case{true, 0.04f}, Case{false, 0.1f}}) {
    SCOPED_TRACE(testing::Message() << c.usesTimer << " " << c.timeout);
    ui::Button* button = nullptr;
    ButtonEX* ex = nullptr;
    int clicked = 0;
    Engine::Get().Build([&] {
      button = ui::Build::Button(canvas, "Play", "Play", {0, 0}, {300, 160});
      ex = button->object().AddComponent<ButtonEX>();
      ex->m_clip = clicks;
      ex->m_timeout = c.timeout;
      ex->m_usesTimer = c.usesTimer;
    });
    button->onClick.Add([&] { ++clicked; });
    // Shown again (panels re-enable their buttons): still one click sound per tap.
    button->object().SetActive(false);
    // Switching the button on again must not add the sound listener a second time. The count of 2
    // checked below is the test's own counter plus the one from ButtonEX.
    button->object().SetActive(true);
    Frames(1);
    ASSERT_NE(ex->m_source.get(), nullptr);
    EXPECT_EQ(button->onClick.size(), 2u);

    Tap(Px({0, 0}));
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(ex->m_source->isPlaying());
    // With the fifteen steps of the test's name, a timeout of 0.1 locks for 1.5 s and 0.04 for 0.6
    // s.
    const double lock = ButtonEX::kLockSteps * c.timeout;
    if (!c.usesTimer) {
      EXPECT_TRUE(button->interactable());
      Tap(Px({0, 0}));
      EXPECT_EQ(clicked, 2);
    } else {
      EXPECT_FALSE(button->interactable());
      // Tries a tap shortly before the lock ends; the 0.15 s that follow then carry past its end.
      Seconds(lock - 0.1);
      Tap(Px({0, 0}));
      EXPECT_EQ(clicked, 1) << "locked";
      Seconds(0.15);
      EXPECT_TRUE(button->interactable());
      Tap(Px({0, 0}));
      EXPECT_EQ(clicked, 2);
    }
    // The next case builds its button in the same place, so this one has to be gone or it could
    // take the taps.
    Engine::Get().Destroy(&button->object());
    Frames(1);
  }
}

TEST_F(WidgetTest, ButtonEXWithoutClipWiresNothingButUnlocks) {
  ui::Button* button = ui::Build::Button(canvas, "B", "B", {0, 0}, {300, 160});
  button->setInteractable(false);
  // Added outside Build, so the component starts at once and the unlock shows without a frame.
  button->object().AddComponent<ButtonEX>();
  EXPECT_TRUE(button->interactable());
  EXPECT_EQ(button->onClick.size(), 0u);
}

TEST_F(WidgetTest, PressedButtonDarkensItsLabelAndLightensOnRelease) {
  ui::Button* button = ui::Build::Button(canvas, "Dark", "Go", {0, 0}, {300, 160}, Color::white(), Color::white());
  // Turns off the button's own tint, leaving the animator's behaviours to change the colours.
  button->transition = ui::Selectable::Transition::None;
  auto* anim = button->object().AddComponent<Animator>(AnimatorControllers::Get("button"));
  button->object().AddComponent<UI_ButtonAnimation>();
  ui::Text* label = button->object().transform().Find("Label")->object().GetComponent<ui::Text>();
  ASSERT_NE(label, nullptr);
  Frames(2);
  Down(Px({0, 0}));
  Frames(1);
  EXPECT_TRUE(anim->IsInState("Pressed"));
  EXPECT_NEAR(label->color.r, 0.8f, 1e-5);
  EXPECT_NEAR(label->color.g, 0.8f, 1e-5);
  EXPECT_FLOAT_EQ(label->color.a, 1.0f);
  EXPECT_TRUE(Button_Darken::getPressed(*anim));

  // A second darken while pressed changes nothing.
  Button_Darken direct;
  // Another instance, but the pressed state is looked up by animator, so it sees that the label is
  // already dark. Taking off 20 percent again would give 0.64 instead of 0.8.
  direct.darkenPercentage = 20;
  direct.DoDarken(*anim);
  EXPECT_NEAR(label->color.r, 0.8f, 1e-5);

  Up(Px({0, 0}));
  Frames(1);
  EXPECT_NEAR(label->color.r, 1.0f, 1e-5);
  EXPECT_FALSE(Button_Darken::getPressed(*anim));
}

TEST_F(WidgetTest, EnableAfterUnlocksAfterItsFrameCount) {
  ui::Button* button = ui::Build::Button(canvas, "Later", "Later", {0, 0}, {300, 160});
  auto* after = button->object().AddComponent<EnableAfter>();
  // Counted in frames: still locked after 14, unlocked by the 15th. The off and on below starts
  // the count with this value.
  after->waitTime = 15;
  button->object().SetActive(false);
  button->object().SetActive(true);
  Frames(14);
  EXPECT_FALSE(button->interactable());
  Frames(1);
  EXPECT_TRUE(button->interactable());
}

TEST_F(WidgetTest, ListedButtonPopsInFromZeroWidth) {
  SceneObject* o = ui::Build::Node(canvas, "Entry");
  // A scale other than 1 shows that the pop-in returns to the entry's own width. Only x is
  // animated; y stays at 2 throughout.
  o->transform().setLocalScale({2, 2, 1});
  auto* b = o->AddComponent<UI_ListedButton>();
  b->m_clip = clicks->m_clips[0];
  // The routine runs to its first suspension here, so the width is already 0 before any frame.
  b->c_anim = b->StartRoutine(b->ScaleIn());
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 0.0f);
  EXPECT_FLOAT_EQ(o->transform().localScale().y, 2.0f);
  Frames(1);
  EXPECT_GT(o->transform().localScale().x, 0.0f);
  EXPECT_LT(o->transform().localScale().x, 2.0f);
  Frames(8);
  EXPECT_FALSE(b->c_anim.running());
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 2.0f);
  ASSERT_NE(b->m_source.get(), nullptr);
  EXPECT_EQ(b->m_source->clip(), b->m_clip);
}

TEST_F(WidgetTest, TextHandlerCases) {
  struct Case {
    UI_TextHandler::textType type;
    const char* in;
    const char* out;
  };
  // The last two cases expect the text back unchanged; sentenceCase does not raise the first
  // letter of "my Stories".
  for (Case c : {Case{UI_TextHandler::textType::allCaps, "my stories", "MY STORIES"},
                 Case{UI_TextHandler::textType::allLower, "My Stories", "my stories"},
                 Case{UI_TextHandler::textType::normal, "My stories", "My stories"},
                 Case{UI_TextHandler::textType::sentenceCase, "my Stories", "my Stories"}}) {
    SCOPED_TRACE(c.in);
    SceneObject* o = nullptr;
    ui::Text* t = nullptr;
    Engine::Get().Build([&] {
      t = ui::Build::Text(canvas, "Label", c.in, 30, Color::white(), {0, 0}, {400, 60});
      o = &t->object();
      auto* h = o->AddComponent<UI_TextHandler>();
      h->m_type = c.type;
      h->m_text = t;
    });
    EXPECT_EQ(t->text, c.out);
  }
}

TEST_F(WidgetTest, CutOffFaderFadesOutAtStartAndInOnF2) {
  SceneObject* o = ui::Build::Node(canvas, "Masked", {0, 0}, {400, 400});
  auto* mask = o->AddComponent<ui::SoftMask>();
  auto* filter = o->AddComponent<GraphicIgnoreRaycast>();
  auto* fader = o->AddComponent<CutOffFader>();
  // At a quarter per frame a fade between 0 and 1 takes four steps, which fits the five frames
  // stepped below.
  fader->FadeSpeed = 0.25f;
  fader->HardBlend = false;
  Frames(1);
  EXPECT_TRUE(fader->InTransistion);
  Frames(4);
  EXPECT_FLOAT_EQ(mask->cutOff, 1.0f);
  EXPECT_FALSE(fader->InTransistion);
  // Once faded out, the object also stops taking the mouse; fading in gives it back.
  EXPECT_FALSE(filter->AcceptMouse);
  EXPECT_FALSE(mask->hardBlend);
  sstest::QueueKey(InputFrame::Kind::KeyDown, "F2");
  Frames(1);
  // Queued a frame after the press, so the engine sees key down and key up in separate frames.
  sstest::QueueKey(InputFrame::Kind::KeyUp, "F2");
  Frames(6);
  EXPECT_FLOAT_EQ(mask->cutOff, 0.0f);
  EXPECT_TRUE(filter->AcceptMouse);
  // The double negative expects a valid location: with AcceptMouse on, the filter lets the raycast
  // through.
  EXPECT_FALSE(filter->IsRaycastLocationValid({0, 0}, nullptr) == false);
}

}  // namespace
}  // namespace navtest
