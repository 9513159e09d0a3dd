// Judged by the runtime's own serialiser (Mono's BinaryFormatter): it writes a
// table of stories that we must read to the same tree and write back byte for
// byte, and it must read every file we write to the same tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "app/StoryTool.h"
#include "engine/platform/Paths.h"
#include "story/EasySerializer.h"
#include "tests/story/StoryTestUtil.h"
#include "tests/support/TempDir.h"

#ifndef SS_STORY_PEER
// Compares EasySerializer with a peer program that runs under Mono and is started through the
// shell. In one direction the peer writes files into a temporary directory, and the tests read
// them, compare trees and write them back, directly or by way of JSON. In the other direction the
// tests write a table of stories and the peer reads them. Trees meet as text: the peer's dump has
// to equal Dump line for line, so the two dump formats must change together. The macros normally
// come from the build; these empty defaults let the file compile without them.
#define SS_STORY_PEER ""
#endif
#ifndef SS_MONO
#define SS_MONO ""
#endif

namespace fs = std::filesystem;
using namespace storytest;

namespace {

// Returns what the command prints and puts its wait status in rc, or -1 if it could not be
// started.
std::string Shell(const std::string& cmd, int* rc) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  char buf[65536];
  // Reads until the pipe is closed, so the command cannot stall on a full pipe before pclose waits
  // for it.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  *rc = ::pclose(p);
  return out;
}

// Keeps spaces and parentheses from the shell. The text itself must not hold a single quote.
std::string Q(const std::string& s) { return "'" + s + "'"; }

class StoryPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails instead of skipping, so a machine without the peer cannot pass unnoticed.
    if (std::string(SS_STORY_PEER).empty() || !fs::exists(SS_STORY_PEER))
      GTEST_FAIL() << "the Mono peer was not built: install mono-mcs, mono-runtime, libmono-corlib4.5-cil and "
                      "libmono-system-runtime-serialization4.0-cil, then reconfigure";
  }

  std::string Peer(const std::string& args) {
    int rc = 0;
    std::string out = Shell(Q(SS_MONO) + " " + Q(SS_STORY_PEER) + " " + args, &rc);
    // Not fatal: the output is still returned, and the caller's comparison then shows what is
    // missing.
    EXPECT_EQ(rc, 0) << args;
    return out;
  }
  // The peer's dump of each file, by file name.
  std::map<std::string, std::string> PeerDumps(const std::vector<std::string>& names) {
    std::string args = "dump";
    for (const auto& n : names) args += " " + Q((dir_ / n).string());
    const std::string out = Peer(args);
    std::map<std::string, std::string> dumps;
    std::string current;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t eol = out.find('\n', pos);
      if (eol == std::string::npos) eol = out.size();
      const std::string line = out.substr(pos, eol - pos);
      // A line "== name" starts the dump of that file; the lines after it belong to it until the
      // next such line.
      if (line.rfind("== ", 0) == 0)
        current = line.substr(3);
      else
        dumps[current] += line + "\n";
      pos = eol + 1;
    }
    return dumps;
  }

  // Must stay above dir_, which is initialised from it; members are set up in order of
  // declaration.
  sstest::TempDir tmp_{"storypeer"};
  const fs::path dir_ = tmp_.path;
};

TEST_F(StoryPeer, RuntimeFilesReadToTheSameTreeAndWriteBackByteForByte) {
  Peer("write " + Q(dir_.string()));
  const std::vector<std::string> names = {
      "new_story.story", "blank.story.meta", "named.story.meta", "arabic.story.meta", "long_name.story.meta",
      "scenes.story",    "shared.story",     "odd_lists.story",  "unsorted.story",    "large.story"};
  auto peer = PeerDumps(names);
  for (const auto& n : names) {
    std::string bytes;
    ASSERT_TRUE(engine::Paths::ReadFile(dir_ / n, bytes)) << n;
    std::string error;
    auto tree = EasySerializer::Deserialize(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(tree) << n << ": " << error;
    // A file the peer did not dump yields an empty string here and so fails the comparison.
    EXPECT_EQ(Dump(*tree), peer[n]) << n;
    // Compared inside EXPECT_TRUE so that a mismatch does not print whole binary files.
    EXPECT_TRUE(EasySerializer::Serialize(*tree) == bytes) << n << " is not written back byte for byte";
  }
}

// A story repaired by hand goes through its JSON form: dump -> write must give back the very
// bytes the runtime wrote, shared records and texts and absent-versus-empty texts included.
TEST_F(StoryPeer, RuntimeFilesComeBackByteForByteThroughTheirJsonForm) {
  Peer("write " + Q(dir_.string()));
  // The results go to a second directory, because the loop is still walking the first.
  sstest::TempDir work{"storyjson"};
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string n = entry.path().filename().string();
    SCOPED_TRACE(n);
    std::string bytes, text, back;
    ASSERT_TRUE(engine::Paths::ReadFile(entry.path(), bytes));
    ::testing::internal::CaptureStdout();
    const int dumped = StoryToolMain({"dump", entry.path().string()});
    // Ends the capture before the first check that can leave the test.
    text = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(dumped, 0);
    const fs::path json = work.path / (n + ".json"), out = work.path / (n + ".out");
    ASSERT_TRUE(engine::Paths::WriteFileAtomic(json, text.data(), text.size()));
    ASSERT_EQ(StoryToolMain({"write", json.string(), out.string()}), 0);
    ASSERT_TRUE(engine::Paths::ReadFile(out, back));
    EXPECT_TRUE(back == bytes) << "differs from the runtime's file";
  }
}

