#pragma once
// Binding UI texts to the text store by key. Screens name a key, never a text: the label
// shows the key's translation in the current language and follows every language change and
// download. Without a store in the scene (tools, some tests) the built-in file is read once
// and the label shows its texts in English.
#include <memory>
#include <string>

#include "engine/ui/Text.h"
#include "localisation/LocalisedAsset.h"

class LocalisedTextField;

namespace localisation {

// The store's asset of `key`; without a store, the built-in file's. None when no file has it.
std::shared_ptr<LocalisedAsset> StoreAsset(const std::string& key);

// The key's text in `lang`, else in English; the key itself when neither exists, so a
// missing translation shows up instead of hiding.
std::string StoreString(const std::string& key, LanguageId lang);
// The same in the current language.
std::string StoreString(const std::string& key);

// Puts a field on `t` that shows `key` (`wraps`: Arabic broken into lines by the box width).
LocalisedTextField* ShowStoreText(engine::ui::Text* t, const std::string& key, bool wraps = false);

}  // namespace localisation
