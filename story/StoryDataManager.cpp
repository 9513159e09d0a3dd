#include "story/StoryDataManager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "story/EasySerializer.h"

namespace fs = std::filesystem;

namespace {
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

void RemoveIfExists(const fs::path& p) {
  std::error_code ec;
  if (fs::exists(p, ec)) {
    fs::remove(p, ec);
    if (ec) Debug::Log("cannot delete " + p.filename().string() + ": " + ec.message());
  }
}
}  // namespace

StoryDataManager::StoryDataManager() {
  lastStoryNumber = engine::Prefs::GetInt(lastStoryNumberKey, 0);
  maxStoryCount = s_configMaxStories;
  PopulateFilepathList();
}

std::string StoryDataManager::GenerateFilepathForIndex(int32_t i) const {
  return engine::Paths::DataPathString() + filenamePrefix + std::to_string(i) + "." + filenameSuffix;
}

void StoryDataManager::PopulateFilepathList() {
  existingFilepaths.clear();
  // Same result as probing every number up to lastStoryNumber, without a probe per number
  // (the stored number may be large).
  std::vector<int32_t> found;
  const std::string tail = "." + filenameSuffix;
  std::error_code ec;
  for (fs::directory_iterator it(engine::Paths::DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= filenamePrefix.size() + tail.size() ||
        name.compare(0, filenamePrefix.size(), filenamePrefix) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const std::string digits = name.substr(filenamePrefix.size(), name.size() - filenamePrefix.size() - tail.size());
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) continue;
    int32_t n = 0;
    auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (err != std::errc() || p != digits.data() + digits.size() || n < 0 || n > lastStoryNumber) continue;
    found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  for (int32_t n : found) existingFilepaths.push_back(GenerateFilepathForIndex(n));
}

bool StoryDataManager::EmptySaveSlotExists() const {
  return static_cast<int64_t>(existingFilepaths.size()) < maxStoryCount;
}

std::optional<std::string> StoryDataManager::FindFirstUnusedStoryFilepath() {
  if (static_cast<int64_t>(existingFilepaths.size()) > maxStoryCount) return std::nullopt;
  if (lastStoryNumber == INT32_MAX) return std::nullopt;
  std::string path = GenerateFilepathForIndex(lastStoryNumber + 1);
  if (Exists(path)) {
    Debug::Log("story number " + std::to_string(lastStoryNumber + 1) + " is already on disk; no new story slot");
    return std::nullopt;
  }
  lastStoryNumber += 1;
  engine::Prefs::SetInt(lastStoryNumberKey, lastStoryNumber);
  engine::Prefs::Save();
  return path;
}

std::optional<std::string> StoryDataManager::SaveStoryForFilepath(const std::shared_ptr<Story>& s,
                                                                  const std::shared_ptr<StoryMetadata>& meta,
                                                                  std::optional<std::string> path) {
  if (!s) {
    Debug::Log("no story to save");
    return std::nullopt;
  }
  if (!path) {
    path = FindFirstUnusedStoryFilepath();
    if (!path) return std::nullopt;
  }
  if (!EasySerializer::SerializeObjectToFile(s, *path)) return std::nullopt;
  if (std::find(existingFilepaths.begin(), existingFilepaths.end(), *path) == existingFilepaths.end())
    existingFilepaths.push_back(*path);
  if (meta && !EasySerializer::SerializeObjectToFile(meta, *path + metadataSuffix)) return std::nullopt;
  return path;
}

std::shared_ptr<Story> StoryDataManager::LoadStory(const std::string& path) const {
  auto tree = EasySerializer::DeserializeObjectFromFile(path);
  if (!tree) return nullptr;
  auto story = RecordAs<Story>(tree);
  if (!story) {
    Debug::Log(fs::path(path).filename().string() + " does not hold a story");
    return nullptr;
  }
  if (!story->objects) {
    Debug::Log(fs::path(path).filename().string() + " holds a story without a scene list");
    return nullptr;
  }
  for (const auto& scene : *story->objects) {
    if (scene && !HasFiniteTimes(*scene)) {
      Debug::Log(fs::path(path).filename().string() + " is damaged: a scene has a time that is not a number");
      return nullptr;
    }
  }
  story->SortScenes();
  return story;
}

std::shared_ptr<StoryMetadata> StoryDataManager::LoadStoryMetadataForStorypath(const std::string& path) const {
  if (!Exists(path) || !Exists(path + metadataSuffix)) return nullptr;
  auto tree = EasySerializer::DeserializeObjectFromFile(path + metadataSuffix);
  if (!tree) return nullptr;
  auto meta = RecordAs<StoryMetadata>(tree);
  if (!meta) Debug::Log(fs::path(path + metadataSuffix).filename().string() + " does not hold a story's side record");
  return meta;
}

void StoryDataManager::DeleteNamedDataFile(const Text& name, const char* what) const {
  if (!name || name->empty()) return;
  // Names come from files on disk; only plain names inside the data directory are touched.
  if (!engine::Paths::IsPlainFileName(*name)) {
    Debug::Log(std::string("not deleting ") + what + " \"" + *name + "\": not a plain file name");
    return;
  }
  RemoveIfExists(engine::Paths::DataDir() / *name);
}

void StoryDataManager::DeleteStory(const std::string& path, bool /*cleanup*/) {
  if (Exists(path)) {
    if (auto meta = LoadStoryMetadataForStorypath(path)) DeleteNamedDataFile(meta->videoFilepath, "video");
    RemoveIfExists(path + metadataSuffix);
    if (auto story = RecordAs<Story>(EasySerializer::DeserializeObjectFromFile(path)); story && story->objects) {
      for (const auto& scene : *story->objects) {
        if (scene) DeleteNamedDataFile(scene->audioFilename, "voice track");
      }
    }
    RemoveIfExists(path);
  }
  existingFilepaths.erase(std::remove(existingFilepaths.begin(), existingFilepaths.end(), path),
                          existingFilepaths.end());
}

void StoryDataManager::RemoveIncompleteStories() {
  RemoveStaleTemporaryFiles();
  while (!existingFilepaths.empty()) {
    std::optional<std::string> victim;
    for (const std::string& p : existingFilepaths) {
      auto meta = LoadStoryMetadataForStorypath(p);
      if (meta && !meta->completed) {
        victim = p;
        break;
      }
    }
    if (!victim) return;
    DeleteStory(*victim);
  }
}

void StoryDataManager::RemoveStaleTemporaryFiles() const {
  // A save stopped mid-write leaves its temporary file (".story_N.story....tmp...") behind.
  const std::string head = "." + filenamePrefix;
  std::vector<fs::path> stale;
  std::error_code ec;
  for (fs::directory_iterator it(engine::Paths::DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, head.size(), head) == 0 && name.find(".tmp") != std::string::npos && it->is_regular_file(ec))
      stale.push_back(it->path());
  }
  for (const auto& p : stale) RemoveIfExists(p);
}

std::string StoryDataManager::GetFilenameForPath(const std::string& path) const {
  const std::string dir = engine::Paths::DataPathString();
  if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) return path.substr(dir.size());
  return fs::path(path).filename().string();
}
