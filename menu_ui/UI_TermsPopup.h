#pragma once
// The first-run terms popup: what the app keeps, a link to the terms, and continue. It comes
// back at every start until continue is pressed (start-up decides when to show it).
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

class UI_TermsPopup : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_terms;
  engine::Ref<engine::ui::Button> m_termstext_a;
  engine::Ref<engine::ui::Button> m_termstext_b;
  engine::Ref<engine::ui::Button> m_continueButton;
  engine::Ref<engine::ui::Button> m_confirmSecondButton;
  engine::Ref<engine::AudioSource> m_buttonClick;

  void OnEnable() override;
  void ConfirmButton();
  void ConfirmSecondScreen();

 private:
  void playClick();
  bool wired_ = false;
};

namespace menu_ui {
// Builds the popup under `canvasRoot` (inactive; start-up shows it). The popup's text carries
// a rich-text link to the terms section, handled by a TextLinkHandler.
engine::SceneObject* BuildTermsPopup(engine::SceneObject* canvasRoot);
// A text in every language of the text store under `key` (the English text as built).
void StoreText(engine::ui::Text* t, const std::string& key, bool wraps = false);
}  // namespace menu_ui
