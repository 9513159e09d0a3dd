#pragma once
// Hides its object on demand (wired to a toggle's value).
#include "engine/core/Object.h"

class Invert : public engine::Component {
 public:
  void SetInactive(bool value) { object().SetActive(!value); }
};
