/*
 * Converts between LanguageId values, their stored names and the system's locale strings.
 * SystemLanguage picks an environment variable and hands it to LanguageFromLocale, which cuts out
 * the language part and looks it up in kCodes, with Chinese decided separately by region or
 * script.
 */
#include "localisation/LanguageId.h"

#include <cctype>
#include <cstdlib>

namespace {
// Indexed by the enum's value, so the order must follow LanguageId exactly. A name left out would
// shift those after it and leave a null pointer at the end.
constexpr const char* kNames[kLanguageCount] = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};

struct Code {
  const char* iso;
  LanguageId id;
};
// Several codes may lead to one language, as nb, nn and no do. Chinese has no row because
// LanguageFromLocale answers for it before searching here.
constexpr Code kCodes[] = {
    {"af", LanguageId::Afrikaans},     {"ar", LanguageId::Arabic},        {"eu", LanguageId::Basque},
    {"be", LanguageId::Belarusian},    {"bg", LanguageId::Bulgarian},     {"ca", LanguageId::Catalan},
    {"cs", LanguageId::Czech},         {"da", LanguageId::Danish},        {"nl", LanguageId::Dutch},
    {"en", LanguageId::English},       {"et", LanguageId::Estonian},      {"fo", LanguageId::Faroese},
    {"fi", LanguageId::Finnish},       {"fr", LanguageId::French},        {"de", LanguageId::German},
    {"el", LanguageId::Greek},         {"he", LanguageId::Hebrew},        {"iw", LanguageId::Hebrew},
    {"hu", LanguageId::Hungarian},     {"is", LanguageId::Icelandic},     {"id", LanguageId::Indonesian},
    {"it", LanguageId::Italian},       {"ja", LanguageId::Japanese},      {"ko", LanguageId::Korean},
    {"lv", LanguageId::Latvian},       {"lt", LanguageId::Lithuanian},    {"nb", LanguageId::Norwegian},
    {"nn", LanguageId::Norwegian},     {"no", LanguageId::Norwegian},     {"pl", LanguageId::Polish},
    {"pt", LanguageId::Portuguese},    {"ro", LanguageId::Romanian},      {"ru", LanguageId::Russian},
    {"sh", LanguageId::SerboCroatian}, {"sr", LanguageId::SerboCroatian}, {"hr", LanguageId::SerboCroatian},
    {"bs", LanguageId::SerboCroatian}, {"sk", LanguageId::Slovak},        {"sl", LanguageId::Slovenian},
    {"es", LanguageId::Spanish},       {"sv", LanguageId::Swedish},       {"th", LanguageId::Thai},
    {"tr", LanguageId::Turkish},       {"uk", LanguageId::Ukrainian},     {"vi", LanguageId::Vietnamese},
};
}  // namespace

const char* LanguageName(LanguageId id) {
  int i = static_cast<int>(id);
  return i >= 0 && i < kLanguageCount ? kNames[i] : "";
}

std::optional<LanguageId> LanguageFromName(std::string_view name) {
  for (int i = 0; i < kLanguageCount; ++i) {
    // The name "Unknown" is a match too and gives LanguageId::Unknown, not an empty result.
    if (name == kNames[i]) return static_cast<LanguageId>(i);
  }
  return std::nullopt;
}

LanguageId LanguageFromLocale(std::string_view locale) {
  // "language[_territory][.codeset][@modifier]"; "C" and "POSIX" name no language.
  std::string lang;
  for (char c : locale) {
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // One character was pushed for each one read, so lang.size() is also where the remainder starts:
  // "zh_TW.UTF-8" splits into "zh" and "_TW.UTF-8".
  std::string rest(locale.substr(std::min(lang.size(), locale.size())));
  for (auto& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (lang == "zh") {
    if (rest.find("TW") != std::string::npos || rest.find("HK") != std::string::npos ||
        rest.find("HANT") != std::string::npos)
      return LanguageId::ChineseTraditional;
    // A bare "zh" ends up here as well.
    return LanguageId::ChineseSimplified;
  }
  for (const auto& c : kCodes) {
    if (lang == c.iso) return c.id;
  }
  return LanguageId::Unknown;
}

LanguageId SystemLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is set and not empty decides alone: with LC_ALL=C the answer is
    // Unknown, whatever LANG holds.
    if (v && *v) return LanguageFromLocale(v);
  }
  return LanguageId::Unknown;
}
