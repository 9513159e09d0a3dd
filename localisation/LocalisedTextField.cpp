/*
 * Shows texts in the current language with the font that language needs. ApplyLanguage picks the
 * asset's entry, falls back to English, converts case, shapes Arabic and writes the result to the
 * UI text; it runs on enable and on each language-applied event. m_standardFont has to be captured
 * while the text still carries its own font, because languages without a special font return to
 * it.
 */
#include "localisation/LocalisedTextField.h"

#include "diagnostics/Debug.h"
#include "localisation/LocalisedFonts.h"
#include "localisation/TextCase.h"
#include "localisation/rtl/RTL.h"

using engine::ui::Font;
using engine::ui::TextAnchor;

namespace localisation::fonts {
// Arabic, Russian or Bulgarian, and Turkish or Polish get a font by name, from the store or,
// without one, from the literal here. The rest get `standard` back, even when it is null.
std::shared_ptr<Font> For(LanguageId lang, const std::shared_ptr<Font>& standard) {
  auto* store = LocalisationManager::instance();
  auto named = [&](const std::string& name) { return engine::ui::Fonts::Get(name); };
  switch (lang) {
    case LanguageId::Arabic: return named(store ? store->m_arabicFont : "arabic");
    case LanguageId::Russian:
    case LanguageId::Bulgarian: return named(store ? store->m_russianFont : "cyrillic");
    case LanguageId::Turkish:
    case LanguageId::Polish: return named(store ? store->m_turkishPolishFont : "turkishpolish");
    default: return standard;
  }
}
}  // namespace localisation::fonts

std::string LocalisedTextField::ApplyCase(const std::string& text, textType type) {
  switch (type) {
    case textType::allCaps: return localisation::text_case::ToUpper(text);
    case textType::allLower: return localisation::text_case::ToLower(text);
    case textType::sentenceCase: return localisation::text_case::SentenceCase(text);
    default: return text;
  }
}

void LocalisedTextField::OnEnable() {
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  if (auto* t = m_text.get()) m_latinFontSize = t->fontSize;
  if (!LocalisationManager::instance()) return;
  // One subscription however often the object is enabled; applying again gives the same text.
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { ApplyLanguage(); });
  ApplyLanguage();
}

void LocalisedTextField::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void LocalisedTextField::ApplyLanguage() {
  if (!m_asset) return;
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  engine::ui::Text* text = m_text.get();
  if (!text) return;
  LanguageId current = LocalisationManager::CurrentLanguage();
  bool found = false;
  // No break on a match: if an asset lists a language twice, the later entry is shown.
  for (const LocalisedInfo& info : m_asset->m_data.m_info) {
    if (info.m_language != current) continue;
    if (current == LanguageId::Arabic && m_style == textStyle::body) text->alignment = TextAnchor::MiddleLeft;
    text->font = localisation::fonts::For(current, m_standardFont);
    m_currentInfo = info;
    found = true;
  }
  // A language the file has no text for (a Danish desktop) reads the English text, fresh from
  // the asset: a kept copy of an earlier language would outlive the downloads.
  if (!found) {
    for (const LocalisedInfo& info : m_asset->m_data.m_info) {
      if (info.m_language != LanguageId::English) continue;
      text->font = localisation::fonts::For(current, m_standardFont);
      m_currentInfo = info;
    }
  }
  // With neither the current language nor English in the asset, an entry kept from an earlier call
  // is used again; if there is none, the text stays as it was.
  if (!m_currentInfo) return;
  // Case comes before shaping, since sentence case raises the first character, and after the
  // Arabic conversion the first character is no longer the sentence's start.
  std::string shown = ApplyCase(m_currentInfo->m_text, m_type);
  // Tests the entry's language, not the current one, so an English fallback shown under Arabic
  // goes unshaped.
  if (m_currentInfo->m_language == LanguageId::Arabic) {
    if (doesWordWrap) {
      text->alignment = TextAnchor::UpperRight;
      RTLService::TextStyle style;
      style.fontName = text->font ? text->font->name() : std::string();
      style.fontSize = text->fontSize;
      style.alignment = RTLService::TextAnchor::UpperRight;
      style.wordWrap = true;
      float width = engine::ui::RectOf(object()).rect().width;
      shown = RTLService::RTL::ConvertWordWrap(shown, width, &style, RTLService::NumberFormat::Arabic, false);
    } else {
      shown = RTLService::RTL::Convert(shown, RTLService::NumberFormat::Context, false);
    }
  }
  text->text = shown;
  text->SetDirty();
}

// Rebuilds the asset from what the label shows now: that text becomes the English entry, earlier
// entries are dropped, and supported languages not yet listed are added through AddInfo.
void LocalisedTextField::ConvertDefault() {
  if (!m_asset) return;
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  std::string current = m_text ? m_text->text : std::string();
  m_asset->m_data.m_info.clear();
  m_asset->m_data.m_info.push_back(LocalisedInfo{"", LanguageId::English, current});
  if (auto* store = LocalisationManager::instance()) {
    for (LanguageId l : store->supportedLanguages) {
      bool has = false;
      for (auto& i : m_asset->m_data.m_info) has = has || i.m_language == l;
      if (!has) AddInfo(l);
    }
  }
}

void LocalisedTextField::AddInfo(LanguageId lang) {
  if (m_asset) m_asset->AddInfo(lang);
}

// Shows the first entry as stored, without case, font or shaping; after ConvertDefault that is the
// English one.
void LocalisedTextField::SetText() {
  if (!m_asset || m_asset->m_data.m_info.empty()) return;
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  if (auto* t = m_text.get()) {
    t->text = m_asset->m_data.m_info.front().m_text;
    t->SetDirty();
  }
}

void LocalisedTextField::GetStandardFont() {
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  if (auto* t = m_text.get()) m_standardFont = t->font;
}

// Converts in place, so the screen must set the text afresh before each call in Arabic; a second
// call would shape and reverse the output of the first.
void LocalisedText::Localise() {
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  engine::ui::Text* text = m_text.get();
  if (!text) return;
  LanguageId current = LocalisationManager::CurrentLanguage();
  text->font = localisation::fonts::For(current, m_stdFont);
  if (current == LanguageId::Arabic && doesRTL)
    text->text = RTLService::RTL::Convert(text->text, RTLService::NumberFormat::Context, false);
  text->SetDirty();
}

void LocalisedText::GetStandardFont() {
  if (!m_text) m_text = GetComponent<engine::ui::Text>();
  if (auto* t = m_text.get()) m_stdFont = t->font;
}
