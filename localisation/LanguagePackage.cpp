/*
 * Reads the menus' language table and terms from XML and answers questions about them, and also
 * holds the fixed tables between names, locale codes and content codes. Get loads the app's
 * package on first use; Load reads a file and passes its text to LoadText, which rebuilds
 * languages_ and terms_. Name lookups go through Find, which sees disabled languages too, or
 * Resolve, which passes over them. Translations and reading direction depend on current_, which
 * SetCurrentLanguage changes before it raises e_languageChanged.
 */
#include "localisation/LanguagePackage.h"

#include <pugixml.hpp>

#include <cctype>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

engine::Event<> LanguagePackage::e_languageChanged;

namespace {
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Cuts at the first separator: "pt-BR" becomes "pt" and "Portuguese (Brazil)" becomes
// "Portuguese".
std::string_view WithoutRegion(std::string_view code) {
  size_t cut = code.find_first_of("-_ (");
  return cut == std::string_view::npos ? code : code.substr(0, cut);
}

struct Pair {
  const char* a;
  const char* b;
};
// Searched in both directions, first match winning, so a value must not occur twice in either
// column.
constexpr Pair kContentCodeToLocale[] = {
    {"ENG", "en"}, {"FRE", "fr"}, {"SPA", "es"},        {"BUL", "bg"},        {"DAN", "da"},
    {"DUT", "nl"}, {"GER", "de"}, {"HUN", "hu"},        {"ITA", "it"},        {"NOR", "nb"},
    {"POL", "pl"}, {"RON", "ro"}, {"RUS", "ru"},        {"SWE", "sv"},        {"ARB", "ar"},
    {"POR", "pt"}, {"TUR", "tr"}, {"POR-BRA", "pt-BR"}, {"SPA-LAM", "es-US"},
};
constexpr Pair kLanguageNameToLocale[] = {
    {"English", "en"},   {"French", "fr"},   {"Spanish", "es"},   {"Bulgarian", "bg"}, {"Danish", "da"},
    {"Dutch", "nl"},     {"German", "de"},   {"Hungarian", "hu"}, {"Italian", "it"},   {"Norwegian", "nb"},
    {"Polish", "pl"},    {"Romanian", "ro"}, {"Russian", "ru"},   {"Swedish", "sv"},   {"Arabic", "ar"},
    {"Portugese", "pt"}, {"Turkish", "tr"},
};
// By LanguageId value; the two Chinese scripts have no code of their own.
constexpr const char* kIsoCodes[kLanguageCount] = {
    "af-AF", "ar-AR", "eu-EU", "by-BY", "bg-BG", "ca-CA", "zh-ZH", "cs-CS", "da-DA", "nl-NL", "en-EN",
    "et-ET", "fo-FO", "fi-FI", "fr-FR", "de-DE", "el-EL", "iw-IW", "hu-HU", "is-IS", "in-IN", "it-IT",
    "ja-JA", "ko-KO", "lv-LV", "lt-LT", "no-NO", "pl-PL", "pt-PT", "ro-RO", "ru-RU", "sh-SH", "sk-SK",
    "sl-SL", "es-ES", "sv-SV", "th-TH", "tr-TR", "uk-UK", "vi-VI", "EN",    "EN",    "en-EN",
};
}  // namespace

// Tries the member names in enum order. An empty name matches nothing, since no member name is
// empty.
std::optional<LanguageId> LanguageFromNameIgnoringCase(std::string_view name) {
  for (int i = 0; i < kLanguageCount; ++i) {
    auto id = static_cast<LanguageId>(i);
    if (EqualsIgnoringCase(name, LanguageName(id))) return id;
  }
  return std::nullopt;
}

LanguagePackage& LanguagePackage::Get() {
  // The static is built once, on the first call. A failed load is only logged, and later calls
  // return the same package without trying the file again.
  static LanguagePackage package = [] {
    LanguagePackage p;
    std::string error;
    if (!p.Load(DefaultFile(), &error)) Debug::Log("Language table unusable: " + error);
    return p;
  }();
  return package;
}

std::filesystem::path LanguagePackage::DefaultFile() {
  return engine::Paths::AssetsDir() / "localisation" / "LanguagePackage.xml";
}

bool LanguagePackage::Load(const std::filesystem::path& file, std::string* error) {
  std::string text;
  if (!engine::Paths::ReadFile(file, text)) {
    if (error) *error = "cannot read " + file.filename().string();
    languages_.clear();
    terms_.clear();
    return false;
  }
  return LoadText(text, error);
}

