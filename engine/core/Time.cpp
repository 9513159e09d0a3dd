/*
 * Gives the game read access to one shared TimeState and lets it adjust the step length, frame
 * limit and time scale. Nothing here advances the clocks; the getters return whatever the state
 * holds at that moment.
 */
#include "engine/core/Time.h"

#include "engine/core/EngineInternal.h"

namespace engine {
namespace detail {
// A function-local static is built on first use, so callers need not care about static
// initialization order.
TimeState& timeState() {
  static TimeState t;
  return t;
}
// Also puts the time scale and step settings back to their defaults, but not the frame pacing
// values, which live outside TimeState.
void resetTime() { timeState() = TimeState{}; }
}  // namespace detail

namespace Time {
using detail::timeState;
float deltaTime() {
  return static_cast<float>(timeState().inFixedStep ? timeState().fixedDeltaTime : timeState().deltaTime);
}
float unscaledDeltaTime() { return static_cast<float>(timeState().unscaledDeltaTime); }
float time() { return static_cast<float>(timeState().inFixedStep ? timeState().fixedTime : timeState().time); }
float unscaledTime() { return static_cast<float>(timeState().unscaledTime); }
double realtimeSinceStartup() { return timeState().realtime; }
float fixedDeltaTime() { return static_cast<float>(timeState().fixedDeltaTime); }
void setFixedDeltaTime(float seconds) {
  // Zero and negative lengths are ignored and the previous step stays.
  if (seconds > 0) timeState().fixedDeltaTime = seconds;
}
float maximumDeltaTime() { return static_cast<float>(timeState().maximumDeltaTime); }
void setMaximumDeltaTime(float seconds) {
  if (seconds > 0) timeState().maximumDeltaTime = seconds;
}
float timeScale() { return static_cast<float>(timeState().timeScale); }
void setTimeScale(float scale) { timeState().timeScale = scale < 0 ? 0 : scale; }
int frameCount() { return timeState().frameCount; }
float smoothDeltaTime() { return static_cast<float>(timeState().smoothDeltaTime); }
bool inFixedStep() { return timeState().inFixedStep; }

namespace {
int g_targetFrameRate = -1;
int g_vSyncCount = 1;
}  // namespace
int targetFrameRate() { return g_targetFrameRate; }
void setTargetFrameRate(int fps) { g_targetFrameRate = fps; }
int vSyncCount() { return g_vSyncCount; }
void setVSyncCount(int count) { g_vSyncCount = count; }
}  // namespace Time

}  // namespace engine
