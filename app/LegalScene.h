#pragma once
// The legal scene "GDPR", the first scene the app loads (register it before the main scene
// so it has build index 0).
namespace app {

constexpr const char* kLegalSceneName = "GDPR";

void RegisterLegalScene();

}  // namespace app
