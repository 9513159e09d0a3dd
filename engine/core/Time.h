#pragma once
// Frame time. Scaled values follow timeScale; inside a fixed step deltaTime is the step length.

namespace engine::Time {

float deltaTime();  // scaled; equals fixedDeltaTime() inside FixedUpdate / after a fixed-step wait
float unscaledDeltaTime();
float time();  // scaled seconds since start
float unscaledTime();
double realtimeSinceStartup();  // wall clock in a window, the fixed clock headless
float fixedDeltaTime();
void setFixedDeltaTime(float seconds);  // default 0.02
// Longest frame the game clock accepts (a stall counts as this much of game time; unscaled
// and real time take it whole); default 1/3 s.
float maximumDeltaTime();
void setMaximumDeltaTime(float seconds);
float timeScale();
void setTimeScale(float scale);
int frameCount();
float smoothDeltaTime();
bool inFixedStep();

// Frame pacing in a window: a target above 0 caps the frame rate there (-1, the default,
// keeps the host's own rate); the vertical-sync count is kept for those who ask.
int targetFrameRate();
void setTargetFrameRate(int fps);
int vSyncCount();
void setVSyncCount(int count);

}  // namespace engine::Time
