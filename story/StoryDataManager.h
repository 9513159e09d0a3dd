#pragma once
// The story slots: numbered story and side files in the data directory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "story/StoryModel.h"

class StoryDataManager {
 public:
  // Stands in for Config.m_maxStories until the configuration component sets it.
  static inline int32_t s_configMaxStories = 8;

  int32_t maxStoryCount = 8;
  std::string filenamePrefix = "story_";
  std::string filenameSuffix = "story";
  std::string metadataSuffix = ".meta";
  std::vector<std::string> existingFilepaths;
  int32_t lastStoryNumber = 0;
  std::string lastStoryNumberKey = "last_story_number";

  StoryDataManager();

  std::string GenerateFilepathForIndex(int32_t i) const;
  void PopulateFilepathList();
  const std::vector<std::string>& GetFiles() const { return existingFilepaths; }
  bool EmptySaveSlotExists() const;
  std::optional<std::string> FindFirstUnusedStoryFilepath();
  // Nothing when no path could be handed out or the story could not be written.
  std::optional<std::string> SaveStoryForFilepath(const std::shared_ptr<Story>& s,
                                                  const std::shared_ptr<StoryMetadata>& meta,
                                                  std::optional<std::string> path);
  std::shared_ptr<Story> LoadStory(const std::string& path) const;
  std::shared_ptr<StoryMetadata> LoadStoryMetadataForStorypath(const std::string& path) const;
  void DeleteStory(const std::string& path, bool cleanup = false);
  void RemoveIncompleteStories();
  std::string GetFilenameForPath(const std::string& path) const;
  // The names a story's files may give for its own video and voice tracks:
  // "story_N.story.mp4" and "story_N.story_audio_K.wav".
  bool IsOwnVideoName(const std::string& storyPath, const std::string& name) const;
  bool IsOwnVoiceName(const std::string& storyPath, const std::string& name) const;

 private:
  // Deletes a file named inside a story or side file, if it is a plain name.
  void DeleteNamedDataFile(const Text& name, const char* what) const;
  void RemoveStaleTemporaryFiles() const;
};
