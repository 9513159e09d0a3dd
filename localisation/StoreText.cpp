/*
 * Looks up texts by key, in the store's assets first and then in the shipped file, and binds them
 * to UI texts through a LocalisedTextField that is reused if the object already has one.
 */
#include "localisation/StoreText.h"

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisationXml.h"
#include "localisation/LocalisedTextField.h"

namespace localisation {
namespace {
const std::vector<std::shared_ptr<LocalisedAsset>>& BuiltIn() {
  // Filled on the first call and kept for the process; if the file cannot be read, the list stays
  // empty and no later call tries again.
  static std::vector<std::shared_ptr<LocalisedAsset>> assets = [] {
    std::string text;
    if (!engine::Paths::ReadFile(LocalisationManager::ShippedFile(), text)) return decltype(assets){};
    return xml::LoadCatalogue(xml::StripBom(text), nullptr);
  }();
  return assets;
}
}  // namespace

std::shared_ptr<LocalisedAsset> StoreAsset(const std::string& key) {
  if (auto* store = LocalisationManager::instance()) {
    for (const auto& a : store->m_assets)
      if (a && a->name() == key) return a;
  }
  // Also reached when a store exists but lacks the key.
  for (const auto& a : BuiltIn())
    if (a && a->name() == key) return a;
  Debug::LogError("No text for key " + key);
  return nullptr;
}

std::string StoreString(const std::string& key, LanguageId lang) {
  auto asset = StoreAsset(key);
  if (!asset) return key;
  if (auto s = asset->m_data.getString(lang); s) return *s;
  if (auto s = asset->m_data.getString(LanguageId::English); s) return *s;
  return key;
}

std::string StoreString(const std::string& key) { return StoreString(key, LocalisationManager::CurrentLanguage()); }

LocalisedTextField* ShowStoreText(engine::ui::Text* t, const std::string& key, bool wraps) {
  if (!t) return nullptr;
  auto* f = t->object().GetComponent<LocalisedTextField>();
  if (!f) f = t->object().AddComponent<LocalisedTextField>();
  f->m_text = t;
  f->m_asset = StoreAsset(key);
  f->m_style = LocalisedTextField::textStyle::header;
  f->doesWordWrap = wraps;
  // Otherwise ApplyLanguage could show the previous key's entry when the new asset has none that
  // fits.
  f->m_currentInfo.reset();
  // Only the first time, before ApplyLanguage swaps in a language's font.
  if (!f->m_standardFont) f->GetStandardFont();
  f->ApplyLanguage();
  return f;
}

}  // namespace localisation
