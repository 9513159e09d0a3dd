#pragma once
// Input from SDL events in a window. SDL's top-left, y-down window coordinates become
// pixels with the origin at the bottom-left and y up; finger positions (normalised by SDL)
// are scaled to the window's pixel size. SDL's mouse-from-touch and touch-from-mouse
// synthesis must be off: call ApplyHints() before SDL_Init.
#include <cstdint>
#include <map>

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

 private:
  int fingerSlot(int64_t sdlFinger, bool create);
  std::map<int64_t, int> fingers_;  // SDL finger id -> our small finger id
};

}  // namespace engine
