/*
 * Creates a unique directory, lists its entries and deletes the whole tree on destruction.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>

namespace sstest {

TempDir::TempDir(const std::string& tag) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (tag + "_XXXXXX")).string();
  // mkdtemp replaces the X's inside tmpl itself, so `path` can only be set after it succeeds.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::vector<std::string> TempDir::Files() const {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
  return out;
}

}  // namespace sstest
