#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it
// when the object goes. Each one is unique (mkdtemp), so tests may run side by side.
#include <filesystem>
#include <string>
#include <vector>

namespace sstest {

class TempDir {
 public:
  // `tag` only names the directory, to tell leftovers of a crashed run apart.
  explicit TempDir(const std::string& tag = "ss_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Names of the entries directly inside, unsorted.
  std::vector<std::string> Files() const;
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path / p; }

  std::filesystem::path path;
};

// A path for one file, `name`, inside a TempDir of its own, so it goes with its directory.
// Writing the file is left to the test.
class TempFile {
  TempDir dir_;  // first: `path` is made from it

 public:
  explicit TempFile(const std::string& name, const std::string& tag = "ss_test") : dir_(tag), path(dir_ / name) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path path;
};

}  // namespace sstest
