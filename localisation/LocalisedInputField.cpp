#include "localisation/LocalisedInputField.h"

#include "diagnostics/Debug.h"
#include "localisation/LocalisedFonts.h"
#include "localisation/rtl/RTL.h"

using engine::ui::TextAnchor;

bool ContainsArabic(const std::string& utf8) {
  for (char32_t c : engine::ui::DecodeUtf8(utf8)) {
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
        (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
      return true;
  }
  return false;
}

engine::ui::Text* LocalisedInputField::fieldText() const {
  engine::ui::InputField* f = m_field.get();
  return f ? f->textComponent.get() : nullptr;
}

void LocalisedInputField::OnEnable() {
  if (!m_field) m_field = GetComponent<engine::ui::InputField>();
  if (engine::ui::Text* t = fieldText()) {
    m_currentfont = t->font;
    m_latinFontSize = t->fontSize;
    fontRecorded_ = true;
  }
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { ApplyLanguage(); });
  ApplyLanguage();
}

void LocalisedInputField::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void LocalisedInputField::ApplyLanguage() {
  engine::ui::Text* t = fieldText();
  if (!t) return;
  LanguageId current = LocalisationManager::CurrentLanguage();
  if (current == LanguageId::Arabic) {
    if (m_style == LocalisedTextField::textStyle::body) t->alignment = TextAnchor::MiddleLeft;
    t->font = localisation::fonts::For(current, nullptr);
    if (auto* overlay = m_arabicDisplay.get()) overlay->font = t->font;
  } else if (fontRecorded_) {
    t->font = localisation::fonts::For(current, m_currentfont);
  }
  UpdateForArabic();
}

void LocalisedInputField::Update() {
  engine::ui::InputField* f = m_field.get();
  if (!f) return;
  if (f->text() != m_text) {
    m_text = f->text();
    UpdateForArabic();
  }
}

void LocalisedInputField::showOwnText(bool show) {
  engine::ui::Text* t = fieldText();
  if (!t) return;
  // Transparent rather than inactive: the field still lays out its caret with this text.
  // The caret stands where the hidden text ends, not by the shaped letters: hidden with it.
  engine::ui::InputField* f = m_field.get();
  if (!show && !ownHidden_) {
    ownAlpha_ = t->color.a;
    t->color.a = 0;
    if (f) {
      caretAlpha_ = f->caretColor.a;
      f->caretColor.a = 0;
    }
    ownHidden_ = true;
  } else if (show && ownHidden_) {
    t->color.a = ownAlpha_;
    if (f) f->caretColor.a = caretAlpha_;
    ownHidden_ = false;
  }
}

void LocalisedInputField::UpdateForArabic() {
  engine::ui::InputField* f = m_field.get();
  if (!f) return;
  engine::ui::Text* overlay = m_arabicDisplay.get();
  // An Arabic name typed under a Latin interface is shaped too: unjoined letters read as
  // nonsense whatever language the buttons speak.
  if (LocalisationManager::CurrentLanguage() == LanguageId::Arabic || ContainsArabic(f->text())) {
    if (!overlay) return;  // nothing to show the shaped text in: leave the field as it is
    overlay->font = localisation::fonts::For(LanguageId::Arabic, nullptr);
    showOwnText(false);
    overlay->object().SetActive(true);
    overlay->text = RTLService::RTL::Convert(f->text(), RTLService::NumberFormat::Context, false);
    overlay->SetDirty();
    Debug::LogSpam("Updating arabic input: " + f->text());
  } else {
    showOwnText(true);
    if (overlay) overlay->object().SetActive(false);
  }
}
