/*
 * Turns raw input events into the per-frame state that the Input functions read. Events come from
 * QueueInput and from an optional InputSource; PollInput, registered with the engine on first use,
 * applies them in order to one shared State. Held buttons, keys and touches last across polls,
 * while presses, releases, typed text, scroll and pinch last for one. Events that would hide a
 * press made in the same frame are carried over to the next poll, so even a very quick click is
 * seen as a press in one frame and a release in a later one.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Two touches count as one multi-tap when the second begins this soon after the first
// ended, this close to it.
constexpr double kMultiTapSeconds = 0.3;
constexpr float kMultiTapPixels = 40.0f;
// Limits what QueueInput stores between two polls; events past it are dropped.
constexpr size_t kMaxQueued = 100000;
constexpr size_t kMaxTouches = 32;

struct Track {
  Touch touch;
  double lastChange = 0;
  Vec2 framePosition;  // where the touch was at the start of this frame
  bool beganThisFrame = false;
  bool changedThisFrame = false;
  // Several events in one frame: the delta time is measured from the previous frame's change.
  void changed(double now) {
    if (changedThisFrame) return;
    changedThisFrame = true;
    touch.deltaTime = static_cast<float>(now - lastChange);
    lastChange = now;
  }
};

struct State {
  InputSource* source = nullptr;
  bool installed = false;
  std::vector<InputFrame::Event> queued;
  std::vector<InputFrame::Event> carried;  // releases held back to the next frame
  std::vector<Track> tracks;
  std::vector<Touch> touches;
  // Far in the past, so the first touch can't count as a repeated tap.
  double lastTapEnd = -1e9;
  Vec2 lastTapPos;
  int lastTapCount = 0;

  bool mouseHeld[3] = {false, false, false};
  bool mouseDown[3] = {false, false, false};
  bool mouseUp[3] = {false, false, false};
  Vec2 mouse;
  Vec2 scroll;
  Vec2 pinch;

  std::set<Key> held, down, up;
  std::string text, composition;
};

State& st() {
  static State s;
  return s;
}

void ensureInstalled() {
  State& s = st();
  if (s.installed) return;
  s.installed = true;
  Engine::Get().SetInputPoll([] { PollInput(); });
}

// The result points into the tracks vector, so it is good only until a track is added or erased.
Track* findTrack(int id) {
  for (auto& t : st().tracks) {
    if (t.touch.fingerId == id) return &t;
  }
  return nullptr;
}

bool isRelease(InputFrame::Kind k) {
  return k == InputFrame::Kind::FingerUp || k == InputFrame::Kind::FingerCancel || k == InputFrame::Kind::MouseUp ||
         k == InputFrame::Kind::KeyUp;
}

bool isModifier(const std::string& key) {
  return key == "Left Shift" || key == "Right Shift" || key == "Left Ctrl" || key == "Right Ctrl" ||
         key == "Left Alt" || key == "Right Alt";
}

// Despite the name, an out-of-range button becomes -1 rather than the nearest valid one, and
// callers treat -1 as no button.
int clampButton(int b) { return b < 0 || b > 2 ? -1 : b; }

struct ScreenState {
  int w = 1280, h = 720;
  float dpi = 96;
};
ScreenState& screen() {
  static ScreenState s;
  return s;
}
}  // namespace

namespace Input {
int touchCount() { return static_cast<int>(st().touches.size()); }
const Touch& GetTouch(int index) {
  static const Touch kNone{};
  const auto& t = st().touches;
  // A bad index gets an inactive default touch instead of reading past the end. References to real
  // touches last only until the next poll rebuilds the list.
  if (index < 0 || index >= static_cast<int>(t.size())) return kNone;
  return t[index];
}
const std::vector<Touch>& touches() { return st().touches; }

// Button 0 is the primary pointer: the left mouse button or the first touch.
bool GetMouseButton(int b) {
  b = clampButton(b);
  if (b < 0) return false;
  if (st().mouseHeld[b]) return true;
  // Tracks keep the order in which they began, so touches[0] is the oldest one left. When it goes,
  // the next touch takes over as button 0 and, being already under way, reports held without a new
  // press.
  if (b == 0 && !st().touches.empty()) {
    TouchPhase p = st().touches[0].phase;
    return p != TouchPhase::Ended && p != TouchPhase::Canceled;
  }
  return false;
}
bool GetMouseButtonDown(int b) {
  b = clampButton(b);
  if (b < 0) return false;
  if (st().mouseDown[b]) return true;
  return b == 0 && !st().touches.empty() && st().touches[0].phase == TouchPhase::Began;
}
bool GetMouseButtonUp(int b) {
  b = clampButton(b);
  if (b < 0) return false;
  if (st().mouseUp[b]) return true;
  if (b == 0 && !st().touches.empty()) {
    TouchPhase p = st().touches[0].phase;
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
  }
  return false;
}
// While there is any touch, the oldest one hides the real mouse position.
Vec2 mousePosition() { return st().touches.empty() ? st().mouse : st().touches[0].position; }
Vec2 mouseScrollDelta() { return st().scroll; }
Vec2 pinchDelta() { return st().pinch; }

bool GetKey(const Key& k) { return st().held.count(k) != 0; }
bool GetKeyDown(const Key& k) { return st().down.count(k) != 0; }
bool GetKeyUp(const Key& k) { return st().up.count(k) != 0; }
const std::string& inputString() { return st().text; }
const std::string& compositionString() { return st().composition; }
}  // namespace Input

namespace Screen {
int width() { return screen().w; }
int height() { return screen().h; }
float dpi() { return screen().dpi; }
void SetSize(int w, int h) {
  if (w > 0) screen().w = w;
  if (h > 0) screen().h = h;
}
void SetDpi(float dpi) {
  if (dpi > 0 && dpi < 10000) screen().dpi = dpi;
}
}  // namespace Screen

void SetInputSource(InputSource* source) {
  st().source = source;
  ensureInstalled();
}

void QueueInput(InputFrame::Event e) {
  ensureInstalled();
  if (st().queued.size() < kMaxQueued) st().queued.push_back(std::move(e));
}

// Forgets all pending events and held state, but keeps the source and the installed flag so that
// polling goes on without registering again.
void ResetInput() {
  State& s = st();
  InputSource* src = s.source;
  bool installed = s.installed;
  s = State{};
  s.source = src;
  s.installed = installed;
}

void PollInput() {
  State& s = st();
  const double now = Time::unscaledTime();

  // Last frame's ended touches go; the rest start the frame stationary.
  std::erase_if(s.tracks, [](const Track& t) {
    return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
  });
  for (auto& t : s.tracks) {
    t.touch.phase = TouchPhase::Stationary;
    t.touch.deltaPosition = {};
    t.framePosition = t.touch.position;
    t.beganThisFrame = false;
    t.changedThisFrame = false;
  }
  // Only the one-frame edges are cleared here; mouseHeld and held stay until a release arrives.
  for (int b = 0; b < 3; ++b) s.mouseDown[b] = s.mouseUp[b] = false;
  s.down.clear();
  s.up.clear();
  s.text.clear();
  s.scroll = {};
  s.pinch = {};

  InputFrame frame;
  // Carried events go first because they are older than anything queued since; a release must be
  // applied before a newer press of the same button.
  frame.events = std::move(s.carried);
  s.carried.clear();
  for (auto& e : s.queued) frame.events.push_back(std::move(e));
  s.queued.clear();
  if (s.source) s.source->Poll(frame);

  std::set<int> pressedNow;  // fingers/buttons (offset 1000) / keys pressed this frame
  std::set<Key> keysPressedNow;
  bool mousePressedNow = false;
  for (auto& e : frame.events) {
    // Moves after a press in the same frame wait for the next frame, so the press frame
    // sees where the press was: a quick drag that starts on an asset must take that asset,
    // however long the frame was.
    const bool mouseEvent = e.kind == InputFrame::Kind::MouseMove || e.kind == InputFrame::Kind::MouseDown ||
                            e.kind == InputFrame::Kind::MouseUp;
    // Once a button has gone down, all later mouse events of the frame wait, which keeps their
    // order. Down, move, up in one frame gives the press at its own position now, then the move
    // and the release in the next poll.
    if (mouseEvent && mousePressedNow) {
      s.carried.push_back(e);
      continue;
    }
    if (e.kind == InputFrame::Kind::FingerMove) {
      // Only a touch that began in this poll holds its moves back; one from an earlier frame moves
      // right away.
      if (const Track* t = findTrack(e.id); t && t->beganThisFrame) {
        s.carried.push_back(e);
        continue;
      }
    }
    // A release of something pressed in this same frame waits for the next frame, so
    // readers see the press.
    if (isRelease(e.kind)) {
      bool hold = false;
      if (e.kind == InputFrame::Kind::FingerUp || e.kind == InputFrame::Kind::FingerCancel) {
        Track* t = findTrack(e.id);
        // A tap shorter than a frame shows as Began in this frame and as Ended in the next.
        hold = t && t->beganThisFrame;
      } else if (e.kind == InputFrame::Kind::MouseUp) {
        hold = pressedNow.count(1000 + e.id) != 0;
      } else {
        // A chord (Shift+Tab) can reach us split over two frames, its modifier let go in the
        // frame of its key: the modifier counts as held in that frame.
        hold = keysPressedNow.count(e.text) != 0 || (isModifier(e.text) && !keysPressedNow.empty());
      }
      if (hold) {
        s.carried.push_back(e);
        continue;
      }
    }
    switch (e.kind) {
      case InputFrame::Kind::FingerDown: {
        if (Track* t = findTrack(e.id)) {
          if (t->touch.phase == TouchPhase::Ended || t->touch.phase == TouchPhase::Canceled) {
            s.carried.push_back(e);  // the same finger again: a new touch next frame
            break;
          }
          // Down for a finger we still track: treat as a move.
          t->touch.position = e.position;
          // Measured from the start of the frame, not from the previous event, so several moves
          // add up: from x = 10 to 14 and then 19 gives 9, not 5.
          t->touch.deltaPosition = e.position - t->framePosition;
          if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
          break;
        }
        // A finger over the limit gets no track, so its later moves and release find nothing and
        // are ignored too.
        if (s.tracks.size() >= kMaxTouches) break;
        Track t;
        t.touch.fingerId = e.id;
        t.touch.position = e.position;
        t.touch.phase = TouchPhase::Began;
        t.touch.deltaTime = 0;
        // If a single tap ended at 1.00 s, a touch at 1.25 s and 30 pixels away gets tapCount 2;
        // at 1.40 s, or 50 pixels away, it starts again at 1.
        bool again =
            now - s.lastTapEnd <= kMultiTapSeconds && Vec2::Distance(e.position, s.lastTapPos) <= kMultiTapPixels;
        t.touch.tapCount = again ? s.lastTapCount + 1 : 1;
        t.lastChange = now;
        t.framePosition = e.position;
        t.beganThisFrame = true;
        t.changedThisFrame = true;
        s.tracks.push_back(t);
        break;
      }
      case InputFrame::Kind::FingerMove: {
        Track* t = findTrack(e.id);
        if (!t) break;
        t->touch.position = e.position;
        t->touch.deltaPosition = e.position - t->framePosition;
        t->changed(now);
        // Other phases are left alone, so a touch that has ended this frame stays ended and is
        // removed by the next poll.
        if (t->touch.phase == TouchPhase::Stationary) t->touch.phase = TouchPhase::Moved;
        break;
      }
      case InputFrame::Kind::FingerUp:
      case InputFrame::Kind::FingerCancel: {
        Track* t = findTrack(e.id);
        if (!t) break;
        t->touch.deltaPosition = e.position - t->framePosition;
        t->touch.position = e.position;
        t->changed(now);
        t->touch.phase = e.kind == InputFrame::Kind::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
        // A cancelled touch is no tap: it leaves the time, place and count of the last one as they
        // were.
        if (e.kind == InputFrame::Kind::FingerUp) {
          s.lastTapEnd = now;
          s.lastTapPos = e.position;
          s.lastTapCount = t->touch.tapCount;
        }
        break;
      }
      case InputFrame::Kind::MouseDown: {
        int b = clampButton(e.id);
        s.mouse = e.position;
        if (b < 0) break;
        // A repeated down for a button already held does not report a second press.
        if (!s.mouseHeld[b]) s.mouseDown[b] = true;
        s.mouseHeld[b] = true;
        pressedNow.insert(1000 + b);
        mousePressedNow = true;
        break;
      }
      case InputFrame::Kind::MouseUp: {
        int b = clampButton(e.id);
        s.mouse = e.position;
        if (b < 0) break;
        // A release without a known press moves the pointer but is not reported as a button
        // release.
        if (s.mouseHeld[b]) s.mouseUp[b] = true;
        s.mouseHeld[b] = false;
        break;
      }
      case InputFrame::Kind::MouseMove: s.mouse = e.position; break;
      case InputFrame::Kind::Wheel: s.scroll += e.position; break;
      case InputFrame::Kind::Pinch: s.pinch += e.position; break;
      case InputFrame::Kind::KeyDown:
        // Key repeat sends further downs for a held key; only the first one shows in GetKeyDown.
        if (!s.held.count(e.text)) s.down.insert(e.text);
        s.held.insert(e.text);
        keysPressedNow.insert(e.text);
        break;
      case InputFrame::Kind::KeyUp:
        // erase returns 0 for a key that was not held, so a stray release is not reported.
        if (s.held.erase(e.text)) s.up.insert(e.text);
        break;
      case InputFrame::Kind::Text:
        // The size is tested before appending, so a piece of text is taken whole or not at all and
        // a multi-byte character within it is never split.
        if (s.text.size() < 4096) s.text += e.text;
        break;
      // Replaced rather than appended, and not cleared at each poll: the composition stays until
      // another event changes it, such as one with empty text.
      case InputFrame::Kind::Composition: s.composition = e.text; break;
      case InputFrame::Kind::Quit: Engine::Get().RequestQuit(); break;
      case InputFrame::Kind::Close: Engine::Get().RequestClose(); break;
      case InputFrame::Kind::Pause: Engine::Get().SendApplicationPause(true); break;
      case InputFrame::Kind::Resume: Engine::Get().SendApplicationPause(false); break;
    }
  }

  // Readers see this copy, so the touch list changes only here, after all events of the frame have
  // been applied.
  s.touches.clear();
  for (auto& t : s.tracks) s.touches.push_back(t.touch);
}

}  // namespace engine
