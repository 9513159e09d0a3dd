#pragma once
// An input field that shows Arabic typing shaped and right to left in an overlay text, while
// the typed value (what the field hands on) stays in logical order.
#include <memory>
#include <string>

#include "engine/ui/InputField.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"

// Whether the text holds Arabic letters (basic, supplement, extended and presentation forms).
bool ContainsArabic(const std::string& utf8);

class LocalisedInputField : public LocalisedComponent {
 public:
  LocalisedTextField::textStyle m_style = LocalisedTextField::textStyle::header;
  engine::Ref<engine::ui::InputField> m_field;
  engine::Ref<engine::ui::Text> m_arabicDisplay;
  std::shared_ptr<engine::ui::Font> m_currentfont;
  int m_latinFontSize = 0;
  engine::ui::TextAnchor m_currentalign = engine::ui::TextAnchor::UpperLeft;
  std::string m_text;

  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void ApplyLanguage() override;
  void UpdateForArabic();

 private:
  engine::ui::Text* fieldText() const;
  void showOwnText(bool show);
  engine::EventId listener_ = 0;
  bool fontRecorded_ = false;
  bool ownHidden_ = false;
  float ownAlpha_ = 1;
  float caretAlpha_ = 1;
};
