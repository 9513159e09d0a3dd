#pragma once
// Reading and writing the localisation file:
//   <root><LocalisationItems><Item title="Home_NewStory"><English>New story</English>...
// The reader keys on three things only: an element with a "title" attribute picks the asset,
// an element named after a supported language picks the language, a text node assigns.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "localisation/LocalisedAsset.h"

namespace localisation::xml {

inline constexpr size_t kMaxBytes = 8u * 1024u * 1024u;
inline constexpr size_t kMaxItems = 20000;

// Drops one leading UTF-8 byte-order mark, if there is one.
std::string_view StripBom(std::string_view text);

// Whether a downloaded text may replace the cache: not empty, within kMaxBytes, well-formed
// XML, with at least one titled element holding a supported language's element.
// `reason` says why not.
bool Validate(std::string_view text, const std::vector<LanguageId>& supported, std::string* reason);

using KnownTitle = std::function<bool(const std::string& title)>;
// Whether a download is applied and cached: it is taken as Apply merges it, so it is refused
// only when it is not well-formed (or beyond kMaxBytes) or names no known item.
bool NamesKnownItem(std::string_view text, const KnownTitle& known, std::string* reason);

using AssetLookup = std::function<LocalisedAsset*(const std::string& title)>;
// Walks the document in order and assigns texts. Returns false (with `error`) when the text
// is not well-formed; nothing is assigned then.
bool Apply(std::string_view text, const std::vector<LanguageId>& supported, const AssetLookup& getAsset,
           std::string* error);

// The built-in file as a set of assets: one per titled element, one info per language element
// in file order. An asset titled "Language_<member name>" has that language as its default.
std::vector<std::shared_ptr<LocalisedAsset>> LoadCatalogue(std::string_view text, std::string* error);

// UTF-8 with a byte-order mark, one tab per level, every element with a full end tag.
std::string Write(const std::vector<std::shared_ptr<LocalisedAsset>>& assets);

}  // namespace localisation::xml
