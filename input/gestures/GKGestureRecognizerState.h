#pragma once
// States shared by every gesture recognizer. Failed and Recognized are transient: the
// state setter resets the recognizer in the same call.
#include <cstdint>

enum class GKGestureRecognizerState : int32_t {
  Possible = 0,
  Began = 1,
  Failed = 2,
  RecognizedAndStillRecognizing = 3,
  Recognized = 4,
};

const char* ToString(GKGestureRecognizerState s);
