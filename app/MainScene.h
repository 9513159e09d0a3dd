#pragma once
// "MainScene": the stage, the story editor screen and the menu screens around it.

namespace app {

void RegisterMainScene();

}  // namespace app

// The same, for callers outside the app namespace.
inline void RegisterMainScene() { app::RegisterMainScene(); }
