#pragma once
// The app's own text store: chooses the UI language, refreshes every LocalisedAsset from the
// localisation file (the built-in copy, the cached download, then a fresh download when
// online) and announces each change through e_languageApplied.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "localisation/LanguageId.h"
#include "localisation/LocalisedAsset.h"

// Base of the components that follow the current language (texts, sprites, layouts).
class LocalisedComponent : public engine::Component {
 public:
  virtual void ApplyLanguage() = 0;
  // The asset a text field shows (authoring walk); none for other components.
  virtual std::shared_ptr<LocalisedAsset> localisedAsset() const { return nullptr; }
  // True for the text fields that the authoring walk collects.
  virtual bool isTextField() const { return false; }
  // Authoring: make the asset's texts the field's current text as English.
  virtual void ConvertDefault() {}
};

class LocalisationManager : public engine::Singleton<LocalisationManager> {
 public:
  using d_languageApplier = std::function<void()>;
  static engine::Event<> e_languageApplied;

  LocalisationManager();

  std::vector<engine::Ref<LocalisedComponent>> m_fields;
  std::vector<std::shared_ptr<LocalisedAsset>> m_assets;
  LanguageId m_currentLanguage = LanguageId::English;
  std::string filePath;  // data directory + "/"
  std::vector<engine::Ref<engine::SceneObject>> m_canvases;
  engine::Ref<engine::SceneObject> m_UI;
  engine::Ref<engine::SceneObject> m_worldspaceUI;
  std::shared_ptr<LocalisedAsset> m_asset;
  std::vector<LanguageId> supportedLanguages;
  // Names of the UI fonts (engine/ui Fonts::Get) for the scripts the standard font lacks.
  std::string m_arabicFont = "arabic";
  std::string m_russianFont = "cyrillic";
  std::string m_turkishPolishFont = "turkishpolish";
  bool ignore_this_bool_its_spacing = false;

  // Start-up: SetLanguage(), then CollectFields().
  void Initialise();
  // Start-up form: the stored language (or the system's), the built-in and cached texts, the
  // download when online, then e_languageApplied.
  void SetLanguage();
  // A change from the menus: stores the choice and raises e_languageApplied; no reload.
  void SetLanguage(LanguageId lang);
  // Exact member name; Unknown when it is none.
  static LanguageId GetLangFromString(const std::string& str);
  bool getNetConnection() const;

  void LoadFromDisk();
  void LoadFromWeb();
  void ReadXML() { LoadFromWeb(); }
  // The download's answer. Ignored (none) for another URL, and when the text is empty, not
  // XML or carries no texts: then the cache and the texts in use stay as they are.
  std::optional<std::string> GetReturnData(const std::string& downloadedData, const std::string& downloadUrl);
  void ApplyDownloadedData();

  LocalisedAsset* GetAsset(const std::string& name) const;
  std::shared_ptr<LocalisedAsset> GetSharedAsset(const std::string& name) const;
  void CollectFields();
  void UpdateSceneAssetsFromData();

  // Authoring (the tool, not the running app).
  void SearchUIForContent();
  void CheckChildren(engine::Transform& trans, int& assetCount, int& fieldCount);
  void UpdateAssetsFromScene();
  bool CreateLocalisationFile();

  // The store's current language, English without a store.
  static LanguageId CurrentLanguage();
  // The built-in file and the cache.
  static std::filesystem::path ShippedFile();
  std::filesystem::path CacheFile() const;
  static constexpr const char* kCacheFileName = "DL_Localisation.xml";
  static constexpr const char* kShippedFileName = "UI_Localisations.xml";

  void OnDestroy() override;

 private:
  bool writeCache(const std::string& text);
  // Whether a title names one of the store's assets (without the lookup's log line).
  std::function<bool(const std::string&)> knownTitle() const;
  engine::EventId downloadListener_ = 0;
};
