#pragma once
// A UI text bound to a localisation asset: shows the asset's text in the current language,
// in that language's font, case-converted, shaped and ordered for Arabic.
#include <memory>
#include <optional>

#include "engine/ui/Text.h"
#include "localisation/LocalisationManager.h"

class LocalisedTextField : public LocalisedComponent {
 public:
  enum class textType { normal = 0, allCaps = 1, allLower = 2, sentenceCase = 3 };
  enum class textStyle { body = 0, header = 1 };

  engine::Ref<engine::ui::Text> m_text;
  std::shared_ptr<engine::ui::Font> m_standardFont;
  std::shared_ptr<LocalisedAsset> m_asset;
  std::optional<LocalisedInfo> m_currentInfo;
  textType m_type = textType::normal;
  int m_latinFontSize = 0;
  textStyle m_style = textStyle::header;
  bool doesWordWrap = false;
  engine::ui::TextAnchor m_currentalign = engine::ui::TextAnchor::UpperLeft;

  void OnEnable() override;
  void OnDestroy() override;
  void ApplyLanguage() override;

  // Authoring.
  void ConvertDefault() override;
  void AddInfo(LanguageId lang);
  void SetText();
  void GetStandardFont();

  std::shared_ptr<LocalisedAsset> localisedAsset() const override { return m_asset; }
  bool isTextField() const override { return true; }

  // The case conversion of m_type.
  static std::string ApplyCase(const std::string& text, textType type);

 private:
  engine::EventId listener_ = 0;
};

// A UI text whose content its screen sets; Localise() gives it the language's font and, for
// Arabic, shaped right-to-left text.
class LocalisedText : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> m_text;
  std::shared_ptr<engine::ui::Font> m_stdFont;
  bool doesRTL = true;

  void Localise();
  void GetStandardFont();
};