bool LanguagePackage::LoadText(std::string_view xml, std::string* error) {
  // Both lists are emptied before parsing, so malformed XML cannot leave entries of the previous
  // table behind.
  languages_.clear();
  terms_.clear();
  pugi::xml_document doc;
  // The length is passed along, so the view need not end in a null character.
  auto r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    if (error) *error = r.description();
    return false;
  }
  // If the root element is missing, pugixml returns a null node whose loops run zero times, and
  // the load then ends at the "no languages" check.
  pugi::xml_node root = doc.child("LanguagePackage");
  for (pugi::xml_node l : root.child("Languages").children("Language")) {
    Language lang;
    lang.name = l.attribute("name").value();
    lang.code = l.attribute("code").value();
    lang.font = l.attribute("font").value();
    lang.rightToLeft = l.attribute("rtl").as_bool(false);
    // A missing attribute counts as enabled, so only languages to be hidden need it.
    lang.enabled = l.attribute("enabled").as_bool(true);
    // The store is told the language by its member name: anything else cannot be applied.
    if (!LanguageFromName(lang.name)) {
      Debug::Log("Language table: \"" + lang.name + "\" is not a language of the app; left out");
      continue;
    }
    languages_.push_back(std::move(lang));
  }
  for (pugi::xml_node t : root.child("Terms").children("Term")) {
    Term term;
    term.name = t.attribute("name").value();
    for (pugi::xml_node c : t.children()) {
      // Each child element's name is the language and its content the text; comments and other
      // non-element nodes are passed over.
      if (c.type() == pugi::node_element) term.texts.emplace_back(c.name(), c.text().get());
    }
    terms_.push_back(std::move(term));
  }
  if (languages_.empty()) {
    if (error) *error = "no languages";
    return false;
  }
  // current_ survives a reload as long as the new table still lists it; otherwise the first
  // language takes its place. No event is raised for that change.
  if (!Find(current_)) current_ = languages_.front().name;
  return true;
}

std::vector<std::string> LanguagePackage::GetAllLanguages() const {
  std::vector<std::string> out;
  for (const auto& l : languages_)
    if (l.enabled) out.push_back(l.name);
  return out;
}

// The pointer leads into languages_, so the next load invalidates it.
const LanguagePackage::Language* LanguagePackage::Find(std::string_view name) const {
  for (const auto& l : languages_)
    if (EqualsIgnoringCase(l.name, name)) return &l;
  return nullptr;
}

std::string LanguagePackage::GetLanguageCode(std::string_view name) const {
  const Language* l = Find(name);
  return l ? l->code : std::string();
}

// Looks for a full name or code in the whole table before it drops any region, so "pt-BR" finds
// its own entry even when "pt" stands earlier. The result is the table's spelling of the name,
// whatever the caller's case.
std::optional<std::string> LanguagePackage::Resolve(std::string_view name, bool dropRegion) const {
  for (const auto& l : languages_) {
    if (!l.enabled) continue;
    if (EqualsIgnoringCase(l.name, name) || EqualsIgnoringCase(l.code, name)) return l.name;
  }
  if (!dropRegion) return std::nullopt;
  std::string_view bare = WithoutRegion(name);
  for (const auto& l : languages_) {
    if (!l.enabled) continue;
    // The region is dropped from the table's code as well, so "pt" also finds an entry coded
    // "pt-BR". With several candidates, table order decides.
    if (EqualsIgnoringCase(l.name, bare) || EqualsIgnoringCase(WithoutRegion(l.code), bare)) return l.name;
  }
  return std::nullopt;
}

bool LanguagePackage::HasLanguage(std::string_view name, bool dropRegion) const {
  return Resolve(name, dropRegion).has_value();
}

bool LanguagePackage::SetCurrentLanguage(std::string_view name) {
  auto resolved = Resolve(name, true);
  if (!resolved) return false;
  // Resolve returned the table's own spelling, so a plain comparison is enough, and choosing the
  // current language by its code or in another case raises nothing.
  if (*resolved != current_) {
    current_ = *resolved;
    e_languageChanged.Raise();
  }
  return true;
}

// The term must match exactly, while the language ignores case. If a term lacks the language, the
// search goes on to later terms of the same name.
std::optional<std::string> LanguagePackage::GetTranslation(std::string_view term, std::string_view lang) const {
  std::string_view want = lang.empty() ? std::string_view(current_) : lang;
  for (const auto& t : terms_) {
    if (t.name != term) continue;
    for (const auto& [l, text] : t.texts)
      if (EqualsIgnoringCase(l, want)) return text;
  }
  return std::nullopt;
}

std::string LanguagePackage::GetTranslatedFont(std::string_view term, std::string_view lang) const {
  return GetTranslation(term, lang).value_or("");
}

bool LanguagePackage::IsRightToLeft() const {
  // A current language that is not in the table reads left to right.
  const Language* l = Find(current_);
  return l && l->rightToLeft;
}

// Matches the whole code, case included: "pt-BR" gives "POR-BRA", but "fr-FR" gives nothing
// because only "fr" is listed.
std::optional<std::string> PelmoLanguageHelpers::ConvertLocaleToContentCode(std::string_view langCode) {
  for (const auto& p : kContentCodeToLocale)
    if (langCode == p.b) return std::string(p.a);
  return std::nullopt;
}

std::optional<std::string> PelmoLanguageHelpers::ConvertContentCodeToLocale(std::string_view langCode) {
  for (const auto& p : kContentCodeToLocale)
    if (langCode == p.a) return std::string(p.b);
  return std::nullopt;
}

std::optional<std::string> PelmoLanguageHelpers::LanguageNameToLocale(std::string_view englishName) {
  for (const auto& p : kLanguageNameToLocale)
    if (englishName == p.a) return std::string(p.b);
  return std::nullopt;
}

std::string LanguageHelper::GetIsoCode(LanguageId lang) { return GetIsoCode(static_cast<int>(lang)); }

std::string LanguageHelper::GetIsoCode(int lang) {
  // The check keeps a number cast from elsewhere inside the table, whose last index is
  // kLanguageCount - 1.
  if (lang < 0 || lang >= kLanguageCount) return "EN";
  return kIsoCodes[lang];
}
