/*
 * Resets the shared engine first and the input state after it.
 */
#include "tests/support/EngineReset.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace sstest {

void ResetEngine() {
  engine::Engine::Get().Reset();
  engine::ResetInput();
}

}  // namespace sstest
