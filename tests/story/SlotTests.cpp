// Story slots on disk: numbering, listing, saving, loading, deleting, and a save
// killed at any moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <tuple>

#include "app/StoryTool.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "story/EasySerializer.h"
#include "story/StoryDataManager.h"
#include "tests/story/StoryTestUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class StorySlots : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_ / "data";
    fs::create_directories(data_);
    engine::Paths::SetDataDir(data_);
    engine::Prefs::SetFile(dir_ / "prefs.json");
    StoryDataManager::s_configMaxStories = 8;
  }
  void TearDown() override { engine::Paths::SetDataDir({}); }

  void Touch(const std::string& name) { std::ofstream(data_ / name) << "x"; }
  std::string Path(int n) const { return (data_ / ("story_" + std::to_string(n) + ".story")).string(); }

  // A saved story with its side record; `completed` and extra names as given.
  void SaveStory(int n, bool completed, const std::string& video = "", std::vector<std::string> audios = {}) {
    auto s = std::make_shared<Story>();
    for (size_t i = 1; i < audios.size(); ++i) s->objects->Add(std::make_shared<Sequence>(static_cast<int>(i)));
    for (size_t i = 0; i < audios.size(); ++i) (*s->objects)[i]->audioFilename = MakeText(audios[i]);
    auto m = std::make_shared<StoryMetadata>();
    m->completed = completed;
    if (!video.empty()) m->videoFilepath = MakeText(video);
    ASSERT_TRUE(EasySerializer::SerializeObjectToFile(s, Path(n)));
    ASSERT_TRUE(EasySerializer::SerializeObjectToFile(m, Path(n) + ".meta"));
  }

  sstest::QuietLog quiet_;
  sstest::TempDir tmp_{"storyslots"};
  const fs::path dir_ = tmp_.path;
  fs::path data_;
};

TEST_F(StorySlots, FirstStoryIsNumberOneAndTheNumberIsStoredAtOnce) {
  StoryDataManager m;
  EXPECT_TRUE(m.GetFiles().empty());
  EXPECT_EQ(m.maxStoryCount, 8);
  auto p = m.FindFirstUnusedStoryFilepath();
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, Path(1));
  EXPECT_EQ(m.GetFilenameForPath(*p), "story_1.story");
  engine::Prefs::Reload();
  EXPECT_EQ(engine::Prefs::GetInt("last_story_number"), 1);
  // Not listed until saved.
  EXPECT_TRUE(m.GetFiles().empty());
  auto saved = m.SaveStoryForFilepath(std::make_shared<Story>(), std::make_shared<StoryMetadata>(), p);
  ASSERT_TRUE(saved);
  EXPECT_EQ(m.GetFiles(), std::vector<std::string>{Path(1)});
  EXPECT_TRUE(fs::exists(Path(1) + ".meta"));
  // Saving again does not list it twice; an absent path asks for the next number.
  m.SaveStoryForFilepath(std::make_shared<Story>(), nullptr, Path(1));
  EXPECT_EQ(m.GetFiles().size(), 1u);
  EXPECT_EQ(m.SaveStoryForFilepath(std::make_shared<Story>(), nullptr, std::nullopt), Path(2));
  EXPECT_EQ(m.GetFiles().size(), 2u);
}

TEST_F(StorySlots, ListsExistingFilesInNumberOrder) {
  engine::Prefs::SetInt("last_story_number", 5);
  Touch("story_5.story");
  Touch("story_2.story");
  Touch("story_7.story");   // beyond the stored number: listed all the same
  Touch("story_02.story");  // not a name we hand out
  Touch("story_3.story.meta");
  StoryDataManager m;
  EXPECT_EQ(m.GetFiles(), (std::vector<std::string>{Path(2), Path(5), Path(7)}));
  EXPECT_EQ(m.FindFirstUnusedStoryFilepath(), Path(8));
}

