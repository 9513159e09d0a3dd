#pragma once
// The UI languages. Member names are stored in the preference "language_Set" and are the
// element names of the localisation file, so they never change.
#include <optional>
#include <string>
#include <string_view>

enum class LanguageId {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
};

inline constexpr int kLanguageCount = 43;

// The preference holding the chosen language's member name (start-up names it languageSet).
inline constexpr const char* kLanguagePrefKey = "language_Set";

// "English" for LanguageId::English; "" for a value outside the enumeration.
const char* LanguageName(LanguageId id);
// Exact, case-sensitive match of a member name.
std::optional<LanguageId> LanguageFromName(std::string_view name);
// The desktop's UI language from LC_ALL / LC_MESSAGES / LANG (e.g. "ar_EG.UTF-8" is Arabic);
// Unknown when unset or not one of ours.
LanguageId SystemLanguage();
// Same mapping for a locale string, exposed for tests.
LanguageId LanguageFromLocale(std::string_view locale);
