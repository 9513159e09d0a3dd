#pragma once
// The language grid as a screen of its own (the first start shows it before anything else):
// a title, the grid, an OK button and the question that confirms a change, all in the words
// of the localisation package.
#include "engine/core/Object.h"
#include "menu_ui/language/LanguageMenu.h"

// A text showing a term of the localisation package in the package's current language,
// shaped for Arabic; it follows the package's language changes.
class LanguagePackageText : public engine::Component {
 public:
  std::string m_term;
  engine::Ref<engine::ui::Text> m_text;
  void OnEnable() override;
  void OnDestroy() override;
  void Apply();

 private:
  engine::EventId listener_ = 0;
};

// The grid read from the right while the package's language reads right to left: each row's
// buttons in reverse, the question's answers trading sides.
class LanguageMenuDirection : public engine::Component {
 public:
  engine::Ref<LanguageMenu> m_menu;
  std::vector<engine::Ref<engine::SceneObject>> m_answers;
  bool m_isMirrored = false;
  void Start() override;
  void OnDestroy() override;
  void Apply();

 private:
  engine::EventId listener_ = 0;
};

struct LanguageMenuScreen {
  engine::SceneObject* root = nullptr;
  LanguageMenu* menu = nullptr;
  engine::ui::Button* submit = nullptr;
  engine::ui::Button* popupYes = nullptr;
  engine::ui::Button* popupNo = nullptr;
};

// Builds the screen under `canvas`, active. The package's current language (the one shown
// selected) is set by the caller beforehand.
LanguageMenuScreen BuildLanguageMenuScreen(engine::SceneObject* canvas);