// Fills a table of trees, each aimed at one feature of the format, writes them all and has the
// peer dump them in a single run.
TEST_F(StoryPeer, RuntimeReadsOurFilesToTheSameTree) {
  std::vector<std::pair<std::string, RecordTree>> table;
  table.emplace_back("new.story", std::make_shared<Story>());
  table.emplace_back("blank.meta", std::make_shared<StoryMetadata>());
  {
    auto m = std::make_shared<StoryMetadata>();
    m->name = MakeText("\xd9\x82\xd8\xb5\xd8\xaa\xd9\x8a \xd8\xa7\xd9\x84\xd8\xa3\xd9\x88\xd9\x84\xd9\x89");
    m->videoFilepath = MakeText("");
    m->previewBackgroundId = 11;
    m->completed = true;
    table.emplace_back("arabic.meta", m);
    auto l = std::make_shared<StoryMetadata>();
    std::string name;
    // Three bytes per character, so 100 rounds give 300 bytes and a length prefix of two bytes.
    for (int i = 0; i < 100; ++i) name += "\xe2\x98\x85";
    l->name = MakeText(name);
    table.emplace_back("long.meta", l);
  }
  {
    auto s = std::make_shared<Story>();
    auto& first = (*s->objects)[0];
    first->backgroundId = 3;
    first->hasBeenRecorded = true;
    first->sequenceLength = 1.25f;
    first->audioFilename = MakeText("story_9.story_audio_0.wav");
    first->objects->Add(RecordedAsset("\xd8\xa3\xd8\xb3\xd8\xaf(Clone)", 4, 3, 30, 5));
    first->objects->Add(RecordedAsset("Ball(Clone)", 7, 1, 30, 6));
    s->objects->Add(std::make_shared<Sequence>(1));
    (*s->objects)[1]->imageFilename = MakeText("");
    table.emplace_back("scenes.story", s);
  }
  {
    // Shared records and texts, as the live scene shares them.
    auto s = std::make_shared<Story>();
    auto h = RecordedAsset("Cat(Clone)", 5, 2, 4, 8);
    auto loaded = std::make_shared<SequenceObject>();
    loaded->frames = MakeList<TransformKeyframe>();
    // Shares the keyframe objects between two channels. Below, two keyframes also share a vector,
    // and one text serves as name, voice and image.
    for (const auto& k : *(*h->objects)[0]->frames) loaded->frames->Add(k);
    h->objects->Add(loaded);
    (*(*h->objects)[1]->frames)[2]->vector = (*(*h->objects)[1]->frames)[1]->vector;
    (*s->objects)[0]->objects->Add(h);
    (*s->objects)[0]->audioFilename = h->name;
    (*s->objects)[0]->imageFilename = h->name;
    s->objects->Add(std::make_shared<Sequence>(1));
    (*s->objects)[1]->objects->Add(h);
    table.emplace_back("shared.story", s);
  }
  {
    // Lists: cleared, grown in bulk, with nulls inside, large capacity, absent.
    auto s = std::make_shared<Story>();
    auto h = RecordedAsset("Bird(Clone)", 9, 3, 6, 4);
    auto frames = (*h->objects)[0]->frames;
    // Nulls at 1 and 3 with entries between them, so the nulls cannot be written as one run.
    frames->Set(1, nullptr);
    frames->Set(3, nullptr);
    (*h->objects)[1]->frames->Clear();
    auto bulk = MakeList<IncidentalKeyframe>();
    // Takes five of the six entries in bulk, which leaves a capacity of 5, a size that single adds
    // never reach.
    bulk->AddRange(
        std::vector<std::shared_ptr<IncidentalKeyframe>>(h->incidentals->begin(), h->incidentals->begin() + 5));
    h->incidentals = bulk;
    // One entry in 1000 slots leaves 999 nulls, too many for the short null run with its one-byte
    // count.
    auto roomy = std::make_shared<RecordList<TransformKeyframe>>(1000);
    roomy->Add((*(*h->objects)[2]->frames)[0]);
    (*h->objects)[2]->frames = roomy;
    // An absent list, unlike an empty one, is written as a null.
    h->audios = nullptr;
    (*s->objects)[0]->objects->Add(h);
    (*s->objects)[0]->objects->Add(std::make_shared<SequenceHolder>());
    (*s->objects)[0]->objects->Add(nullptr);
    table.emplace_back("lists.story", s);
  }
  {
    auto s = std::make_shared<Story>();
    (*s->objects)[0]->sequenceIndex = 2;
    // The scenes stand as 2, 0, 1 and must be written in that order, since sorting belongs to
    // loading a story and not to the serialiser.
    s->objects->Add(std::make_shared<Sequence>(0));
    s->objects->Add(std::make_shared<Sequence>(1));
    table.emplace_back("unsorted.story", s);
  }
  table.emplace_back("large.story", BigStory(8, 10, 3, 40));

  std::vector<std::string> names;
  for (const auto& [name, tree] : table) {
    // Stops at the first file that cannot be written, before the peer is asked to read it.
    ASSERT_TRUE(EasySerializer::SerializeObjectToFile(tree, dir_ / name)) << name;
    names.push_back(name);
  }
  auto peer = PeerDumps(names);
  for (const auto& [name, tree] : table) EXPECT_EQ(peer[name], Dump(tree)) << name;
}

}  // namespace
