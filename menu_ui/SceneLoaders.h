#pragma once
// Components that load scenes: leaving the legal scene once its agreements were seen, the
// main scene by build index, and a scene by name for buttons.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

class SkipScene : public engine::Component {
 public:
  static constexpr const char* kSeenKey = "SEEN_GDPR";
  static constexpr const char* kMainScene = "MainScene";
  engine::Event<> OnSceneSkipped;
  void Awake() override;
};

class LoadScene : public engine::Component {
 public:
  static constexpr int kBuildIndex = 1;
  void Start() override;
};

class ChangeScene : public engine::Component {
 public:
  std::string TargetScene;
  void Start() override;
  void SwitchScene();
  void SwitchScene(const std::string& sceneName);
};