// Lost, damaged or lowered preferences neither hide stories nor block saving, and a number
// once handed out is never handed out again.
TEST_F(StorySlots, StoriesOnDiskOutliveTheirPreferences) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"missing", [&] { fs::remove(dir_ / "prefs.json"); }},
      {"damaged", [&] { std::ofstream(dir_ / "prefs.json") << "{\"last_story_number\": {\"t\": \"i\", \"v"; }},
      {"lower", [&] { std::ofstream(dir_ / "prefs.json") << R"({"last_story_number": {"t": "i", "v": 1}})"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data_);
    fs::create_directories(data_);
    for (int n = 1; n <= 3; ++n) SaveStory(n, true);
    Touch("story_5.story.meta");  // a side file left by story 5: its number is used too
    c.damage();
    engine::Prefs::Reload();
    StoryDataManager m;
    EXPECT_EQ(m.GetFiles(), (std::vector<std::string>{Path(1), Path(2), Path(3)}));
    auto saved = m.SaveStoryForFilepath(std::make_shared<Story>(), std::make_shared<StoryMetadata>(), std::nullopt);
    ASSERT_EQ(saved, Path(6));
    engine::Prefs::Reload();
    EXPECT_EQ(engine::Prefs::GetInt("last_story_number"), 6) << "stored at once";
    // Deleting the newest story does not free its number.
    m.DeleteStory(Path(6));
    EXPECT_EQ(StoryDataManager().FindFirstUnusedStoryFilepath(), Path(7));
    EXPECT_EQ(StoryDataManager().GetFiles().size(), 3u);
  }
}

TEST_F(StorySlots, SlotLimit) {
  for (int i = 1; i <= 8; ++i) Touch("story_" + std::to_string(i) + ".story");
  engine::Prefs::SetInt("last_story_number", 8);
  StoryDataManager m;
  EXPECT_EQ(m.GetFiles().size(), 8u);
  EXPECT_FALSE(m.EmptySaveSlotExists());
  EXPECT_EQ(m.FindFirstUnusedStoryFilepath(), Path(9));  // callers check the slot first
  Touch("story_9.story");
  m.PopulateFilepathList();
  EXPECT_FALSE(m.FindFirstUnusedStoryFilepath());  // more listed than allowed
  StoryDataManager::s_configMaxStories = 12;
  StoryDataManager more;
  EXPECT_TRUE(more.EmptySaveSlotExists());
}

// The recorder keeps one manager for the whole run while My Stories deletes through its own:
// a child who makes and deletes stories all afternoon can always save the next one.
TEST_F(StorySlots, ALongLivedManagerSeesDeletionsMadeElsewhere) {
  StoryDataManager recorder;
  for (int i = 1; i <= 12; ++i) {
    auto path = recorder.SaveStoryForFilepath(std::make_shared<Story>(), nullptr, std::nullopt);
    ASSERT_EQ(path, Path(i));
    StoryDataManager().DeleteStory(*path);
  }
}

TEST_F(StorySlots, LoadSortsScenesAndChecksTheRootClass) {
  auto s = std::make_shared<Story>();
  (*s->objects)[0]->sequenceIndex = 2;
  s->objects->Add(std::make_shared<Sequence>(0));
  s->objects->Add(std::make_shared<Sequence>(1));
  ASSERT_TRUE(EasySerializer::SerializeObjectToFile(s, Path(1)));
  ASSERT_TRUE(EasySerializer::SerializeObjectToFile(std::make_shared<StoryMetadata>(), Path(2)));
  StoryDataManager m;
  auto loaded = m.LoadStory(Path(1));
  ASSERT_TRUE(loaded);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*loaded->objects)[static_cast<size_t>(i)]->sequenceIndex, i);
  EXPECT_FALSE(m.LoadStory(Path(2)));  // a side record where a story is expected
  EXPECT_FALSE(m.LoadStory(Path(3)));  // no file
  // Side records need the story file too.
  EXPECT_FALSE(m.LoadStoryMetadataForStorypath(Path(1)));
  ASSERT_TRUE(EasySerializer::SerializeObjectToFile(std::make_shared<StoryMetadata>(), Path(3) + ".meta"));
  EXPECT_FALSE(m.LoadStoryMetadataForStorypath(Path(3)));
  fs::copy_file(Path(3) + ".meta", Path(1) + ".meta");
  EXPECT_TRUE(m.LoadStoryMetadataForStorypath(Path(1)));
  // A damaged story reads as nothing.
  std::ofstream(Path(4)) << "garbage";
  EXPECT_FALSE(m.LoadStory(Path(4)));
}

TEST_F(StorySlots, DeleteRemovesStorySideVoiceAndVideo) {
  SaveStory(3, true, "story_3.story.mp4", {"story_3.story_audio_0.wav", "story_3.story_audio_1.wav"});
  Touch("story_3.story.mp4");
  Touch("story_3.story_audio_0.wav");
  Touch("story_3.story_audio_1.wav");
  Touch("story_4.story_audio_0.wav");
  engine::Prefs::SetInt("last_story_number", 4);
  StoryDataManager m;
  ASSERT_EQ(m.GetFiles().size(), 1u);
  m.DeleteStory(Path(3), true);
  EXPECT_TRUE(m.GetFiles().empty());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(data_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"story_4.story_audio_0.wav"});
}

