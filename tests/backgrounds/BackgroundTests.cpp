// Layers, music crossfade and the animated overlay of backgrounds.
#include "menu_ui/UI_ScreenHandler.h"
#include "tests/backgrounds/BackgroundFixture.h"

namespace navtest {
namespace {

// Drives the background manager through SetBackground and checks the pictures, the music and the
// overlay after a set number of simulated frames. Tests build backgrounds with Bg, mostly hand
// them over as a library with UseLibrary, then select one by id or by pointer. Layer pictures
// change within the call itself, while fades and animations need frames to pass, so checks on them
// follow Frames or Seconds. Overlay tests also watch the static flag s_isTransitioning, which is
// up while one background gives way to the next and which waiting routines depend on.
class BackgroundTest : public BackgroundFixture {};

TEST_F(BackgroundTest, LayersAreSwappedAndLeftoverLayersCleared) {
  auto four = Bg(0, 4, nullptr), two = Bg(1, 2, nullptr);
  UseLibrary({four, two});
  manager->SetBackground(0, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->m_bgElements[i]->sprite, four->m_images[i]) << i;
  // Going from four layers to two must empty slots 2 and 3, or pictures of the old background
  // would stay on screen with the new one.
  manager->SetBackground(1, false);
  EXPECT_EQ(manager->m_bgElements[0]->sprite, two->m_images[0]);
  EXPECT_EQ(manager->m_bgElements[1]->sprite, two->m_images[1]);
  EXPECT_EQ(manager->m_bgElements[2]->sprite, nullptr);
  EXPECT_EQ(manager->m_bgElements[3]->sprite, nullptr);
  EXPECT_EQ(manager->m_currentBG, two);
  // The lookups go by id in the library and not by what is shown: id 0 still answers while
  // background 1 is up, and id 7, which has no entry, gives null.
  EXPECT_EQ(manager->GetPreviewImage(0), four->m_fullImage);
  EXPECT_EQ(manager->GetBackgroundLayer(1), two->m_images[0]);
  EXPECT_EQ(manager->GetPreviewImage(7), nullptr);
}

TEST_F(BackgroundTest, IdsAreRecordedTheLastEntryWinsAndUnknownIdsKeepTheShownBackground) {
  // Two entries share id 5 with another one between them, so the result depends on library order:
  // the lookup has to return the one added last.
  auto first = Bg(5, 1, nullptr), later = Bg(5, 2, nullptr), other = Bg(6, 1, nullptr);
  UseLibrary({first, other, later});
  manager->SetBackground(5, true);
  EXPECT_EQ(manager->m_currentBG, later);
  // Overwriting the stored id makes the second call's write visible, since the background itself
  // does not change.
  manager->m_backgroundId = 0;
  manager->SetBackground(5, true);
  EXPECT_EQ(manager->m_backgroundId, 5) << "recorded even when already shown";
  // An id without an entry is still stored, so m_backgroundId can be 99 while m_currentBG remains
  // the background of id 5.
  manager->SetBackground(99, true);
  EXPECT_EQ(manager->m_backgroundId, 99);
  EXPECT_EQ(manager->m_currentBG, later);
  manager->SetBackground(BackgroundPtr{}, true);
  EXPECT_EQ(manager->m_currentBG, later);
}

TEST_F(BackgroundTest, SameBackgroundOrSameTrackDoesNotRestartTheMusic) {
  auto a = Bg(0, 1, Track("meadow")), sameTrack = Bg(1, 1, Track("meadow")), silent = Bg(2, 1, nullptr);
  UseLibrary({a, sameTrack, silent});
  manager->SetBackground(0, true);
  Seconds(1.0);
  ASSERT_EQ(music->clip()->name(), "meadow");
  ASSERT_TRUE(music->isPlaying());
  const int played = manager->musicPlayed;
  // Moving the play position to 0.7 s gives a mark: a restart would drop the time back towards 0
  // and fail the comparison with this value further down.
  music->setTime(0.7f);
  const float at = music->time();

  manager->SetBackground(0, true);  // already shown: nothing at all
  EXPECT_EQ(manager->musicPlayed, played);
  manager->SetBackground(1, true);  // another background with the same track
  // The counter goes up for a request with the same track too, so it counts requests to play and
  // not actual restarts.
  EXPECT_EQ(manager->musicPlayed, played + 1);
  Frames(3);
  EXPECT_FALSE(manager->m_musicRoutine.running());
  EXPECT_FLOAT_EQ(music->volume(), 1.0f);
  EXPECT_GE(music->time(), at) << "not restarted";
  auto clipBefore = music->clip();
  manager->SetBackground(2, true);  // no track: the music goes on
  Frames(3);
  EXPECT_EQ(music->clip(), clipBefore);
  EXPECT_EQ(manager->musicPlayed, played + 1);
}

// One crossfade from a playing track, stepped at the given frame rate. Frame 0 is the call.
struct FadeCase {
  float T;
  int fps;
  // Volume of the source when the fade begins. The fade must end on this value, not on 1.
  float v0;
  int switchFrame;   // first frame that ends with the new track on the source
  int restoreFrame;  // first frame that ends with the volume back at v0
};

// Each case sets up its own old and new track, named by a shared number, and steps frame by frame.
// The loop notes the first frame with the new track and the first with the volume restored, then
// compares both with the table.
TEST_F(BackgroundTest, CrossfadeTiming) {
  const FadeCase cases[] = {
      {0.2f, 60, 1.0f, 8, 12},  {0.2f, 30, 1.0f, 5, 6}, {0.2f, 60, 0.5f, 7, 12},
      {0.5f, 60, 0.8f, 11, 27}, {0.0f, 60, 1.0f, 1, 1},
  };
  int id = 0;
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.T << " fps " << c.fps << " v0 " << c.v0);
    config->m_crossFadeTime = c.T;
    music->setClip(Track("old" + std::to_string(id)));
    music->setVolume(c.v0);
    music->Play();
    Engine::Get().Step(1.0 / c.fps);  // the call comes within a frame of this length
    auto bg = Bg(id, 1, Track("new" + std::to_string(id)));
    ++id;
    // The background is passed by pointer, so it needs no library entry.
    manager->SetBackground(bg, false);
    // 0 means the track changed within the call itself, -1 that it has not been seen yet. A value
    // still at -1 after the loop fails the comparison with the table.
    int switched = music->clip()->name().rfind("new", 0) == 0 ? 0 : -1;
    int restored = -1;
    float last = music->volume();
    for (int frame = 1; frame <= 60 && restored < 0; ++frame) {
      Engine::Get().Step(1.0 / c.fps);
      const bool isNew = music->clip()->name().rfind("new", 0) == 0;
      if (!isNew) {
        EXPECT_LE(music->volume(), last) << "fading out at frame " << frame;
      } else if (switched < 0) {
        switched = frame;
        EXPECT_TRUE(music->isPlaying());
      }
      // The new track must be on the source as well, because the old one also starts at v0. The
      // comparison is exact: the fade has to land on v0, not merely near it.
      if (isNew && music->volume() == c.v0) restored = frame;
      EXPECT_LE(music->volume(), c.v0);
      last = music->volume();
    }
    EXPECT_EQ(switched, c.switchFrame);
    EXPECT_EQ(restored, c.restoreFrame);
    // The extra frame covers a fade time of 0, where the bound is 0 + 1 = 1 and the change happens
    // on frame 1. For 0.5 s at 60 fps the bound is 31, and the table expects 27.
    EXPECT_LE(restored, static_cast<int>(std::ceil(c.T * c.fps)) + 1) << "whole fade within T";
    Frames(2);
    EXPECT_FALSE(manager->m_musicRoutine.running());
  }
}

