#pragma once
// The engine between tests: no objects, scenes, routines or queued input are left over
// from the one before.

namespace sstest {

// Clears the engine singleton and the input state.
void ResetEngine();

}  // namespace sstest
