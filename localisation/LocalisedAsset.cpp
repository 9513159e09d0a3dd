/*
 * Looks up and adds the per-language texts of an asset by linear search; a missing language is
 * logged and yields no value, null or "".
 */
#include "localisation/LocalisedAsset.h"

#include "diagnostics/Debug.h"

std::optional<std::string> LocalisedData::getString(LanguageId lang) const {
  for (const auto& i : m_info) {
    if (i.m_language == lang) return i.m_text;
  }
  Debug::LogError("No info found!");
  return std::nullopt;
}

// The pointer leads into m_info, so a later AddInfo() may invalidate it.
LocalisedInfo* LocalisedData::GetInfo(LanguageId lang) {
  for (auto& i : m_info) {
    if (i.m_language == lang) return &i;
  }
  Debug::LogError("No info found!");
  return nullptr;
}

void LocalisedAsset::SetDefault(const std::vector<LanguageId>& languages) {
  for (LanguageId l : languages) AddInfo(l);
}

void LocalisedAsset::AddInfo(LanguageId lang) { m_data.m_info.push_back(LocalisedInfo{"", lang, ""}); }

std::string LocalisedAsset::getNativelanguageTitle() const {
  const LocalisedInfo* found = nullptr;
  for (const auto& i : m_data.m_info) {
    // There is no break, so the last duplicate wins, whereas getString(lang) returns the first.
    if (i.m_language == m_defaultLanguage) found = &i;
  }
  if (!found) {
    Debug::LogError("No language found!");
    return "";
  }
  return found->m_text;
}