// A fade that replaces another must not take the current, lowered volume as its target, or each
// interruption would leave the music quieter.
TEST_F(BackgroundTest, InterruptedCrossfadesReturnToTheFullVolume) {
  auto a = Bg(0, 1, Track("a")), b = Bg(1, 1, Track("b")), c = Bg(2, 1, Track("c"));
  UseLibrary({a, b, c});
  manager->SetBackground(0, false);
  Seconds(1.0);
  ASSERT_FLOAT_EQ(music->volume(), 1.0f);

  // a -> b, cut short by c: c comes in at the full volume, not the half-faded one.
  manager->SetBackground(1, false);
  Frames(4);
  // Proves the fade is under way, otherwise the next call would interrupt nothing.
  ASSERT_LT(music->volume(), 0.9f);
  manager->SetBackground(2, false);
  Seconds(1.0);
  EXPECT_EQ(music->clip()->name(), "c");
  EXPECT_FLOAT_EQ(music->volume(), 1.0f);

  // c -> a, cut short by going back to c before a came in: c fades back up.
  manager->SetBackground(0, false);
  Frames(4);
  // The old track must still be on the source here, so that going back to it meets a fade-out and
  // not a finished change.
  ASSERT_EQ(music->clip()->name(), "c");
  ASSERT_LT(music->volume(), 0.9f);
  manager->SetBackground(2, false);
  Seconds(1.0);
  EXPECT_EQ(music->clip()->name(), "c");
  EXPECT_FLOAT_EQ(music->volume(), 1.0f);
}

class OverlayTest : public BackgroundFixture {
 protected:
  void SetUp() override {
    BackgroundFixture::SetUp();
    Engine::Get().RegisterTemplate({"test_overlay", [](SceneObject& r) {
                                      r.AddComponent<Animator>(AnimatorControllers::Get("bg_overlay"));
                                      r.AddComponent<UI_BGAnimationHandler>();
                                      Engine::Get().CreateObject("Piece", &r)->AddComponent<SpriteRenderer>();
                                    }});
    // An overlay built without the handler (it is added when the copy is made).
    Engine::Get().RegisterTemplate(
        {"bare_overlay", [](SceneObject& r) { r.AddComponent<Animator>(AnimatorControllers::Get("bg_overlay")); }});
  }
};

