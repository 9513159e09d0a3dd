#pragma once
// The name-the-story screen: the typed name is checked against the length limit, doubled
// spaces and the word list of the device's language; confirming marks the story complete,
// saves it and goes on to My Stories.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "menu_ui/MenuLinks.h"

namespace engine {
class Animator;
}
namespace engine::ui {
class Button;
class Image;
class InputField;
}  // namespace engine::ui
class BlacklistObject;

class UI_NameStory : public MenuScreen {
 public:
  engine::Ref<engine::ui::Button> m_confirmButton;
  engine::Ref<engine::ui::InputField> m_inputField;
  engine::Ref<engine::SceneObject> m_badLanguageText;
  std::vector<std::shared_ptr<BlacklistObject>> m_lists;
  engine::Ref<engine::ui::Image> m_buttonImage;
  engine::SpritePtr m_tick, m_cross;
  bool isInitialised = false;
  engine::Ref<engine::SceneObject> m_confirmSavePopup;

  void Start() override;
  void Update() override;
  void Initialise() override;
  void CheckInput(const std::string& input);
  void ClearPlaceholder();
  void CheckInputAgainstFullList(const std::string&) {}
  void SetTick(bool bad, const std::string& input);
  void SetStoryName();
  void GoToMyStoriesScreen();

  // The decision alone (tests, the screen): true when the name is refused.
  bool Refuses(const std::string& input) const;
  // The word list of the device language, else English's; null when neither is there.
  const BlacklistObject* CurrentList() const;

 private:
  bool fieldWired_ = false;
  bool wasFocused_ = false;
};

class NameStory_AnimTrigger : public engine::Component {
 public:
  engine::Ref<engine::Animator> m_anim;
  bool centered = true;
  void OnEnable() override;
  void OnDisable() override;
  void moveUp();
  void moveDown();

 private:
  unsigned long long sub_ = 0;
};

// UTF-16 code units of a UTF-8 string (how the name limit counts).
size_t Utf16Length(const std::string& utf8);
