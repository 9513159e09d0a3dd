// The editor's background picker through taps on its buttons.
#include "editor_ui/UI_GSBackgroundHandler.h"
#include "recording/RecordSequence.h"
#include "story/StoryModel.h"
#include "tests/backgrounds/BackgroundFixture.h"
#include "tests/support/LogCapture.h"

namespace navtest {
namespace {

// Taps through the background picker and checks its effect on the shown background, the recorded
// sequence, the music and the host that owns it. The fixture assembles the view by hand and gives
// the picker the manager's own library, while FakeEditor counts the calls the picker makes to its
// host. A test has to call Initialise, then Populate, which creates the buttons, then Layout,
// which puts them where ButtonPx expects them; only then do taps land.
struct FakeEditor : UI_GSBackgroundHost {
  int barHidden = 0;
  int accepted = 0;
  void HideBottomBar() override { ++barHidden; }
  void BackgroundAccepted() override { ++accepted; }
};

class PickerTest : public BackgroundFixture {
 protected:
  void SetUp() override {
    BackgroundFixture::SetUp();
    normal = Picture("border_normal");
    selected = Picture("border_selected");
    // Ids equal list positions, so tapping button i should store id i. The library must be set
    // before the picker takes its pointer to it below.
    UseLibrary({Bg(0, 2, Track("meadow")), Bg(1, 3, Track("forest")), Bg(2, 1, Track("beach"))});
    Engine::Get().Build([&] {
      recorder = Engine::Get().CreateObject("Recorder")->AddComponent<RecordSequence>();
      view = ui::Build::Stretched(canvas, "BackgroundPicker");
      SceneObject* holder = ui::Build::Node(view, "Holder", {0, 100}, {1500, 300});
      accept = ui::Build::Button(view, "Accept", "OK", {0, -350}, {300, 150});
      picker = Engine::Get().CreateObject("Picker")->AddComponent<UI_GSBackgroundHandler>();
      picker->m_view = view;
      picker->m_holder = holder;
      picker->m_acceptAndClose = accept;
      picker->m_library = manager->m_library;
      picker->m_button = UI_GSBackgroundHandler::DefaultButtonTemplate(normal, selected);
    });
    recorder->currentSequence = std::make_shared<Sequence>(0);
    // No entry has id -1, so any id the picker stores shows up as a change.
    recorder->currentSequence->backgroundId = -1;
    Frames(1);
  }
  // Button i sits at x = -400 + 400 i (canvas units) on the holder's line.
  static Vec2 ButtonPx(int i) { return Px({-400.0f + 400.0f * static_cast<float>(i), 100}); }
  UI_BackgroundUpdateButton* ButtonAt(int i) {
    return (*picker->m_buttons)[static_cast<size_t>(i)]->GetComponent<UI_BackgroundUpdateButton>();
  }
  void Layout() {
    for (int i = 0; i < 3; ++i)
      (*picker->m_buttons)[static_cast<size_t>(i)]->GetComponent<ui::RectTransform>()->anchoredPosition = {
          -400.0f + 400.0f * static_cast<float>(i), 0};
    Frames(2);
  }
  // Call this a frame after the tap. selectedFlag() has to be false even for the chosen button,
  // whose state then shows in the animator's bool and the border picture.
  void ExpectOnlySelected(int which) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      UI_BackgroundUpdateButton* b = ButtonAt(i);
      EXPECT_EQ(b->GetComponent<Animator>()->GetBool("Selected"), i == which);
      EXPECT_EQ(b->m_border->sprite, i == which ? selected : normal);
      EXPECT_FALSE(b->selectedFlag());
    }
  }

  SpritePtr normal, selected;
  RecordSequence* recorder = nullptr;
  SceneObject* view = nullptr;
  ui::Button* accept = nullptr;
  UI_GSBackgroundHandler* picker = nullptr;
  FakeEditor editor;
};

TEST_F(PickerTest, TapsSelectOneBackgroundAtATimeAndEnableAccept) {
  picker->Initialise(&editor);
  EXPECT_FALSE(accept->interactable());
  picker->Populate();
  EXPECT_EQ(editor.barHidden, 1);
  EXPECT_TRUE(view->activeSelf());
  ASSERT_TRUE(picker->m_buttons.has_value());
  ASSERT_EQ(picker->m_buttons->size(), 3u);
  Layout();
  EXPECT_EQ(ButtonAt(1)->m_image->sprite, manager->m_library->m_lib[1]->m_fullImage);

  Tap(ButtonPx(1));
  EXPECT_EQ(manager->m_currentBG, manager->m_library->m_lib[1]);
  EXPECT_EQ(recorder->currentSequence->backgroundId, 1);
  EXPECT_TRUE(accept->interactable());
  Frames(1);
  ExpectOnlySelected(1);
  // Gives the crossfade time to bring in the track of background 1.
  Seconds(1.0);
  EXPECT_EQ(music->clip()->name(), "forest");

  Tap(ButtonPx(2));
  Frames(1);
  ExpectOnlySelected(2);
  EXPECT_EQ(recorder->currentSequence->backgroundId, 2);

  // The shown background again: its id is stored again, music and overlay are left alone.
  Seconds(1.0);
  // Clearing the stored id shows that the repeated tap writes it again, while the unchanged play
  // counter shows that the music was not asked for twice.
  recorder->currentSequence->backgroundId = -1;
  const int played = manager->musicPlayed;
  Tap(ButtonPx(2));
  Frames(1);
  EXPECT_EQ(recorder->currentSequence->backgroundId, 2);
  EXPECT_EQ(manager->musicPlayed, played);
  ExpectOnlySelected(2);

  Tap(Px({0, -350}));
  EXPECT_EQ(editor.accepted, 1);
  EXPECT_FALSE(view->activeSelf());
}

TEST_F(PickerTest, ANewSceneRebuildsTheButtonsWithAcceptDisabledAgain) {
  // Created before the first Populate so that it sees both sets of buttons: three added, three
  // removed with the old buttons, three added again, which leaves 3.
  sstest::SubscriptionCount subscribed(UI_BackgroundUpdateButton::e_buttonPressed);
  picker->Initialise(&editor);
  picker->Populate();
  Layout();
  Tap(ButtonPx(0));
  ASSERT_TRUE(accept->interactable());
  // A copy of the references, because rebuilding replaces the picker's list. Each one must turn
  // false once its button is destroyed.
  std::vector<Ref<SceneObject>> old = *picker->m_buttons;

  picker->Initialise(&editor);  // the editor starts the next scene
  EXPECT_FALSE(accept->interactable());
  picker->Populate();
  Frames(1);
  for (auto& o : old) EXPECT_FALSE(o);
  ASSERT_EQ(picker->m_buttons->size(), 3u);
  EXPECT_EQ(subscribed.added(), 3) << "destroyed buttons unsubscribed";

  // The accept button still runs once per tap after a second Initialise.
  Layout();
  Tap(ButtonPx(1));
  Tap(Px({0, -350}));
  // A second listener left by the repeated Initialise would make this 2.
  EXPECT_EQ(editor.accepted, 1);
  // Clearing leaves the optional without a value, not with an empty list.
  picker->ClearList();
  EXPECT_FALSE(picker->m_buttons.has_value());
}

}  // namespace
}  // namespace navtest
