#pragma once
// Keeps the window's title the app's name in the current language.
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace app {

class WindowTitle : public engine::Component {
 public:
  static constexpr const char* kTextKey = "App_Name";
  void Start() override;
  void OnDestroy() override;
  void Apply();

 private:
  engine::EventId listener_ = 0;
};

// Adds the title keeper to the loaded scene.
void AddWindowTitle();

}  // namespace app
