#pragma once
// One piece of UI text in every language. Assets are shared: every component that shows an
// asset reads the same in-memory texts, so a refresh by the store reaches all of them.
#include <optional>
#include <string>
#include <vector>

#include "localisation/LanguageId.h"

struct LocalisedInfo {
  std::string m_title;  // free label
  LanguageId m_language = LanguageId::English;
  std::string m_text;
};

struct LocalisedData {
  std::string m_name;
  int m_version = 0;
  std::vector<LocalisedInfo> m_info;

  // The first info in the current language of the store (English when there is no store).
  std::optional<std::string> getString() const;
  LocalisedInfo* GetInfo();
  // The same for a given language.
  std::optional<std::string> getString(LanguageId lang) const;
  LocalisedInfo* GetInfo(LanguageId lang);
};

class LocalisedAsset {
 public:
  LocalisedAsset() = default;
  explicit LocalisedAsset(std::string objectName) : name_(std::move(objectName)) {}

  // The object name: the asset's key in the localisation file.
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  LocalisedData m_data;
  LanguageId m_defaultLanguage = LanguageId::English;

  void SetTitle() { m_data.m_name = name_; }
  // One empty info per language of the store's supported list (or of `languages`).
  void SetDefault();
  void SetDefault(const std::vector<LanguageId>& languages);
  void AddInfo(LanguageId lang);
  // Text of the last info in the default language; "" when there is none.
  std::string getNativelanguageTitle() const;

 private:
  std::string name_;
};
