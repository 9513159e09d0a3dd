#pragma once
// Reading a screen's texts as a person sees them: every localised text under a panel shows
// its key's translation in the language (read from the localisation file here, not through
// the text store) and fits its box (measured by the text layout).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/ui/Ui.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/rtl/RTL.h"

namespace sstest {

inline constexpr LanguageId kSevenLanguages[] = {LanguageId::English, LanguageId::Arabic, LanguageId::French,
                                                 LanguageId::German,  LanguageId::Dutch,  LanguageId::Italian,
                                                 LanguageId::Spanish};

// key -> language name -> text, straight from the file.
inline std::map<std::string, std::map<std::string, std::string>> FileTexts() {
  pugi::xml_document doc;
  auto file = std::filesystem::path(SS_SOURCE_DIR) / "assets/localisation/UI_Localisations.xml";
  EXPECT_TRUE(doc.load_file(file.c_str()));
  std::map<std::string, std::map<std::string, std::string>> out;
  for (auto item : doc.child("root").child("LocalisationItems").children("Item"))
    for (auto lang : item.children()) out[item.attribute("title").value()][lang.name()] = lang.text().get();
  return out;
}

inline std::multiset<std::string> Words(const std::string& s) {
  std::multiset<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

inline bool ContainsArabicLetters(const std::string& s) {
  for (char32_t c : engine::ui::DecodeUtf8(s))
    if (c >= 0x0600 && c <= 0x06FF) return true;
  return false;
}

// Checks every localised text under `panel` (active ones only); returns how many it checked.
// `includeInactive`: also the texts of hidden parts, each applied as showing it would.
inline int CheckPanel(engine::SceneObject* panel, LanguageId lang, const std::string& where,
                      bool includeInactive = false) {
  static const auto texts = FileTexts();
  engine::ui::Canvas::ForceUpdateCanvases();
  int checked = 0;
  for (auto* f : panel->GetComponentsInChildren<LocalisedTextField>(includeInactive)) {
    engine::ui::Text* t = f->m_text.get();
    if (!t || (!includeInactive && !t->object().activeInHierarchy())) continue;
    if (includeInactive) f->ApplyLanguage();
    SCOPED_TRACE(where + " " + LanguageName(lang) + " " + t->object().name());
    if (!f->m_asset) {
      ADD_FAILURE() << "a text without a key";
      continue;
    }
    const std::string key = f->m_asset->name();
    auto item = texts.find(key);
    if (item == texts.end() || !item->second.count(LanguageName(lang))) {
      ADD_FAILURE() << key << " has no " << LanguageName(lang) << " in the file";
      continue;
    }
    const std::string& want = item->second.at(LanguageName(lang));
    if (lang == LanguageId::Arabic) {
      // Shaped and ordered for display; word-wrapped ones broken into lines, same words.
      const std::string shaped = RTLService::RTL::Convert(want, RTLService::NumberFormat::Context, false);
      if (f->doesWordWrap)
        EXPECT_EQ(Words(t->text), Words(shaped)) << key;
      else
        EXPECT_EQ(t->text, shaped) << key;
      if (ContainsArabicLetters(want)) EXPECT_NE(t->text, want) << key;
    } else {
      EXPECT_EQ(t->text, want) << key;
    }
    const engine::ui::TextLayout& lay = t->layout();
    EXPECT_LE(lay.width, lay.boxWidth + 1) << key << " is wider than its box";
    EXPECT_LE(lay.height, lay.boxHeight + 1) << key << " is taller than its box";
    ++checked;
  }
  return checked;
}

}  // namespace sstest
