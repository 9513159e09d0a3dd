/*
 * Turns localisation XML into asset texts and back. Each reader first goes through parse(), which
 * drops a byte-order mark, applies the size limit and fills a pugixml document; walk() then visits
 * its nodes in file order. LoadCatalogue() builds new assets with their language entries, and
 * Apply() later overwrites the texts of entries that exist, without adding any. Validate() and
 * NamesKnownItem() only judge a text and change no asset. Write() produces a form that
 * LoadCatalogue() can read back.
 */
#include "localisation/LocalisationXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace localisation::xml {
namespace {

// `out` is written only on success, so a caller can keep its previous language when the element is
// something else, such as "Item".
bool isSupported(std::string_view name, const std::vector<LanguageId>& supported, LanguageId* out) {
  auto id = LanguageFromName(name);
  if (!id || std::find(supported.begin(), supported.end(), *id) == supported.end()) return false;
  *out = *id;
  return true;
}

// The size is measured after the mark is dropped, and a text of exactly kMaxBytes still passes.
// load_buffer() copies its input, so `doc` does not depend on `text` afterwards.
bool parse(std::string_view text, pugi::xml_document& doc, std::string* error) {
  text = StripBom(text);
  if (text.size() > kMaxBytes) {
    if (error) *error = "larger than " + std::to_string(kMaxBytes) + " bytes";
    return false;
  }
  // pugixml parses without recursion, so deep nesting cannot exhaust the stack.
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    if (error)
      *error = std::string("not well-formed XML: ") + r.description() + " at offset " + std::to_string(r.offset);
    return false;
  }
  return true;
}

// Document order without recursion: first child, else next sibling, else climb.
template <class F>
void walk(const pugi::xml_document& doc, F&& visit) {
  pugi::xml_node n = doc.first_child();
  while (n) {
    visit(n);
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
}
}  // namespace

std::string_view StripBom(std::string_view text) {
  // The casts matter where char is signed: the byte 0xEF would then compare as -17 and never
  // match.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  return text;
}

bool Validate(std::string_view text, const std::vector<LanguageId>& supported, std::string* reason) {
  // Text of nothing but white space counts as empty too, and gets this plain reason instead of a
  // parser message.
  if (StripBom(text).find_first_not_of(" \t\r\n") == std::string_view::npos) {
    if (reason) *reason = "empty";
    return false;
  }
  pugi::xml_document doc;
  if (!parse(text, doc, reason)) return false;
  size_t items = 0, languageElements = 0;
  walk(doc, [&](const pugi::xml_node& n) {
    if (n.type() != pugi::node_element) return;
    if (n.attribute("title")) {
      ++items;
      LanguageId l;
      // Only direct children count here, so a language element wrapped in another element does not
      // help its item. Three titled items holding only unsupported languages give items = 3 and
      // languageElements = 0, which is refused below.
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && isSupported(c.name(), supported, &l)) ++languageElements;
      }
    }
  });
  if (items == 0 || languageElements == 0) {
    if (reason) *reason = "no titled items with texts of a supported language";
    return false;
  }
  if (items > kMaxItems) {
    if (reason) *reason = "more than " + std::to_string(kMaxItems) + " items";
    return false;
  }
  return true;
}

bool NamesKnownItem(std::string_view text, const KnownTitle& known, std::string* reason) {
  if (StripBom(text).find_first_not_of(" \t\r\n") == std::string_view::npos) {
    if (reason) *reason = "empty";
    return false;
  }
  pugi::xml_document doc;
  if (!parse(text, doc, reason)) return false;
  bool any = false;
  walk(doc, [&](const pugi::xml_node& n) {
    // Once one title is known, `any` stays true and spares further calls of `known`, though the
    // walk itself runs to the end.
    if (!any && n.type() == pugi::node_element)
      if (pugi::xml_attribute t = n.attribute("title")) any = known(t.value());
  });
  if (!any && reason) *reason = "names no known item";
  return any;
}

bool Apply(std::string_view text, const std::vector<LanguageId>& supported, const AssetLookup& getAsset,
           std::string* error) {
  pugi::xml_document doc;
  // Parsing finishes before the first assignment, so a malformed text cannot leave the assets half
  // updated.
  if (!parse(text, doc, error)) return false;
  // Both variables carry over from node to node: a text belongs to the last title and the last
  // supported language met before it. A title for which getAsset() gives null makes the texts
  // after it be skipped until the next title.
  LanguageId current = LanguageId::English;
  LocalisedAsset* asset = nullptr;
  walk(doc, [&](const pugi::xml_node& n) {
    if (n.type() == pugi::node_element) {
      if (pugi::xml_attribute t = n.attribute("title")) asset = getAsset(t.value());
      LanguageId l;
      if (isSupported(n.name(), supported, &l)) current = l;
    } else if (n.type() == pugi::node_pcdata && asset) {
      // Every entry of the language is set, duplicates included. An empty element such as
      // <French></French> has no text node, so the asset keeps its French text.
      for (auto& info : asset->m_data.m_info) {
        if (info.m_language == current) info.m_text = n.value();
      }
    }
  });
  return true;
}

std::vector<std::shared_ptr<LocalisedAsset>> LoadCatalogue(std::string_view text, std::string* error) {
  std::vector<std::shared_ptr<LocalisedAsset>> out;
  pugi::xml_document doc;
  if (!parse(text, doc, error)) return out;
  walk(doc, [&](const pugi::xml_node& n) {
    // Titled elements beyond kMaxItems are dropped without an error; those before them are kept.
    if (n.type() != pugi::node_element || !n.attribute("title") || out.size() >= kMaxItems) return;
    std::string title = n.attribute("title").value();
    auto a = std::make_shared<LocalisedAsset>(title);
    a->SetTitle();
    // The language popup's assets ("Language_French") title themselves in their own language.
    if (title.rfind("Language_", 0) == 0) {
      // "Language_" is 9 characters long, so "Language_French" leaves "French". A remainder that
      // is no language name leaves the default at English.
      if (auto own = LanguageFromName(title.substr(9))) a->m_defaultLanguage = *own;
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      auto l = LanguageFromName(c.name());
      if (!l || a->m_data.m_info.size() >= static_cast<size_t>(kLanguageCount)) continue;
      // An empty element still gets an entry, with the text "". That matters because Apply() can
      // only fill entries that are already there.
      a->m_data.m_info.push_back(LocalisedInfo{"", *l, c.text().get()});
    }
    out.push_back(std::move(a));
  });
  return out;
}

std::string Write(const std::vector<std::shared_ptr<LocalisedAsset>>& assets) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  // The declaration is added by hand because pugixml's automatic one would not carry the encoding.
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node items = doc.append_child("root").append_child("LocalisationItems");
  for (const auto& a : assets) {
    if (!a) continue;
    pugi::xml_node item = items.append_child("Item");
    item.append_attribute("title") = a->name().c_str();
    for (const auto& info : a->m_data.m_info) {
      const char* name = LanguageName(info.m_language);
      // A language without a name cannot become an element, so its entry is left out.
      if (!*name) continue;
      pugi::xml_node e = item.append_child(name);
      if (!info.m_text.empty()) e.append_child(pugi::node_pcdata).set_value(info.m_text.c_str());
    }
  }
  std::ostringstream s;
  doc.save(s, "\t", pugi::format_indent | pugi::format_write_bom | pugi::format_no_empty_element_tags,
           pugi::encoding_utf8);
  return s.str();
}

}  // namespace localisation::xml
