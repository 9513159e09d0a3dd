#include "engine/core/Time.h"

#include "engine/core/EngineInternal.h"

namespace engine {
namespace detail {
TimeState& timeState() {
  static TimeState t;
  return t;
}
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
}  // namespace Time

}  // namespace engine
