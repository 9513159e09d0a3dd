#pragma once
// The localisation package of the language menus: the table of languages the app offers
// (names, codes, fonts, reading direction) and the terms the menus translate, read from
// assets/localisation/LanguagePackage.xml. Its language names are LanguageId member names, so
// the menus hand them straight to the text store.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "localisation/LanguageId.h"

class LanguagePackage {
 public:
  struct Language {
    std::string name;  // LanguageId member name
    std::string code;  // locale code, "fr" or "pt-BR"
    std::string font;  // UI font name; "" for the standard one
    bool rightToLeft = false;
    bool enabled = true;
  };

  // Raised when the package's current language changes.
  static engine::Event<> e_languageChanged;

  // The package of the app, loaded from the assets on first use.
  static LanguagePackage& Get();
  static std::filesystem::path DefaultFile();

  // Replaces the table with `xml`; false (table left empty, `error` set) when it is not one.
  bool LoadText(std::string_view xml, std::string* error = nullptr);
  bool Load(const std::filesystem::path& file, std::string* error = nullptr);

  // Names of the enabled languages in table order.
  std::vector<std::string> GetAllLanguages() const;
  const std::vector<Language>& languages() const { return languages_; }
  // Locale code of an enabled or disabled language; "" when it is not in the table.
  std::string GetLanguageCode(std::string_view name) const;
  const Language* Find(std::string_view name) const;

  const std::string& CurrentLanguage() const { return current_; }
  // Makes `name` current (raising e_languageChanged when it changes); false when it is not an
  // enabled language of the table.
  bool SetCurrentLanguage(std::string_view name);
  // Whether an enabled language answers to `name`; with `dropRegion`, "Portuguese (Brazil)"
  // or "pt-BR" also finds "pt".
  bool HasLanguage(std::string_view name, bool dropRegion = true) const;
  // The enabled language `name` names (its name, code, or code without the region).
  std::optional<std::string> Resolve(std::string_view name, bool dropRegion = true) const;

  // The term's text in `lang` (the current language when empty); none without one.
  std::optional<std::string> GetTranslation(std::string_view term, std::string_view lang = {}) const;
  // The font a term's translation names; "" for none.
  std::string GetTranslatedFont(std::string_view term, std::string_view lang = {}) const;

  bool IsRightToLeft() const;

 private:
  struct Term {
    std::string name;
    std::vector<std::pair<std::string, std::string>> texts;  // language name, text
  };
  std::vector<Language> languages_;
  std::vector<Term> terms_;
  std::string current_ = "English";
};

// Mapping between the content feed's three-letter codes and locale codes.
class PelmoLanguageHelpers {
 public:
  static std::optional<std::string> ConvertLocaleToContentCode(std::string_view langCode);
  static std::optional<std::string> ConvertContentCodeToLocale(std::string_view langCode);
  // English language name -> locale code ("Portugese" keeps the feed's spelling).
  static std::optional<std::string> LanguageNameToLocale(std::string_view englishName);
};

// A locale-style code per language, "fr-FR"; "EN" beyond the enumeration.
class LanguageHelper {
 public:
  static std::string GetIsoCode(LanguageId lang);
  static std::string GetIsoCode(int lang);
};

// LanguageId from a package name, ignoring case ("chinesesimplified" is ChineseSimplified).
std::optional<LanguageId> LanguageFromNameIgnoringCase(std::string_view name);
