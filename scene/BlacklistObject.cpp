/*
 * Fills m_list from an XML file, replacing what it held. The old list is cleared before size,
 * readability and syntax are checked in turn, so each early return leaves m_count at 0.
 */
#include "scene/BlacklistObject.h"

#include <filesystem>
#include <pugixml.hpp>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

void BlacklistObject::LoadBlacklist() {
  m_count = 0;
  m_list.clear();
  const std::filesystem::path file = m_listFilePath + "Blacklist.xml";
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileBytes) {
    Debug::Log("word list missing or too large: " + file.string());
    return;
  }
  std::string content;
  if (!engine::Paths::ReadFile(file, content)) {
    Debug::Log("word list unreadable: " + file.string());
    return;
  }
  pugi::xml_document doc;
  if (!doc.load_buffer(content.data(), content.size())) {
    Debug::Log("word list damaged: " + file.string());
    return;
  }
  // Every element named Item, wherever it sits; walked without recursion.
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.type() == pugi::node_element && std::string_view(n.name()) == "Item") {
      if (m_list.size() >= kMaxItems) break;
      m_list.emplace_back(n.attribute("item").value());
      ++m_count;
    }
    // Goes down to the first child, else on to the next sibling, else up until an ancestor has
    // one. Past the last node n becomes null and the loop ends.
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
}
