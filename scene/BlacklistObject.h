#pragma once
// A word list for one language, read from "<m_listFilePath>Blacklist.xml" (<Item item="..."/>).
#include <cstdint>
#include <string>
#include <vector>

class BlacklistObject {
 public:
  std::string m_lang;  // the system language it applies to, e.g. "English"
  int32_t m_count = 0;
  std::vector<std::string> m_list;
  std::string m_listFilePath;

  // A missing or damaged file leaves the list empty (and logs).
  void LoadBlacklist();

  static constexpr size_t kMaxFileBytes = 4 << 20;
  static constexpr size_t kMaxItems = 100000;
};
