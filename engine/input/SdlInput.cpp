#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <set>

namespace engine {
namespace {
Vec2 fromWindow(int x, int y) {
  // Pixel rows count down from the top in SDL; ours count up from the bottom.
  return {static_cast<float>(x), static_cast<float>(Screen::height() - 1 - y)};
}
Vec2 fromFinger(float nx, float ny) {
  return {nx * static_cast<float>(Screen::width()), (1.0f - ny) * static_cast<float>(Screen::height())};
}
int button(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}
}  // namespace

void SdlInputSource::ApplyHints() {
  // Fingers and the mouse each reach the engine once, by their own path: a touch that SDL
  // also turned into clicks would press every button twice, and a click turned into a touch
  // would switch the pointer to its touch path on a desktop.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

bool SdlInputSource::IsScreenTouch(int64_t touchId) {
  // Touches SDL made from the mouse come back by the mouse path. A touchpad reports fingers
  // too, but they are not on the screen: its pinch arrives as a gesture instead.
  if (touchId == SDL_MOUSE_TOUCHID) return false;
  // SDL looks devices up only while video runs, and only among those it knows.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
  for (int i = 0, n = SDL_GetNumTouchDevices(); i < n; ++i) {
    if (SDL_GetTouchDevice(i) != touchId) continue;
    const SDL_TouchDeviceType type = SDL_GetTouchDeviceType(touchId);
    return type != SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE && type != SDL_TOUCH_DEVICE_INDIRECT_RELATIVE;
  }
  return true;
}

void SdlInputSource::setWindowSize(int w, int h) { Screen::SetSize(w, h); }

int SdlInputSource::fingerSlot(FingerKey sdlFinger, bool create) {
  auto it = fingers_.find(sdlFinger);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  std::set<int> used;
  for (auto& [k, v] : fingers_) used.insert(v);
  int id = 0;
  while (used.count(id)) ++id;
  fingers_[sdlFinger] = id;
  return id;
}

bool SdlInputSource::Translate(const SDL_Event& e, InputFrame& frame) {
  using K = InputFrame::Kind;
  switch (e.type) {
    case SDL_QUIT: frame.Push({K::Close, 0, {}, {}}); return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setWindowSize(e.window.data1, e.window.data2);
      // A minimised window stands in for an app sent to the background.
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        frame.Push({K::Pause, 0, {}, {}});
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
        frame.Push({K::Resume, 0, {}, {}});
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        frame.Push({e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? K::FocusLost : K::FocusGained, 0, {}, {}});
        return true;
      }
      return false;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!IsScreenTouch(e.tfinger.touchId)) return false;
      const FingerKey key{e.tfinger.touchId, e.tfinger.fingerId};
      const int id = fingerSlot(key, e.type == SDL_FINGERDOWN);
      if (id < 0) return false;
      const Vec2 at = fromFinger(e.tfinger.x, e.tfinger.y);
      if (e.type == SDL_FINGERDOWN) {
        frame.Push({K::FingerDown, id, at, {}});
      } else if (e.type == SDL_FINGERMOTION) {
        frame.Push({K::FingerMove, id, at, {}});
      } else {
        fingers_.erase(key);
        frame.Push({K::FingerUp, id, at, {}});
      }
      return true;
    }
    case SDL_MULTIGESTURE:
      // Screen fingers pinch through the gesture recognizers; only a touchpad's pinch is news.
      if (IsScreenTouch(e.mgesture.touchId) || e.mgesture.touchId == SDL_MOUSE_TOUCHID) return false;
      frame.Push({K::Pinch, 0, {e.mgesture.dDist, e.mgesture.dTheta * kRad2Deg}, {}});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      int b = button(e.button.button);
      if (b < 0) return false;
      frame.Push(
          {e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp, b, fromWindow(e.button.x, e.button.y), {}});
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      frame.Push({K::MouseMove, 0, fromWindow(e.motion.x, e.motion.y), {}});
      return true;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
      float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // Touchpads scroll in fractions of a notch.
      frame.Push({K::Wheel, 0, {sign * e.wheel.preciseX, sign * e.wheel.preciseY}, {}});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return false;
      const char* name = SDL_GetKeyName(e.key.keysym.sym);
      if (!name || !*name) return false;
      frame.Push({e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp, 0, {}, name});
      return true;
    }
    case SDL_TEXTINPUT: frame.Push({K::Text, 0, {}, e.text.text}); return true;
    case SDL_TEXTEDITING: frame.Push({K::Composition, 0, {}, e.edit.text}); return true;
    default: return false;
  }
}

void SdlInputSource::Poll(InputFrame& frame) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e, frame);
}

}  // namespace engine
