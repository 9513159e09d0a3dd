/*
 * Loads scenes through the engine: at once on waking when a stored flag is 1, by a fixed place in
 * the scene list, or by the name a button carries.
 */
#include "menu_ui/SceneLoaders.h"

#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"

void SkipScene::Awake() {
  if (engine::Prefs::GetInt(kSeenKey, 0) != 1) return;
  OnSceneSkipped.Raise();
  engine::Engine::Get().LoadScene(kMainScene);
}

void LoadScene::Start() {
  const auto& names = engine::Engine::Get().sceneNames();
  // Index 1 needs at least two names, or names[1] would read past the end.
  if (static_cast<int>(names.size()) <= kBuildIndex) {
    Debug::Log("no scene with build index " + std::to_string(kBuildIndex));
    return;
  }
  engine::Engine::Get().LoadScene(names[kBuildIndex]);
}

void ChangeScene::Start() {
  if (auto* label = GetComponentInChildren<engine::ui::Text>(true)) label->text = TargetScene;
}

void ChangeScene::SwitchScene() { SwitchScene(TargetScene); }

void ChangeScene::SwitchScene(const std::string& sceneName) { engine::Engine::Get().LoadScene(sceneName); }
