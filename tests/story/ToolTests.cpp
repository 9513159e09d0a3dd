// `storystage story dump|write`: JSON out, JSON back in, one line on damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/StoryTool.h"
#include "engine/platform/Paths.h"
#include "tests/story/StoryTestUtil.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Runs the tool in-process on files in a temporary directory. Write puts the input there, and Run
// collects the exit code and both output streams.
class StoryTool : public ::testing::Test {
 protected:
  // Binary mode keeps newline bytes in the records unchanged. The temporary stream closes at the
  // end of its statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // Overwrites out and err on each call, so check them before the next Run.
  int Run(const std::vector<std::string>& args, std::string* out, std::string* err) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int rc = StoryToolMain(args);
    *out = ::testing::internal::GetCapturedStdout();
    *err = ::testing::internal::GetCapturedStderr();
    return rc;
  }

  // Must stay above dir_, which is initialized from its path.
  sstest::TempDir tmp_{"storytool"};
  const fs::path dir_ = tmp_.path;
};

TEST_F(StoryTool, DumpShowsEveryFieldAbsentAsNullAndCapacities) {
  auto s = std::make_shared<Story>();
  (*s->objects)[0]->imageFilename = MakeText("");
  (*s->objects)[0]->objects->Add(storytest::RecordedAsset("Fox(Clone)", 2, 1, 2, 3));
  std::string out, err;
  ASSERT_EQ(Run({"dump", Write("a.story", EasySerializer::Serialize(s))}, &out, &err), 0) << err;
  const json j = json::parse(out);
  EXPECT_EQ(j["$type"], "Story");
  // One add to an empty list grows it to 4 and makes its version 1, as in the C# list.
  EXPECT_EQ(j["objects"]["_capacity"], 4);
  EXPECT_EQ(j["objects"]["_version"], 1);
  const json& scene = j["objects"]["_items"][0];
  EXPECT_TRUE(scene["audioFilename"].is_null());
  EXPECT_EQ(scene["imageFilename"], "");
  EXPECT_EQ(scene["sequenceIndex"], 0);
  const json& holder = scene["objects"]["_items"][0];
  EXPECT_EQ(holder["name"], "Fox(Clone)");
  EXPECT_EQ(holder["prefabID"], 2);
  // Two recorded frames plus the opening key that RecordedAsset adds.
  EXPECT_EQ(holder["objects"]["_items"][0]["frames"]["_items"].size(), 3u);
  EXPECT_TRUE(holder["objects"]["_items"][0]["frames"]["_items"][0]["vector"].is_object());

  auto m = std::make_shared<StoryMetadata>();
  ASSERT_EQ(Run({"dump", Write("a.story.meta", EasySerializer::Serialize(m))}, &out, &err), 0);
  EXPECT_EQ(json::parse(out), json::parse(R"({"$type":"StoryMetadata","name":null,"videoFilepath":null,
                                              "previewBackgroundId":0,"completed":false})"));
}

TEST_F(StoryTool, WriteBackGivesTheSameBytes) {
  auto s = storytest::BigStory(2, 2, 3, 5);
  (*(*s->objects)[1]->objects)[0]->incidentals->Clear();
  (*s->objects)[0]->audioFilename = MakeText("\xd9\x82\xd8\xb5\xd8\xa9.wav");
  // Taken after the edits, so the bytes cover a list cleared after five adds and a non-ASCII file
  // name.
  const std::string bytes = EasySerializer::Serialize(s);
  std::string out, err;
  ASSERT_EQ(Run({"dump", Write("b.story", bytes)}, &out, &err), 0);
  const std::string jsonPath = Write("b.json", out);
  const std::string outPath = (dir_ / "b2.story").string();
  ASSERT_EQ(Run({"write", jsonPath, outPath}, &out, &err), 0) << err;
  std::string again;
  ASSERT_TRUE(engine::Paths::ReadFile(outPath, again));
  // Comparing bytes is stricter than comparing fields: a lost capacity or version would show too.
  EXPECT_EQ(again, bytes);

  // Hand-written JSON without capacities gets the capacity of one-by-one adds.
  const std::string hand = Write("c.json", R"({"$type":"StoryMetadata","name":"Zoo","videoFilepath":null,
      "previewBackgroundId":3,"completed":true})");
  ASSERT_EQ(Run({"write", hand, (dir_ / "c.meta").string()}, &out, &err), 0) << err;
  ASSERT_EQ(Run({"dump", (dir_ / "c.meta").string()}, &out, &err), 0);
  EXPECT_EQ(json::parse(out)["name"], "Zoo");
}

TEST_F(StoryTool, DamageGivesOneLineAndExitCodeOne) {
  std::string bytes = EasySerializer::Serialize(std::make_shared<Story>());
  std::string out, err;
  // Half a stream, two stray bytes and an empty file. The explicit length 2 is needed because the
  // literal begins with a zero byte and would otherwise become an empty string.
  for (const std::string& bad : {bytes.substr(0, bytes.size() / 2), std::string("\x00\x01", 2), std::string()}) {
    EXPECT_EQ(Run({"dump", Write("bad.story", bad)}, &out, &err), 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(Run({"dump", (dir_ / "none.story").string()}, &out, &err), 1);
  EXPECT_EQ(Run({"write", Write("bad.json", "{not json"), (dir_ / "o").string()}, &out, &err), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // Valid JSON that lacks fields; the message has to name sequenceLength.
  EXPECT_EQ(
      Run({"write", Write("bad2.json", R"({"$type":"Sequence","objects":null})"), (dir_ / "o").string()}, &out, &err),
      1);
  EXPECT_NE(err.find("sequenceLength"), std::string::npos) << err;
  // References that name nothing before them, or an object of another kind, or twice defined ids.
  const char* meta =
      R"({"$type":"StoryMetadata","name":%s,"videoFilepath":%s,"previewBackgroundId":0,"completed":false})";
  // Each pair fills name and videoFilepath in that order, so in the first row the ref comes before
  // its id. The last two rows are a ref given as a string and an id with no text.
  const std::pair<const char*, const char*> refs[] = {
      {R"({"$ref":1})", R"({"$id":1,"$text":"a"})"},
      {R"({"$id":1,"$text":"a"})", R"({"$id":1,"$text":"b"})"},
      {R"({"$id":1,"$text":"a"})", R"({"$ref":"1"})"},
      {R"({"$id":1})", "null"},
  };
  for (const auto& [name, video] : refs) {
    char text[512];
    std::snprintf(text, sizeof text, meta, name, video);
    EXPECT_EQ(Run({"write", Write("ref.json", text), (dir_ / "o").string()}, &out, &err), 1) << text;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // The inner $ref names the story's own scene list where a scene's object list belongs, so the id
  // is known but the type doesn't fit.
  const std::string kinds = R"({"$type":"Story","objects":{"$id":1,"_items":[{"objects":{"$ref":1},
      "sequenceLength":0,"backgroundId":0,"hasBeenRecorded":false,"imageFilename":null,"sequenceIndex":0,
      "audioFilename":null}]}})";
  EXPECT_EQ(Run({"write", Write("kinds.json", kinds), (dir_ / "o").string()}, &out, &err), 1);
  EXPECT_NE(err.find("another kind"), std::string::npos) << err;
  // The failing writes above all use this path, so one check here shows that none of them left a
  // file.
  EXPECT_FALSE(fs::exists(dir_ / "o"));
  // An unknown command gives 2, distinct from the 1 for bad input.
  EXPECT_EQ(Run({"frobnicate"}, &out, &err), 2);
}

}  // namespace
