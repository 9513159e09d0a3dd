/*
 * Turns scripted finger and mouse gestures into input events; gestures go through Send, which
 * queues one event and then runs one frame.
 */
#include "tests/support/Touch.h"

namespace sstest {

void Queue(engine::InputFrame::Kind kind, int finger, engine::Vec2 px, std::string text) {
  engine::QueueInput({kind, finger, px, std::move(text)});
}

void Touch::Send(engine::InputFrame::Kind kind, engine::Vec2 px, int finger) {
  Queue(kind, finger, px);
  frame_();
}

void Touch::Tap(engine::Vec2 px, int finger) {
  Down(px, finger);
  Up(px, finger);
}

void Touch::Drag(engine::Vec2 from, engine::Vec2 to, int steps, int finger) {
  Down(from, finger);
  // With 4 steps the moves land at 1/4, 1/2, 3/4 and exactly `to`.
  for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (static_cast<float>(i) / steps), finger);
  Up(to, finger);
}

void Touch::Click(engine::Vec2 px) {
  Send(engine::InputFrame::Kind::MouseDown, px);
  Send(engine::InputFrame::Kind::MouseUp, px);
}

}  // namespace sstest
