#pragma once
// One reusable record per finger. Recognizers track a finger by holding a pointer to its
// record, so "is this touch tracked" is a pointer comparison.
#include <string>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

class GKTouch {
 public:
  explicit GKTouch(int fingerId) : fingerId_(fingerId) {}

  int fingerId() const { return fingerId_; }
  engine::Vec2 position;
  engine::Vec2 deltaPosition;
  float deltaTime = 0;
  int tapCount = 0;
  engine::TouchPhase phase = engine::TouchPhase::Ended;

  GKTouch& populateWithTouch(const engine::Touch& touch);
  std::string ToString() const;

 private:
  int fingerId_;
};

const char* ToString(engine::TouchPhase p);
std::string ToString(engine::Vec2 v);
