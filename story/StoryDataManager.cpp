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

namespace {
// The story number N of "story_N.story" and of the story's own files ("story_N.story.meta",
// "story_N.story_audio_K.wav", "story_N.story.mp4"); nothing for any other name. *storyFile
// tells whether the name is the story file itself.
std::optional<int32_t> StoryNumberOf(const std::string& name, const std::string& prefix, const std::string& tail,
                                     bool* storyFile) {
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  size_t end = prefix.size();
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  const std::string_view digits(name.data() + prefix.size(), end - prefix.size());
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  if (name.compare(end, tail.size(), tail) != 0) return std::nullopt;
  int32_t n = 0;
  auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (err != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
  *storyFile = name.size() == end + tail.size();
  return n;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

void StoryDataManager::PopulateFilepathList() {
  existingFilepaths.clear();
  // Every story file on disk is listed, whatever the stored number says: a lost or damaged
  // preferences file must not hide a child's stories. The highest number seen among the
  // stories' files raises the number, so new stories never take a used number.
  std::vector<int32_t> found;
  const std::string tail = "." + filenameSuffix;
  std::error_code ec;
  for (fs::directory_iterator it(engine::Paths::DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool storyFile = false;
    auto n = StoryNumberOf(name, filenamePrefix, tail, &storyFile);
    if (!n) continue;
    lastStoryNumber = std::max(lastStoryNumber, *n);
    if (storyFile) found.push_back(*n);
  }
  std::sort(found.begin(), found.end());
  for (int32_t n : found) existingFilepaths.push_back(GenerateFilepathForIndex(n));
}

bool StoryDataManager::IsOwnVideoName(const std::string& storyPath, const std::string& name) const {
  return name == GetFilenameForPath(storyPath) + ".mp4";
}

bool StoryDataManager::IsOwnVoiceName(const std::string& storyPath, const std::string& name) const {
  const std::string head = GetFilenameForPath(storyPath) + "_audio_";
  const std::string ext = ".wav";
  if (name.size() <= head.size() + ext.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  return AllDigits(std::string_view(name).substr(head.size(), name.size() - head.size() - ext.size()));
}

bool StoryDataManager::EmptySaveSlotExists() const {
  return static_cast<int64_t>(existingFilepaths.size()) < maxStoryCount;
}

std::optional<std::string> StoryDataManager::FindFirstUnusedStoryFilepath() {
  // A long-lived manager (the recorder's) does not see stories deleted through another one:
  // the disk is the list.
  PopulateFilepathList();
  if (static_cast<int64_t>(existingFilepaths.size()) > maxStoryCount) return std::nullopt;
  // The stored number may lag behind the disk (lost preferences, a story copied in): the
  // next number is past both.
  const int32_t stored = engine::Prefs::GetInt(lastStoryNumberKey, 0);
  lastStoryNumber = std::max(lastStoryNumber, stored);
  if (lastStoryNumber == INT32_MAX) {
    Debug::Log("story numbers are used up; no new story slot");
    return std::nullopt;
  }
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
  // The side file first: a stop between the two writes then leaves a side file without its
  // story (cleared at the next start) rather than a new story without its side file, which
  // would stay listed as a finished story with no name.
  if (meta && !EasySerializer::SerializeObjectToFile(meta, *path + metadataSuffix)) return std::nullopt;
  if (!EasySerializer::SerializeObjectToFile(s, *path)) return std::nullopt;
  if (std::find(existingFilepaths.begin(), existingFilepaths.end(), *path) == existingFilepaths.end())
    existingFilepaths.push_back(*path);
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
  // A voice name that is not one of this story's own voice files is not followed.
  for (const auto& scene : *story->objects) {
    if (scene && scene->audioFilename && !scene->audioFilename->empty() &&
        !IsOwnVoiceName(path, *scene->audioFilename)) {
      Debug::Log(fs::path(path).filename().string() + ": ignoring the voice name \"" + *scene->audioFilename +
                 "\", not one of the story's own files");
      scene->audioFilename.reset();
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
  if (!meta) {
    Debug::Log(fs::path(path + metadataSuffix).filename().string() + " does not hold a story's side record");
    return meta;
  }
  // The video named must be this story's own: a side file naming another story's file would
  // have that file deleted with this story.
  if (meta->videoFilepath && !meta->videoFilepath->empty() && !IsOwnVideoName(path, *meta->videoFilepath)) {
    Debug::Log(fs::path(path + metadataSuffix).filename().string() + ": ignoring the video name \"" +
               *meta->videoFilepath + "\", not the story's own video");
    meta->videoFilepath.reset();
  }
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
    // The names are read first and the story file goes first: a stop part-way leaves only
    // files that belong to no story (cleared at the next start), never a listed story that
    // lost its name or its voices.
    auto meta = LoadStoryMetadataForStorypath(path);
    auto story = LoadStory(path);
    RemoveIfExists(path);
    if (meta) DeleteNamedDataFile(meta->videoFilepath, "video");
    RemoveIfExists(path + metadataSuffix);
    if (story) {
      for (const auto& scene : *story->objects) {
        if (scene) DeleteNamedDataFile(scene->audioFilename, "voice track");
      }
    }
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
  // A recording or a deletion stopped half-way leaves a story's own files (side file, voice
  // tracks, video) without the story file; nothing can reach them any more.
  const std::string head = "." + filenamePrefix;
  const std::string tail = "." + filenameSuffix;
  std::vector<fs::path> stale;
  std::vector<std::pair<int32_t, fs::path>> owned;
  std::vector<int32_t> stories;
  std::error_code ec;
  for (fs::directory_iterator it(engine::Paths::DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, head.size(), head) == 0 && name.find(".tmp") != std::string::npos && it->is_regular_file(ec))
      stale.push_back(it->path());
    bool storyFile = false;
    if (auto n = StoryNumberOf(name, filenamePrefix, tail, &storyFile)) {
      if (storyFile)
        stories.push_back(*n);
      else if (it->is_regular_file(ec))
        owned.emplace_back(*n, it->path());
    }
  }
  for (const auto& [n, p] : owned) {
    if (std::find(stories.begin(), stories.end(), n) != stories.end()) continue;
    const std::string name = p.filename().string();
    const std::string story = GetFilenameForPath(GenerateFilepathForIndex(n));
    if (name == story + metadataSuffix || IsOwnVideoName(GenerateFilepathForIndex(n), name) ||
        IsOwnVoiceName(GenerateFilepathForIndex(n), name))
      stale.push_back(p);
  }
  for (const auto& p : stale) RemoveIfExists(p);
}

std::string StoryDataManager::GetFilenameForPath(const std::string& path) const {
  const std::string dir = engine::Paths::DataPathString();
  if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) return path.substr(dir.size());
  return fs::path(path).filename().string();
}