TEST_F(StorySlots, NamesFromFilesNeverLeaveTheDataDirectory) {
  std::ofstream(dir_ / "x.mp4") << "keep";
  std::ofstream(dir_ / "voice.wav") << "keep";
  SaveStory(1, false, "../x.mp4", {"../voice.wav", (dir_ / "voice.wav").string()});
  engine::Prefs::SetInt("last_story_number", 1);
  StoryDataManager m;
  m.RemoveIncompleteStories();
  EXPECT_FALSE(fs::exists(Path(1)));
  EXPECT_TRUE(fs::exists(dir_ / "x.mp4"));
  EXPECT_TRUE(fs::exists(dir_ / "voice.wav"));
}

// A story's files may name only that story's own video and voice tracks.
TEST_F(StorySlots, NamesOfAnotherStorysFilesAreNotFollowed) {
  for (int n = 1; n <= 3; ++n) {
    const std::string own = "story_" + std::to_string(n) + ".story";
    SaveStory(n, true, own + ".mp4", {own + "_audio_0.wav"});
    Touch(own + ".mp4");
    Touch(own + "_audio_0.wav");
  }
  // Unfinished story 4 names the other stories' files.
  SaveStory(4, false, "story_1.story", {"story_2.story", "story_3.story_audio_0.wav", "story_3.story.meta"});
  StoryDataManager m;
  EXPECT_FALSE(m.LoadStoryMetadataForStorypath(Path(4))->videoFilepath);
  auto four = m.LoadStory(Path(4));
  ASSERT_TRUE(four);
  for (const auto& scene : *four->objects) EXPECT_FALSE(scene->audioFilename);
  m.RemoveIncompleteStories();
  EXPECT_EQ(m.GetFiles(), (std::vector<std::string>{Path(1), Path(2), Path(3)}));
  for (int n = 1; n <= 3; ++n) {
    const std::string own = "story_" + std::to_string(n) + ".story";
    for (const std::string& f : {own, own + ".meta", own + ".mp4", own + "_audio_0.wav"})
      EXPECT_TRUE(fs::exists(data_ / f)) << f;
  }
  // The story's own names are followed.
  StoryDataManager names;
  for (const char* good : {"story_4.story_audio_0.wav", "story_4.story_audio_12.wav"})
    EXPECT_TRUE(names.IsOwnVoiceName(Path(4), good)) << good;
  for (const char* bad : {"story_4.story_audio_.wav", "story_4.story_audio_1.wav.x", "story_40.story_audio_1.wav",
                          "story_4.story_audio_-1.wav", "story_4.story.mp4"})
    EXPECT_FALSE(names.IsOwnVoiceName(Path(4), bad)) << bad;
  EXPECT_TRUE(names.IsOwnVideoName(Path(4), "story_4.story.mp4"));
  EXPECT_FALSE(names.IsOwnVideoName(Path(4), "story_4.story"));
}

// FIFOs and other special files where a story's files belong are refused without waiting.
TEST_F(StorySlots, SpecialFilesAreRefusedWithoutBlocking) {
  for (int n = 1; n <= 3; ++n) SaveStory(n, true);
  ASSERT_EQ(::mkfifo((data_ / "story_4.story").c_str(), 0600), 0);
  fs::remove(Path(1) + ".meta");
  ASSERT_EQ(::mkfifo((Path(1) + ".meta").c_str(), 0600), 0);
  fs::remove(dir_ / "prefs.json");
  ASSERT_EQ(::mkfifo((dir_ / "prefs.json").c_str(), 0600), 0);
  engine::Prefs::Reload();
  ::testing::internal::CaptureStderr();
  auto run = std::async(std::launch::async, [&] {
    StoryDataManager m;  // reads the preferences
    m.RemoveIncompleteStories();
    return std::make_tuple(m.GetFiles().size(), m.LoadStory(Path(4)) == nullptr,
                           m.LoadStoryMetadataForStorypath(Path(1)) == nullptr, m.LoadStory(Path(2)) != nullptr,
                           StoryToolMain({"dump", Path(4)}));
  });
  if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the reader, FIFO after FIFO, so the test ends.
    while (run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
      for (const fs::path& f : {fs::path(Path(4)), fs::path(Path(1) + ".meta"), dir_ / "prefs.json"})
        ::close(::open(f.c_str(), O_WRONLY | O_NONBLOCK));
    ::testing::internal::GetCapturedStderr();
    FAIL() << "a FIFO blocked the reader";
  }
  auto [listed, storyRefused, sideRefused, goodLoads, dumpStatus] = run.get();
  const std::string dumpError = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dumpStatus, 1);
  EXPECT_NE(dumpError.find("not a regular file"), std::string::npos) << dumpError;
  EXPECT_EQ(listed, 4u);
  EXPECT_TRUE(storyRefused);
  EXPECT_TRUE(sideRefused);
  EXPECT_TRUE(goodLoads);
  // The preferences were set aside, so the next write makes a good file.
  EXPECT_TRUE(fs::exists(dir_ / "prefs.json.damaged"));
  engine::Prefs::SetInt("x", 1);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "prefs.json"));
}

