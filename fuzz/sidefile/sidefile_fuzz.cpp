// An unfinished story's side file and story file under hostile input, in a data directory
// that holds three good stories with their videos and voices and a file beside it: reading,
// the start-up clean-up and deleting the story never touch any file but story 4's own, and
// the names they follow are story 4's own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "story/EasySerializer.h"
#include "story/StoryDataManager.h"

namespace fs = std::filesystem;

namespace {
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

fs::path g_root, g_data;
std::set<std::string> g_kept;  // the good stories' files, by name

void RemoveDir() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Name(int n) { return "story_" + std::to_string(n) + ".story"; }

void MakeGoodStories() {
  for (int n = 1; n <= 3; ++n) {
    auto s = std::make_shared<Story>();
    (*s->objects)[0]->audioFilename = MakeText(Name(n) + "_audio_0.wav");
    auto m = std::make_shared<StoryMetadata>();
    m->completed = true;
    m->videoFilepath = MakeText(Name(n) + ".mp4");
    Put(g_data / Name(n), EasySerializer::Serialize(s));
    Put(g_data / (Name(n) + ".meta"), EasySerializer::Serialize(m));
    Put(g_data / (Name(n) + ".mp4"), "video");
    Put(g_data / (Name(n) + "_audio_0.wav"), "voice");
    for (const std::string& f : {Name(n), Name(n) + ".meta", Name(n) + ".mp4", Name(n) + "_audio_0.wav"})
      g_kept.insert(f);
  }
}

// The default story 4 names its own voice; a fuzzed one names what the input says.
std::string DefaultStory() {
  auto s = std::make_shared<Story>();
  (*s->objects)[0]->audioFilename = MakeText(Name(4) + "_audio_0.wav");
  return EasySerializer::Serialize(s);
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "ss_fuzz_side_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_root = tmpl;
  std::atexit(RemoveDir);
  g_data = g_root / "data";
  fs::create_directories(g_data);
  Put(g_root / "outside.mp4", "keep");
  Put(g_root / "outside.wav", "keep");
  engine::Paths::SetDataDir(g_data);
  engine::Prefs::SetFile(g_root / "prefs.json");
  MakeGoodStories();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes (little-endian) give the side file's length; it follows, then (when anything
  // is left) the story file.
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t want = size >= 2 ? static_cast<size_t>(data[0] | (data[1] << 8)) : 0;
  const std::string rest = size >= 2 ? in.substr(2) : in;
  const std::string side = rest.substr(0, std::min(want, rest.size()));
  const std::string story = rest.size() > side.size() ? rest.substr(side.size()) : DefaultStory();
  const std::string path = (g_data / Name(4)).string();
  Put(path, story);
  Put(path + ".meta", side);
  Put(g_data / (Name(4) + ".mp4"), "own video");
  Put(g_data / (Name(4) + "_audio_0.wav"), "own voice");

  {
    StoryDataManager m;
    if (auto meta = m.LoadStoryMetadataForStorypath(path)) {
      if (meta->videoFilepath && !meta->videoFilepath->empty() && !m.IsOwnVideoName(path, *meta->videoFilepath))
        Fail("a side file's video name of another file was kept: " + *meta->videoFilepath);
    }
    if (auto s = m.LoadStory(path)) {
      for (const auto& scene : *s->objects)
        if (scene && scene->audioFilename && !scene->audioFilename->empty() &&
            !m.IsOwnVoiceName(path, *scene->audioFilename))
          Fail("a story's voice name of another file was kept: " + *scene->audioFilename);
    }
    m.RemoveIncompleteStories();
    m.DeleteStory(path);
  }
  const auto left = Listing(g_data);
  for (const std::string& f : g_kept)
    if (!left.count(f)) Fail("a good story's file was deleted: " + f);
  if (left.count(Name(4)) || left.count(Name(4) + ".meta")) Fail("story 4 was not deleted");
  for (const std::string& f : left)
    if (!g_kept.count(f) && f != Name(4) + ".mp4" && f != Name(4) + "_audio_0.wav" && f != "prefs.json")
      Fail("an unexpected file is left: " + f);
  const auto outside = Listing(g_root);
  if (!outside.count("outside.mp4") || !outside.count("outside.wav")) Fail("a file beside the data directory went");
  return 0;
}
