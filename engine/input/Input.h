#pragma once
// Touches, mouse and keys for the current frame. Positions are in window pixels with the
// origin at the bottom-left and y up. Mouse events synthesised from touches are off; the
// first touch or the left mouse button is the primary pointer (GetMouseButton* / mousePosition
// report it).
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  float deltaTime = 0;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

// Key names follow SDL's key names ("A", "Space", "Up", "F1", "Escape", "Return", "Backspace").
using Key = std::string;

namespace Input {
int touchCount();
const Touch& GetTouch(int index);
const std::vector<Touch>& touches();

bool GetMouseButton(int button);      // held this frame
bool GetMouseButtonDown(int button);  // pressed this frame
bool GetMouseButtonUp(int button);    // released this frame
Vec2 mousePosition();
Vec2 mouseScrollDelta();
// A touchpad's pinch this frame: x the change of the finger distance (a fraction of the pad),
// y the turn in degrees. Touch screens pinch through their touches instead.
Vec2 pinchDelta();

bool GetKey(const Key& k);
bool GetKeyDown(const Key& k);
bool GetKeyUp(const Key& k);
// Text typed this frame (UTF-8) and the IME composition in progress.
const std::string& inputString();
const std::string& compositionString();
}  // namespace Input

// Screen size in pixels (the window, or the headless frame).
namespace Screen {
int width();
int height();
float dpi();
void SetSize(int w, int h);  // the host calls this; tests too
void SetDpi(float dpi);      // the host, from the window's display (default 96)
}  // namespace Screen

// Where the frame's input comes from: SDL events in a window, a script or a test headless.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Called once per frame at the start of the frame; fills the raw events of this frame.
  virtual void Poll(class InputFrame& frame) = 0;
};

// Raw events for one frame; the input module turns them into touches with phases,
// deltas and tap counts, and into mouse/key state.
class InputFrame {
 public:
  enum class Kind {
    FingerDown,
    FingerMove,
    FingerUp,
    FingerCancel,
    MouseDown,
    MouseUp,
    MouseMove,
    Wheel,
    Pinch,  // position: (distance change, degrees)
    KeyDown,
    KeyUp,
    Text,
    Composition,
    Quit,   // quit now (scripts, the system)
    Close,  // the window's close button: the app may ask first
    Pause,
    Resume,  // the app goes to the background / comes back
    FocusLost,
    FocusGained  // the window loses / regains the keyboard focus
  };
  struct Event {
    Kind kind;
    int id = 0;        // finger id, or mouse button (0 left, 1 right, 2 middle)
    Vec2 position;     // pixels, origin bottom-left
    std::string text;  // key name or typed text
  };
  void Push(Event e) { events.push_back(std::move(e)); }
  std::vector<Event> events;
};

void SetInputSource(InputSource* source);  // not owned; nullptr = no input
// Test / script API: events queued here are delivered at the next frame's poll.
void QueueInput(InputFrame::Event e);
// Called by the engine at the start of every frame.
void PollInput();
void ResetInput();

}  // namespace engine