TEST_F(OverlayTest, IntroPlaysOnAnimatedChangeAndTheNextChangeRemovesTheOverlay) {
  auto withOverlay = Bg(0, 1, nullptr, "test_overlay"), plain = Bg(1, 1, nullptr),
       bare = Bg(2, 1, nullptr, "bare_overlay");
  UseLibrary({withOverlay, plain, bare});
  // The manager's own animator, separate from the one on the overlay. It runs the change-over
  // state that takes the flag down.
  Animator* root = manager->m_anim.get();

  manager->SetBackground(0, true);
  ASSERT_TRUE(manager->m_animHandler);
  // This reference turns false once the object is destroyed. It is taken now because m_animHandler
  // is emptied by the next change, before the object itself goes.
  Ref<SceneObject> overlay(&manager->m_animHandler->object());
  EXPECT_EQ(overlay->transform().position().x, 0.0f);
  Frames(1);
  EXPECT_TRUE(overlay->GetComponent<Animator>()->IsInState("Intro"));
  EXPECT_TRUE(root->IsInState("Go"));
  Seconds(0.7);
  EXPECT_TRUE(overlay->GetComponent<Animator>()->IsInState("Shown"));

  // The change raises the flag; the overlay is gone at the end of the frame; the root's
  // change-over state clears the flag when it ends.
  struct Waiter : Component {
    bool done = false;
    Routine Run() {
      co_await UI_ScreenHandler::WaitforBG();
      done = true;
    }
  };
  // The waiter sits on an object of its own, so its routine does not end with the overlay.
  auto* waiter = Engine::Get().CreateObject("Waiter")->AddComponent<Waiter>();
  manager->SetBackground(1, true);
  EXPECT_TRUE(UI_BGAnimationHandler::s_isTransitioning);
  EXPECT_FALSE(manager->m_animHandler);
  waiter->StartRoutine(waiter->Run());
  Frames(1);
  EXPECT_FALSE(overlay) << "destroyed at the end of the frame";
  Seconds(0.3);
  // The overlay is already gone but the flag is still up, so destroying the overlay is not what
  // ends the wait in WaitforBG.
  EXPECT_TRUE(UI_BGAnimationHandler::s_isTransitioning);
  EXPECT_FALSE(waiter->done);
  Seconds(0.4);
  EXPECT_FALSE(UI_BGAnimationHandler::s_isTransitioning);
  EXPECT_TRUE(waiter->done);

  // An instant change shows no overlay; a template without handler gets one.
  manager->SetBackground(0, false);
  EXPECT_FALSE(manager->m_animHandler);
  Frames(1);
  // An instant change sends the root animator to Set, where the animated one went to Go.
  EXPECT_TRUE(root->IsInState("Set"));
  manager->SetBackground(2, true);
  ASSERT_TRUE(manager->m_animHandler);
  EXPECT_NE(manager->m_animHandler->object().GetComponent<Animator>(), nullptr);
}

// Runs the handler without the manager changing backgrounds. The outro shrinks the object, and its
// end both destroys it and lowers the flag: at 0.2 s it is still there, by 0.5 s it is gone.
TEST_F(OverlayTest, OutroEndsWithBGRemoverAndClearsTheFlag) {
  SceneObject* o = Engine::Get().Instantiate(*Engine::Get().FindTemplate("test_overlay"));
  Ref<SceneObject> ref(o);
  auto* h = o->GetComponent<UI_BGAnimationHandler>();
  ASSERT_TRUE(o->GetComponent<Animator>()->HasParameter("Intro"));
  ASSERT_TRUE(h->OnMessage("PlayIntro", ""));
  Seconds(0.6);
  EXPECT_TRUE(o->GetComponent<Animator>()->IsInState("Shown"));
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.0f);
  h->PlayOutro();
  EXPECT_TRUE(UI_BGAnimationHandler::s_isTransitioning);
  Seconds(0.2);
  ASSERT_TRUE(ref);
  EXPECT_LT(o->transform().localScale().x, 1.0f);
  Seconds(0.3);
  EXPECT_FALSE(ref) << "BGRemover destroyed it";
  EXPECT_FALSE(UI_BGAnimationHandler::s_isTransitioning);
}

TEST_F(BackgroundTest, ManagerWithoutRootAnimatorDoesNotLeaveTheFlagUp) {
  Engine::Get().RegisterTemplate({"o", [](SceneObject& r) { r.AddComponent<UI_BGAnimationHandler>(); }});
  UseLibrary({Bg(0, 1, nullptr, "o"), Bg(1, 1, nullptr)});
  // With no root animator there is no state whose end could lower the flag, so the change must not
  // leave it raised, or a routine in WaitforBG would wait forever.
  manager->m_anim.reset();
  manager->SetBackground(0, true);
  manager->SetBackground(1, true);
  EXPECT_FALSE(UI_BGAnimationHandler::s_isTransitioning);
}

}  // namespace
}  // namespace navtest
