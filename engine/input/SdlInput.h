#pragma once
// Input from SDL events in a window. SDL's top-left, y-down window coordinates become
// pixels with the origin at the bottom-left and y up; finger positions (normalised by SDL)
// are scaled to the window's pixel size. SDL's mouse-from-touch and touch-from-mouse
// synthesis must be off (call ApplyHints() before SDL_Init); events it synthesises anyway are
// dropped, so nothing is counted twice.
#include <cstdint>
#include <map>
#include <utility>

#include "engine/input/Input.h"

union SDL_Event;

namespace engine {

class SdlInputSource : public InputSource {
 public:
  static void ApplyHints();
  void Poll(InputFrame& frame) override;
  // Converts one SDL event (tests feed synthetic ones). Returns false when it is not input.
  bool Translate(const SDL_Event& e, InputFrame& frame);
  // Window events that change the size call this (the host sets it; default Screen::SetSize).
  void setWindowSize(int w, int h);
  // Whether SDL's touch device `touchId` is a touch screen (not a touchpad, not the mouse).
  static bool IsScreenTouch(int64_t touchId);

 private:
  // SDL numbers fingers per touch device; two devices may both have a finger 0.
  using FingerKey = std::pair<int64_t, int64_t>;
  int fingerSlot(FingerKey sdlFinger, bool create);
  std::map<FingerKey, int> fingers_;  // (device, SDL finger) -> our small finger id, lowest free
};

}  // namespace engine
