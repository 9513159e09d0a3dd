#pragma once
// Scripted fingers: each event goes through the engine's real input queue and the caller's
// frame function runs once after it, as a device would deliver one event per frame.
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace sstest {

// Queues one event without stepping.
void Queue(engine::InputFrame::Kind kind, int finger, engine::Vec2 px, std::string text = {});
// A key press or a text entry, queued without stepping.
inline void QueueKey(engine::InputFrame::Kind kind, const std::string& key) { Queue(kind, 0, {}, key); }

class Touch {
 public:
  // `frame` advances the engine by one frame (each suite keeps its own clock).
  explicit Touch(std::function<void()> frame) : frame_(std::move(frame)) {}

  void Send(engine::InputFrame::Kind kind, engine::Vec2 px, int finger = 0);
  void Down(engine::Vec2 px, int finger = 0) { Send(engine::InputFrame::Kind::FingerDown, px, finger); }
  void Move(engine::Vec2 px, int finger = 0) { Send(engine::InputFrame::Kind::FingerMove, px, finger); }
  void Up(engine::Vec2 px, int finger = 0) { Send(engine::InputFrame::Kind::FingerUp, px, finger); }
  // Down and up on the same spot, a frame each.
  void Tap(engine::Vec2 px, int finger = 0);
  // Down at `from`, `steps` moves (a frame each) to `to`, up at `to`.
  void Drag(engine::Vec2 from, engine::Vec2 to, int steps, int finger = 0);
  // Mouse button down and up on the same spot, a frame each.
  void Click(engine::Vec2 px);

 private:
  std::function<void()> frame_;
};

}  // namespace sstest
