#pragma once
// The asset catalogue. Ids are positions in the list and saved stories refer to them, so
// entries are only ever appended.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene/AssetInfo.h"

class SceneAssetLibrary {
 public:
  std::vector<std::shared_ptr<SceneAssetObject>> m_objects;

  // Authoring operation: every entry's id becomes its position.
  void AssignIDs();

  // Reads a catalogue file (JSON, see assets/catalogue/assets.json). Pictures and sounds
  // are loaded from the built-in assets directory. A damaged file logs and gives null; a
  // damaged entry logs and is kept as an empty entry so later ids do not shift.
  static std::shared_ptr<SceneAssetLibrary> LoadFromFile(const std::filesystem::path& file);
  static std::shared_ptr<SceneAssetLibrary> LoadFromJson(const std::string& text, const std::string& origin);
  // The app's catalogue: "catalogue/assets.json" in the built-in assets directory.
  static std::shared_ptr<SceneAssetLibrary> LoadDefault();

  static constexpr size_t kMaxFileBytes = 1 << 20;
  static constexpr size_t kMaxEntries = 1000;
  static constexpr size_t kMaxListItems = 64;
};