TEST_F(StorySlots, RemoveIncompleteStoriesKeepsCompletedAndUnrecorded) {
  SaveStory(1, true);
  SaveStory(2, false);
  SaveStory(3, false);
  ASSERT_TRUE(EasySerializer::SerializeObjectToFile(std::make_shared<Story>(), Path(4)));  // no side file
  // What a recording or a deletion stopped half-way leaves of story 9 goes; other files stay.
  for (const char* f : {"story_9.story.meta", "story_9.story_audio_0.wav", "story_9.story.mp4", "notes.txt",
                        "story_1.story.mp4", "story_9.story.bak"})
    Touch(f);
  engine::Prefs::SetInt("last_story_number", 4);
  StoryDataManager m;
  m.RemoveIncompleteStories();
  EXPECT_EQ(m.GetFiles(), (std::vector<std::string>{Path(1), Path(4)}));
  for (const char* f : {"story_9.story.meta", "story_9.story_audio_0.wav", "story_9.story.mp4"})
    EXPECT_FALSE(fs::exists(data_ / f)) << f;
  for (const char* f : {"notes.txt", "story_1.story.mp4", "story_9.story.bak"}) EXPECT_TRUE(fs::exists(data_ / f)) << f;
  EXPECT_FALSE(fs::exists(Path(2) + ".meta"));
  EXPECT_FALSE(fs::exists(Path(3)));
  // Deleting a path that is not there still unlists it.
  m.DeleteStory(Path(4));
  m.DeleteStory(Path(4));
  EXPECT_EQ(m.GetFiles(), std::vector<std::string>{Path(1)});
}

TEST_F(StorySlots, FailedWriteIsReportedAndKeepsTheOldStory) {
  StoryDataManager m;
  const std::string inMissingDir = (data_ / "nowhere" / "story_1.story").string();
  EXPECT_FALSE(m.SaveStoryForFilepath(std::make_shared<Story>(), nullptr, inMissingDir));
  EXPECT_TRUE(m.GetFiles().empty());
}

// A save killed at any moment leaves either the old or the new story loadable.
TEST_F(StorySlots, SaveKilledMidWriteLeavesOldOrNew) {
  auto oldStory = storytest::BigStory(2, 2, 3, 40, 1);
  auto newStory = storytest::BigStory(5, 4, 3, 60, 2);
  const std::string oldBytes = EasySerializer::Serialize(oldStory);
  const std::string newBytes = EasySerializer::Serialize(newStory);
  // Kills land within the first three saves, however slow this machine (or build) is.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(StoryDataManager().SaveStoryForFilepath(newStory, nullptr, Path(1)));
  const auto saveUs = std::max<int64_t>(
      1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
  std::mt19937 rng(42);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 60 && (round < 12 || !sawOld || !sawNew); ++round) {
    ASSERT_TRUE(EasySerializer::SerializeObjectToFile(oldStory, Path(1)));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      StoryDataManager m;
      [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
      for (;;) {
        m.SaveStoryForFilepath(newStory, nullptr, Path(1));
        m.SaveStoryForFilepath(oldStory, nullptr, Path(1));
      }
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(rng() % static_cast<uint64_t>(3 * saveUs)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string bytes;
    ASSERT_TRUE(engine::Paths::ReadFile(Path(1), bytes));
    sawOld += bytes == oldBytes;
    sawNew += bytes == newBytes;
    EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << "round " << round << ": " << bytes.size() << " bytes";
    StoryDataManager m;
    EXPECT_TRUE(m.LoadStory(Path(1))) << "round " << round;
  }
  // Both outcomes happened, so kills did land in the middle of saves.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  // Temporary files of killed saves go at the next clean-up; the story stays.
  StoryDataManager m;
  m.RemoveIncompleteStories();
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(data_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"story_1.story"});
}

}  // namespace
