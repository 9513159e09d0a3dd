/*
 * Checks how raw input events become the state that Input shows for one frame. Tests queue events
 * with q(), run a 0.02 s frame with step() and then read the getters, so a queued event has no
 * effect before the next step. Presses, releases and moves that arrive together are spread over
 * frames so that none is lost. The last tests cover the other ways in: script text, a script
 * source, SDL events, and pause and resume. The input source is shared by the whole program, so
 * the fixture resets it around each test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptInput.h"
#include "engine/input/SdlInput.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"

using namespace engine;
using K = InputFrame::Kind;

namespace {
class InputTest : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    SetInputSource(nullptr);
    // The fixed size matters to the SDL test, which turns window coordinates into pixels of an 800
    // by 600 screen.
    Screen::SetSize(800, 600);
  }
  void TearDown() override {
    // The script test hands over a pointer to a local that is gone by now, so the source is
    // cleared before the base class tears down.
    SetInputSource(nullptr);
    sstest::EngineTest::TearDown();
  }
  // The id is the finger for touch events and the button for mouse events; the text carries a key
  // name or typed text.
  static void q(K k, int id, Vec2 p, std::string text = {}) { QueueInput({k, id, p, std::move(text)}); }
  void step() { e.Step(0.02); }
  Engine& e = Engine::Get();
};
}  // namespace

TEST_F(InputTest, TouchPhasesDeltasAndPrimaryPointer) {
  q(K::FingerDown, 3, {100, 100});
  step();
  ASSERT_EQ(Input::touchCount(), 1);
  // GetTouch takes a position in the list of current touches, not a finger id: finger 3 is touch 0
  // here.
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 3);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.tapCount, 1);
  // The touch also drives mouse button 0 and the mouse position, so code written for a mouse works
  // with a finger.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{100, 100}));

  step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));

  q(K::FingerMove, 3, {110, 100});
  q(K::FingerMove, 3, {130, 90});
  step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  // Moves within one frame merge into one delta: (130, 90) less the old (100, 100) is (30, -10).
  EXPECT_EQ(t.deltaPosition, (Vec2{30, -10}));
  EXPECT_NEAR(t.deltaTime, 0.04f, 1e-4);  // since the touch last changed, two frames ago

  q(K::FingerUp, 3, {130, 90});
  step();
  // A lifted finger stays in the list for one frame as Ended, so that the release can be seen, and
  // is gone in the next.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenInTwo) {
  q(K::FingerDown, 0, {10, 10});
  q(K::FingerUp, 0, {10, 10});
  q(K::MouseDown, 1, {5, 5});
  q(K::MouseUp, 1, {5, 5});
  q(K::KeyDown, 0, {}, "Space");
  q(K::KeyUp, 0, {}, "Space");
  // This frame shows only the three presses. Their releases are held back, since a press and
  // release taken together would cancel out unseen.
  step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetKeyDown("Space"));
  EXPECT_TRUE(Input::GetKey("Space"));
  step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_TRUE(Input::GetKeyUp("Space"));
  // In the frame of the release GetKeyUp is true and GetKey already false.
  EXPECT_FALSE(Input::GetKey("Space"));
  step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKeyUp("Space"));
}

// A slow frame can hold a press and the first moves of a drag: the press frame must still
// see where the press was, or a quick drag starts beside the asset it began on.
TEST_F(InputTest, MovesAfterAPressWaitForTheNextFrame) {
  // A move queued before the press is not held back; the press then sets its own position, (50,
  // 50).
  q(K::MouseMove, 0, {40, 40});
  q(K::MouseDown, 0, {50, 50});
  q(K::MouseMove, 0, {90, 50});
  q(K::MouseMove, 0, {130, 50});
  step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{50, 50}));
  step();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  // Both held moves are applied in this one frame, so the pointer ends at the last of them.
  EXPECT_EQ(Input::mousePosition(), (Vec2{130, 50}));
  q(K::MouseUp, 0, {130, 50});
  step();

  q(K::FingerDown, 4, {200, 200});
  q(K::FingerMove, 4, {260, 200});
  step();
  ASSERT_EQ(Input::touchCount(), 1);
  // The same rule holds for a finger: Began keeps the place of the press, and the move shows up a
  // frame later as Moved.
  EXPECT_EQ(Input::GetTouch(0).position, (Vec2{200, 200}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  step();
  EXPECT_EQ(Input::GetTouch(0).position, (Vec2{260, 200}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
}

// Shift+Tab from a window can arrive as Shift down, then Tab and Shift up together.
TEST_F(InputTest, AModifierLetGoWithItsKeyStillCountsForThatFrame) {
  q(K::KeyDown, 0, {}, "Left Shift");
  step();
  q(K::KeyDown, 0, {}, "Tab");
  q(K::KeyUp, 0, {}, "Tab");
  q(K::KeyUp, 0, {}, "Left Shift");
  step();
  EXPECT_TRUE(Input::GetKeyDown("Tab"));
  // Tab went down and up in one frame, so its release waits, and the Shift release queued behind
  // it waits too. If Shift let go at once, the frame would show a plain Tab.
  EXPECT_TRUE(Input::GetKey("Left Shift"));
  step();
  EXPECT_FALSE(Input::GetKey("Left Shift"));
  EXPECT_FALSE(Input::GetKey("Tab"));
  // Alone, a modifier lets go at once.
  q(K::KeyDown, 0, {}, "Left Shift");
  step();
  q(K::KeyUp, 0, {}, "Left Shift");
  step();
  EXPECT_FALSE(Input::GetKey("Left Shift"));
}

TEST_F(InputTest, TapCountGrowsForQuickNearbyTaps) {
  // Presses, reads the count in the press frame and releases. The last step lets the ended touch
  // leave the list, so the next tap starts a new one.
  auto tap = [&](Vec2 p) {
    q(K::FingerDown, 0, p);
    step();
    int n = Input::GetTouch(0).tapCount;
    q(K::FingerUp, 0, p);
    step();
    step();
    return n;
  };
  EXPECT_EQ(tap({100, 100}), 1);
  // Five pixels away and a few frames later still counts as the same series; the next tap, 195
  // pixels off, starts again at 1.
  EXPECT_EQ(tap({105, 100}), 2);
  EXPECT_EQ(tap({300, 100}), 1);        // too far
  for (int i = 0; i < 20; ++i) step();  // too late
  EXPECT_EQ(tap({300, 100}), 1);
}

TEST_F(InputTest, MouseKeysAndText) {
  q(K::MouseMove, 0, {40, 50});
  q(K::MouseDown, 0, {40, 50});
  q(K::Wheel, 0, {0, 2});
  q(K::Text, 0, {}, "ab");
  // These two bytes form one UTF-8 character; they are appended to the earlier text unchanged.
  q(K::Text, 0, {}, "\xd8\xb9");
  q(K::KeyDown, 0, {}, "F1");
  step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{40, 50}));
  EXPECT_EQ(Input::mouseScrollDelta(), (Vec2{0, 2}));
  EXPECT_EQ(Input::inputString(), "ab\xd8\xb9");
  EXPECT_TRUE(Input::GetKeyDown("F1"));
  step();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetKey("F1"));
  EXPECT_FALSE(Input::GetKeyDown("F1"));
  // Text and wheel movement belong to a single frame, while a held button or key carries on.
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_EQ(Input::mouseScrollDelta(), (Vec2{0, 0}));
  q(K::MouseUp, 0, {41, 50});
  q(K::Quit, 0, {});
  step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(e.quitRequested());
}

TEST_F(InputTest, ScriptLinesParseOrAreSkipped) {
  struct Case {
    const char* line;
    size_t events;
  };
  {
    sstest::QuietLog quiet;
    // Each case pairs a line with the number of events it makes. A tap or key makes two, press and
    // release; a drag over 4 frames makes six: down, four moves, up. Frames count from 1, key
    // names may contain spaces, and a line with missing, surplus or out-of-range values gives
    // nothing at all.
    for (Case c : {Case{"frame 10 down 0 640 360", 1},
                   {"frame 12 move 0 700 360.5", 1},
                   {"frame 20 up 0 700 360", 1},
                   {"frame 3 tap 1 5 5", 2},
                   {"frame 3 drag 0 0 0 100 50 4", 6},
                   {"frame 1 key Left Shift", 2},
                   {"frame 1 keydown A", 1},
                   {"frame 1 text hello world", 1},
                   {"frame 2 mousedown 0 1 2", 1},
                   {"frame 2 wheel 0 -1", 1},
                   {"frame 9 quit", 1},
                   {"frame 9 pause", 1},
                   {"frame 9 resume", 1},
                   {"  # comment", 0},
                   {"", 0},
                   {"frame 0 down 0 1 1", 0},
                   {"frame x down 0 1 1", 0},
                   {"frame 1 down 0 1", 0},
                   {"frame 1 down 0 1 1 extra", 0},
                   {"frame 1 hover 0 1 1", 0},
                   {"frame 1 mousedown 7 1 1", 0},
                   {"frame 1 down 0 nan 1", 0},
                   {"frame 1 drag 0 0 0 1 1 0", 0},
                   {"frame 1 text", 0},
                   {"down 0 1 1", 0}}) {
      EXPECT_EQ(ParseInputScript(c.line).events.size(), c.events) << c.line;
    }
  }
  auto r = ParseInputScript("frame 3 drag 0 0 0 100 50 4\n");
  ASSERT_EQ(r.events.size(), 6u);
  EXPECT_EQ(r.events[2].frame, 5);
  // The drag presses on frame 3, moves on frames 4 to 7 and lifts on frame 8. Event 2 is the
  // second of four moves, so it is half way to (100, 50).
  EXPECT_EQ(r.events[2].event.position, (Vec2{50, 25}));
  EXPECT_EQ(r.events[5].frame, 8);
  EXPECT_EQ(r.events[5].event.kind, K::FingerUp);
}

TEST_F(InputTest, ScriptSourceDeliversOnItsFrames) {
  ScriptParseResult r;
  {
    sstest::QuietLog quiet;
    // The lines are out of frame order and one ends in a carriage return. The down on frame 2 must
    // still come before the up on frame 3, and the bad line is counted without stopping the rest.
    r = ParseInputScript("frame 3 up 0 20 20\r\nbad line\nframe 2 down 0 10 10\nframe 3 key Escape\n");
  }
  EXPECT_EQ(r.badLines, 1);
  ScriptInputSource src(r.events);
  SetInputSource(&src);
  step();
  EXPECT_EQ(Input::touchCount(), 0);
  step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetKeyDown("Escape"));
  // The release of Escape is still to come, so the source is not finished until the fourth frame
  // has delivered it.
  EXPECT_FALSE(src.finished());
  step();
  EXPECT_TRUE(Input::GetKeyUp("Escape"));
  EXPECT_TRUE(src.finished());
}

TEST_F(InputTest, SdlEventsBecomeBottomLeftPixels) {
  SdlInputSource sdl;
  InputFrame f;
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.x = 10;
  // SDL counts y down from the top, so row 0 of a 600 pixel high screen becomes 599 from the
  // bottom.
  ev.button.y = 0;
  EXPECT_TRUE(sdl.Translate(ev, f));
  ev.button.which = SDL_TOUCH_MOUSEID;  // synthesised from a touch: ignored
  EXPECT_FALSE(sdl.Translate(ev, f));
  SDL_Event fin{};
  fin.type = SDL_FINGERDOWN;
  // The large SDL id is replaced by a small one, and the first finger gets 0.
  fin.tfinger.fingerId = 987654321;
  fin.tfinger.x = 0.25f;
  // SDL gives finger positions as fractions of the window: 0.25 * 800 is 200, and (1 - 0.25) * 600
  // is 450.
  fin.tfinger.y = 0.25f;
  EXPECT_TRUE(sdl.Translate(fin, f));
  fin.type = SDL_FINGERUP;
  EXPECT_TRUE(sdl.Translate(fin, f));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  EXPECT_TRUE(sdl.Translate(key, f));
  key.key.repeat = 1;
  EXPECT_FALSE(sdl.Translate(key, f));
  // Six events were offered; the mouse event made from a touch and the key repeat left nothing
  // behind.
  ASSERT_EQ(f.events.size(), 4u);
  EXPECT_EQ(f.events[0].kind, K::MouseDown);
  EXPECT_EQ(f.events[0].position, (Vec2{10, 599}));
  EXPECT_EQ(f.events[1].kind, K::FingerDown);
  EXPECT_EQ(f.events[1].id, 0);
  EXPECT_EQ(f.events[1].position, (Vec2{200, 450}));
  EXPECT_EQ(f.events[2].kind, K::FingerUp);
  EXPECT_EQ(f.events[3].text, "Space");
}

TEST_F(InputTest, PauseAndResumeReachComponentsOncePerChange) {
  struct Pausable : Component {
    std::vector<bool> calls;
    void OnApplicationPause(bool p) override { calls.push_back(p); }
  };
  auto* p = e.CreateObject("p")->AddComponent<Pausable>();
  auto* off = e.CreateObject("off")->AddComponent<Pausable>();
  off->object().SetActive(false);
  q(K::Pause, 0, {});
  // The second pause changes nothing, so the component hears of it once.
  q(K::Pause, 0, {});
  step();
  EXPECT_TRUE(e.applicationPaused());
  q(K::Resume, 0, {});
  step();
  EXPECT_EQ(p->calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(off->calls.empty());
}
