#pragma once
// Scripted input for headless runs: a text file of timed events.
//
// One event per line; blank lines and lines starting with '#' are ignored. Frames count from
// 1 (the first Engine::Step). Positions are pixels, origin bottom-left, y up.
//
//   frame <n> down <finger> <x> <y>       finger touches
//   frame <n> move <finger> <x> <y>       finger moves
//   frame <n> up <finger> <x> <y>         finger lifts
//   frame <n> cancel <finger> <x> <y>     touch cancelled
//   frame <n> tap <finger> <x> <y>        down at n, up at n+1
//   frame <n> drag <finger> <x0> <y0> <x1> <y1> <frames>
//                                          down at n, evenly spaced moves over the next <frames>
//                                          frames ending at (x1, y1), up one frame later
//   frame <n> mousedown <button> <x> <y>  button 0 left, 1 right, 2 middle
//   frame <n> mouseup <button> <x> <y>
//   frame <n> mousemove <x> <y>
//   frame <n> wheel <dx> <dy>
//   frame <n> pinch <distance> <degrees>  a touchpad's pinch (distance change, turn)
//   frame <n> keydown <key name>          SDL key names: A, Space, Left, F1, Escape, ...
//   frame <n> keyup <key name>
//   frame <n> key <key name>              down at n, up at n+1
//   frame <n> text <text>                 typed text: the rest of the line (UTF-8)
//   frame <n> quit                        asks the app to quit
//   frame <n> close                       the window's close button (the app may ask first)
//   frame <n> pause                       the app goes to the background (OnApplicationPause(true))
//   frame <n> resume                      and comes back (OnApplicationPause(false))
//   frame <n> blur                        the window loses the focus (OnApplicationFocus(false))
//   frame <n> focus                       and gets it back (OnApplicationFocus(true))
//
// A damaged line is logged with its number and skipped; the rest still plays. Files over
// 4 MiB or 200000 events are refused.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

struct ScriptedEvent {
  int frame = 0;
  InputFrame::Event event;
};

struct ScriptParseResult {
  std::vector<ScriptedEvent> events;  // sorted by frame, file order within a frame
  int badLines = 0;
};

ScriptParseResult ParseInputScript(const std::string& text);

class ScriptInputSource : public InputSource {
 public:
  ScriptInputSource() = default;
  explicit ScriptInputSource(std::vector<ScriptedEvent> events);
  // False (and logged) when the file cannot be read or is too large.
  bool Load(const std::filesystem::path& file);
  void Poll(InputFrame& frame) override;
  // True once every event has been delivered.
  bool finished() const { return next_ >= events_.size(); }
  // The frame of the last event (0 when empty).
  int lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

 private:
  std::vector<ScriptedEvent> events_;
  size_t next_ = 0;
};

}  // namespace engine
