#pragma once
// The settings screen's language popup: one row per language asset of the text store, each
// titled in its own language; a tap switches the language and closes the popup.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageId.h"
#include "localisation/LocalisedAsset.h"
#include "menu_ui/UI_SwitchableScreen.h"

// What the popup needs of the settings screen: switching to a language and the list of the
// languages it offers. Without a host the popup switches the text store itself.
class LanguageSettingsHost {
 public:
  virtual ~LanguageSettingsHost() = default;
  virtual void SetLanguage(LanguageId lang) = 0;
  virtual void AddLanguage(LanguageId) {}
};

class UI_LanguagePopup;

class UI_LanguageEntry : public engine::Component {
 public:
  static engine::Event<> e_btnpressed;

  engine::Ref<engine::ui::Text> m_title;
  LanguageSettingsHost* m_settings = nullptr;
  engine::Ref<UI_LanguagePopup> m_popup;
  // The row's own language (not an index into a list whose order may differ).
  LanguageId m_lang = LanguageId::English;
  engine::Ref<engine::ui::Button> m_button;
  engine::SpritePtr m_selected;
  engine::SpritePtr m_notSelected;
  engine::Ref<UI_LanguagePopup> m_languagePopup;

  void Initialise(LanguageSettingsHost* settings, UI_LanguagePopup* popup, const std::string& title, LanguageId lang,
                  const std::shared_ptr<LocalisedAsset>& asset);
  void SetLanguage();
  void Select();
  void Deslect();
  void OnDestroy() override;

 private:
  engine::EventId listener_ = 0;
};

class UI_LanguagePopup : public UI_SwitchableScreen {
 public:
  engine::Template m_template;
  engine::Ref<engine::SceneObject> m_holder;
  std::vector<engine::Ref<engine::SceneObject>> m_buttons;
  std::shared_ptr<LocalisedAsset> m_english;
  std::vector<std::shared_ptr<LocalisedAsset>> m_languageObjects;
  LanguageSettingsHost* m_settings = nullptr;
  bool initialised = false;

  void Start() override;
  void OnDestroy() override;

  using UI_SwitchableScreen::Initialise;
  void Initialise(LanguageSettingsHost* settings);
  void SpawnAssets();
  void AddLanguage(const std::shared_ptr<LocalisedAsset>& asset, LanguageId lang, int id);
  void Clear();
  std::string GetLanguageTitle() const;

 private:
  engine::EventId listener_ = 0;
};

// The popup under `parent` (a canvas): a card with a title and a column of rows, the store's
// "Language_*" assets, closed until opened.
UI_LanguagePopup* BuildLanguagePopup(engine::SceneObject* parent, bool animated = true);
// What the settings screen's language button does: opens the popup with its rows.
void OpenLanguagePopup(UI_LanguagePopup* popup, LanguageSettingsHost* settings = nullptr);
// The same for the popup built last in the scene; false when there is none.
bool OpenLanguagePopup(LanguageSettingsHost* settings = nullptr);
UI_LanguagePopup* TheLanguagePopup();
