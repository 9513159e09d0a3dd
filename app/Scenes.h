#pragma once
// The scene builders the app registers with the engine.
#include <string>

namespace app {

// "Demo": a few objects moved and turned by components and routines.
void RegisterDemoScene();
// The scene the app starts in when --scene is not given.
std::string DefaultSceneName();

}  // namespace app
