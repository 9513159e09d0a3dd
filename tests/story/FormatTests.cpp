// Story file format: exact bytes of what we write, tolerance for what the runtime
// writes, and refusal of damaged or crafted files.
#include <gtest/gtest.h>

#include "story/EasySerializer.h"
#include "tests/story/StoryTestUtil.h"
#include "tests/support/LogCapture.h"

using namespace storytest;

namespace {

// Pins the story format from both sides. Expected files are built record by record with Nrbf and
// compared with what EasySerializer::Serialize returns, while hand-made streams go through Read,
// which wraps Deserialize and passes on the reason for a refusal. Trees that were read are checked
// by field, by Dump text, by pointer identity where records are shared, and by writing them again.
// Object ids and list capacities are part of the expected bytes, so a change in numbering or list
// growth shows up here.
std::optional<RecordTree> Read(const std::string& bytes, std::string* error = nullptr) {
  return EasySerializer::Deserialize(bytes.data(), bytes.size(), error);
}

// Builds the expected file of a default Story. Records refer to each other by id: story 1 points
// to list 3, list 3 to array 4, array 4 to scene 5, scene 5 to its holder list 6, and that list to
// array 7. Each record follows the one that first mentions it, so the order of the calls is the
// order in the file.
std::string NewStoryBytes() {
  Nrbf e;
  e.header().lib();
  e.cls(1, "Story", StoryMembers()).ref(3);
  // A list's values are its array, its size and its modification count, so one added scene gives 1
  // and 1.
  e.cls(3, ListName("Sequence"), ListMembers("Sequence"), 0).ref(4).i32(1).i32(1);
  // The array is as long as the list's capacity, not its count: one scene in four slots leaves a
  // run of three nulls.
  e.array(4, "Sequence", 4).ref(5).nulls(3);
  e.cls(5, "Sequence", SequenceMembers()).ref(6).f32(0).i32(0).u8(0).null().i32(0).null();
  e.cls(6, ListName("SequenceHolder"), ListMembers("SequenceHolder"), 0).ref(7).i32(0).i32(0);
  e.array(7, "SequenceHolder", 0);
  e.end();
  return e.b;
}

// The needle is a fragment without header or end record, so it matches wherever those exact bytes
// occur, ids included.
bool Contains(const std::string& hay, const Nrbf& needle) { return hay.find(needle.b) != std::string::npos; }

}  // namespace

// Nine counts the header, the library, the three classes and two arrays reached from the story,
// the story itself and the end record.
TEST(StoryFormat, NewStoryIsTheNineRecords) {
  const std::string out = EasySerializer::Serialize(std::make_shared<Story>());
  EXPECT_EQ(out, NewStoryBytes());

  auto story = RecordAs<Story>(Read(out));
  ASSERT_TRUE(story);
  ASSERT_EQ(story->objects->Count(), 1);
  const auto& scene = (*story->objects)[0];
  EXPECT_EQ(scene->sequenceIndex, 0);
  EXPECT_EQ(scene->objects->Count(), 0);
  EXPECT_FALSE(scene->audioFilename);
  EXPECT_FALSE(scene->imageFilename);
  // Capacity comes back from the array length in the file, although the count is 1.
  EXPECT_EQ(story->objects->Capacity(), 4);
}

TEST(StoryFormat, SideFileLayout) {
  Nrbf blank;
  blank.header().lib().cls(1, "StoryMetadata", MetadataMembers()).null().null().i32(0).u8(0).end();
  EXPECT_EQ(EasySerializer::Serialize(std::make_shared<StoryMetadata>()), blank.b);

  // A present name takes the next free id; 300 bytes of UTF-8 need a two-byte length.
  auto meta = std::make_shared<StoryMetadata>();
  std::string name;
  // Two bytes per character, so 150 rounds give the 300 bytes.
  for (int i = 0; i < 150; ++i) name += "\xc3\xa9";
  meta->name = MakeText(name);
  meta->videoFilepath = MakeText("story_3.story.mp4");
  meta->previewBackgroundId = 7;
  meta->completed = true;
  Nrbf named;
  named.header().lib().cls(1, "StoryMetadata", MetadataMembers()).text(3, name).text(4, "story_3.story.mp4");
  named.i32(7).u8(1).end();
  const std::string out = EasySerializer::Serialize(meta);
  EXPECT_EQ(out, named.b);
  // Byte 6 opens a string record, then come id 3 in four little-endian bytes and the length in
  // groups of seven bits, lowest first. 300 is 2 * 128 + 44, so the first byte is 44 with the
  // continuation bit set, 0xac, and the second is 2. The explicit 7 keeps the zero bytes, at which
  // a plain C string would end.
  EXPECT_NE(out.find(std::string("\x06\x03\x00\x00\x00\xac\x02", 7)), std::string::npos);
}

TEST(StoryFormat, ListCapacitiesAndClassWithId) {
  // Five scenes: an array of length 8, five references, then a run of three nulls.
  auto five = std::make_shared<Story>();
  // A new story already holds scene 0, so adding 1 to 4 makes five. The fifth no longer fits in
  // four slots and doubles the capacity to 8.
  for (int i = 1; i < 5; ++i) five->objects->Add(std::make_shared<Sequence>(i));
  const std::string out5 = EasySerializer::Serialize(five);
  Nrbf arr;
  arr.array(4, "Sequence", 8).ref(5).ref(6).ref(7).ref(8).ref(9).nulls(3);
  EXPECT_TRUE(Contains(out5, arr));
  // The second scene names the first scene's class record.
  Nrbf second;
  // Object 6 gives just its own id and that of object 5, whose class record supplies the member
  // names and types.
  second.withId(6, 5);
  EXPECT_TRUE(Contains(out5, second));

  // A list cleared after three entries keeps its length-4 array: size 0, four nulls.
  auto cleared = std::make_shared<Story>();
  auto holders = (*cleared->objects)[0]->objects;
  // Each Add raises the modification count by one and so does Clear, hence the 4 after the size 0
  // in the expected list record.
  for (int i = 0; i < 3; ++i) holders->Add(std::make_shared<SequenceHolder>());
  holders->Clear();
  const std::string outc = EasySerializer::Serialize(cleared);
  Nrbf list;
  list.cls(6, ListName("SequenceHolder"), ListMembers("SequenceHolder"), 0).ref(7).i32(0).i32(4);
  list.array(7, "SequenceHolder", 4).nulls(4);
  EXPECT_TRUE(Contains(outc, list));

  // Read back, the capacities stay as written.
  auto back = RecordAs<Story>(Read(outc));
  ASSERT_TRUE(back);
  EXPECT_EQ((*back->objects)[0]->objects->Capacity(), 4);
  EXPECT_EQ((*back->objects)[0]->objects->Count(), 0);
  EXPECT_EQ(EasySerializer::Serialize(*Read(outc)), outc);
}

TEST(StoryFormat, OtherLibraryVersionReadsTheSame) {
  std::string other = NewStoryBytes();
  // Old and new text are both 15 characters, so the length prefixes around them stay valid. The
  // loop ends because the replacement does not contain the text searched for.
  for (size_t p; (p = other.find("Version=0.0.0.0")) != std::string::npos;) other.replace(p, 15, "Version=4.2.1.9");
  auto a = Read(NewStoryBytes());
  std::string error;
  auto b = Read(other, &error);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(Dump(*a), Dump(*b));
  // Written again it carries the app's own library name.
  EXPECT_EQ(EasySerializer::Serialize(*b), NewStoryBytes());
}

// What the runtime's writer produces beyond our own output: ids out of file order
// with gaps, references backwards, strings shared across objects, one empty array
// for several lists, nulls inside lists, capacities that are not powers of two,
// any modification count, and members in another order.
TEST(StoryFormat, ReadsWhatTheRuntimeWrites) {
  Nrbf e;
  e.header(1).lib(2);
  e.cls(1, "Story", StoryMembers()).ref(50);
  // Scenes before the list that holds them; members in another order.
  std::vector<Nrbf::M> reordered = SequenceMembers();
  // The two swaps exchange objects with audioFilename and sequenceLength with hasBeenRecorded. The
  // values below must follow the new order, because the stream carries no names beside them.
  std::swap(reordered[0], reordered[6]);
  std::swap(reordered[1], reordered[3]);
  // audioFilename, hasBeenRecorded, backgroundId, sequenceLength, imageFilename, sequenceIndex, objects
  e.cls(30, "Sequence", reordered);
  // The text is defined here under id 61. The next scene refers back to it twice, for its voice
  // and for its image.
  e.text(61, "voice.wav").u8(1).i32(5).f32(2.5f).null().i32(0).ref(40);
  e.withId(33, 30).ref(61).u8(0).i32(0).f32(0).ref(61).i32(1).ref(42);
  e.withId(35, 30).null().u8(0).i32(0).f32(0).text(70, "").i32(2).null();
  // Size 6 in an array of 8: the list is 30, null, 33, null, null, 35, and the last two slots are
  // spare capacity. 12345 is the modification count, which must survive reading.
  e.cls(50, ListName("Sequence"), ListMembers("Sequence"), 0).ref(7).i32(6).i32(12345);
  // Nulls inside the list as well as after it.
  e.array(7, "Sequence", 8).ref(30).null().ref(33).nulls(2).ref(35).nulls(2);
  e.cls(40, ListName("SequenceHolder"), ListMembers("SequenceHolder"), 0).ref(9).i32(0).i32(0);
  // A second holder list on the same array 9. Both are empty, yet each keeps its own modification
  // count, 0 and 3.
  e.withId(42, 40).ref(9).i32(0).i32(3);
  e.array(9, "SequenceHolder", 0);
  e.end();

  std::string error;
  auto tree = Read(e.b, &error);
  ASSERT_TRUE(tree) << error;
  auto story = RecordAs<Story>(tree);
  ASSERT_TRUE(story);
  const auto& list = *story->objects;
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_EQ(list.Version(), 12345);
  EXPECT_TRUE(list[0] && !list[1] && list[2] && !list[3] && !list[4] && list[5]);
  EXPECT_EQ(list[0]->backgroundId, 5);
  EXPECT_EQ(list[0]->sequenceLength, 2.5f);
  EXPECT_TRUE(list[0]->hasBeenRecorded);
  // One text object in three places, across two scenes.
  EXPECT_EQ(list[0]->audioFilename.get(), list[2]->audioFilename.get());
  EXPECT_EQ(list[2]->imageFilename.get(), list[2]->audioFilename.get());
  EXPECT_EQ(*list[0]->audioFilename, "voice.wav");
  // Empty is not absent.
  ASSERT_TRUE(list[5]->imageFilename);
  EXPECT_EQ(*list[5]->imageFilename, "");
  EXPECT_FALSE(list[5]->audioFilename);
  EXPECT_FALSE(list[5]->objects);
  EXPECT_EQ(list[2]->objects->Version(), 3);

  // Written again, sharing stays and the tree reads back the same.
  const std::string again = EasySerializer::Serialize(*tree);
  // The bytes may differ from the hand-made stream, since ids and member order are the writer's
  // own here. What has to match is the tree.
  auto tree2 = Read(again);
  ASSERT_TRUE(tree2);
  EXPECT_EQ(Dump(*tree), Dump(*tree2));
  auto s2 = RecordAs<Story>(tree2);
  EXPECT_EQ((*s2->objects)[0]->audioFilename.get(), (*s2->objects)[2]->imageFilename.get());
}

// Objects reached by two paths must come back as one object, not as equal copies. The test shares
// a whole holder between two scenes and single keyframes between two channels, then compares
// addresses after a round trip.
TEST(StoryFormat, SharedRecordsStayShared) {
  auto story = std::make_shared<Story>();
  auto holder = RecordedAsset("Fox(Clone)", 3, 2, 4, 9);
  // A channel loaded from the stored keyframes holds the same keyframe objects.
  auto loaded = std::make_shared<SequenceObject>();
  loaded->frames = MakeList<TransformKeyframe>();
  // Copies the pointers, not the keyframes, so both channels hold the same objects.
  for (const auto& k : *(*holder->objects)[0]->frames) loaded->frames->Add(k);
  holder->objects->Add(loaded);
  (*story->objects)[0]->objects->Add(holder);
  story->objects->Add(std::make_shared<Sequence>(1));
  (*story->objects)[1]->objects->Add(holder);

  auto back = RecordAs<Story>(Read(EasySerializer::Serialize(story)));
  ASSERT_TRUE(back);
  const auto& h0 = (*(*back->objects)[0]->objects)[0];
  const auto& h1 = (*(*back->objects)[1]->objects)[0];
  EXPECT_EQ(h0.get(), h1.get());
  // The asset was made with two channels, so the one added above sits at index 2.
  EXPECT_EQ((*(*h0->objects)[0]->frames)[2].get(), (*(*h0->objects)[2]->frames)[2].get());
  EXPECT_FALSE((*h0->objects)[2]->name);
  // Equal bytes also show that sharing, ids and capacities were all restored, as a lost link would
  // write a record twice.
  EXPECT_EQ(EasySerializer::Serialize(back), EasySerializer::Serialize(story));
}

TEST(StoryFormat, RecordedAssetKeepsItsShape) {
  auto h = RecordedAsset("Owl(Clone)", 1, 3, 25, 4);
  auto story = std::make_shared<Story>();
  (*story->objects)[0]->objects->Add(h);
  auto back = RecordAs<Story>(Read(EasySerializer::Serialize(story)));
  ASSERT_TRUE(back);
  const auto& r = (*(*back->objects)[0]->objects)[0];
  EXPECT_EQ(r->incidentals->Count(), 25);
  EXPECT_EQ(r->audios->Count(), 25);
  // A channel has one keyframe more than the 25 asked for, while the other two lists have exactly
  // 25.
  for (const auto& ch : *r->objects) EXPECT_EQ(ch->frames->Count(), 26);
  EXPECT_EQ(Dump(RecordTree(back)), Dump(RecordTree(story)));
}

TEST(StoryFormat, EveryTruncationIsRefused) {
  sstest::QuietLog quiet;
  auto story = BigStory(2, 2, 3, 6);
  (*story->objects)[0]->imageFilename = MakeText("");
  const std::string full = EasySerializer::Serialize(story);
  // The whole file must read, or the refusals below would prove nothing about the cut.
  ASSERT_TRUE(Read(full));
  // Runs from the empty file to the one that lacks just its last byte, so a missing end record is
  // refused as well.
  for (size_t n = 0; n < full.size(); ++n) {
    std::string error;
    EXPECT_FALSE(Read(full.substr(0, n), &error)) << n;
    EXPECT_FALSE(error.empty());
  }
}

// Each case takes a valid beginning, breaks one thing and names a piece of the expected reason.
// The shared start and the scene come from the two lambdas, so that what a case writes by hand is
// mostly its damage.
TEST(StoryFormat, DamagedAndCraftedFilesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* expect;  // part of the reason
  };
  // Stops right after the scene list, which still owes array 4. Each case supplies that array and
  // whatever follows.
  auto base = [] {
    Nrbf e;
    e.header().lib();
    e.cls(1, "Story", StoryMembers()).ref(3);
    e.cls(3, ListName("Sequence"), ListMembers("Sequence"), 0).ref(4).i32(1).i32(1);
    return e;
  };
  // The caller chooses the scene's own id and the id its holder list refers to, which is enough to
  // build cycles and duplicates.
  auto scene = [](Nrbf& e, int id, int holders) {
    e.cls(id, "Sequence", SequenceMembers()).ref(holders).f32(0).i32(0).u8(0).null().i32(0).null();
  };
  std::vector<Case> cases;
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    // 0x55 is 85 in decimal, the number the reason quotes.
    e.u8(0x55);
    cases.push_back({"unknown record type", e.b, "record type 85"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    // A string record with id 5 whose length bytes ff ff 7f decode to 2097151, far more than the
    // bytes that follow.
    e.u8(6).i32(5).u8(0xff).u8(0xff).u8(0x7f);
    cases.push_back({"string longer than the file", e.b, "past the end"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(99).nulls(3).end();
    cases.push_back({"reference never defined", e.b, "never defined"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    scene(e, 5, 3);  // the scene's holder list is the story's own scene list
    e.end();
    cases.push_back({"cycle back to the scene list", e.b, "is expected"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    auto ms = SequenceMembers();
    ms[1].prim = 8;  // sequenceLength as Int32
    e.cls(5, "Sequence", ms).ref(6).i32(0).i32(0).u8(0).null().i32(0).null();
    e.end();
    cases.push_back({"member of another type", e.b, "unexpected type"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    auto ms = SequenceMembers();
    // The last member is audioFilename. Its value is left out below too, so the stream stays in
    // step and the missing name is the sole fault.
    ms.pop_back();
    e.cls(5, "Sequence", ms).ref(6).f32(0).i32(0).u8(0).null().i32(0);
    e.end();
    cases.push_back({"member missing", e.b, "lacks member"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    // The members are those of a real scene; just the class name is unknown.
    e.cls(5, "Scene", SequenceMembers()).end();
    cases.push_back({"unknown class", e.b, "unknown class"});
  }
  {
    Nrbf e = base();
    // One reference fills slot 0 of 2, so a run of three nulls would need four slots.
    e.array(4, "Sequence", 2).ref(5).nulls(3).end();
    cases.push_back({"null run past the array", e.b, "beyond the array"});
  }
  {
    Nrbf e;
    e.header().lib();
    e.cls(1, "Story", StoryMembers()).ref(3);
    // Size and array length agree with each other and the null run covers them in a few bytes, so
    // only a bound taken from the file's size can stop this.
    e.cls(3, ListName("Sequence"), ListMembers("Sequence"), 0).ref(4).i32(0x7fffffff).i32(1);
    e.array(4, "Sequence", 0x7fffffff).nulls(0x7fffffff).end();
    cases.push_back({"list claiming two billion entries", e.b, "more entries than the file"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    scene(e, 5, 6);
    e.cls(6, ListName("SequenceHolder"), ListMembers("SequenceHolder"), 0).ref(7).i32(5).i32(0);
    e.array(7, "SequenceHolder", 4).nulls(4).end();
    cases.push_back({"size beyond the array", e.b, "in an array of 4"});
  }
  {
    Nrbf e = base();
    e.array(4, "Sequence", 4).ref(5).nulls(3);
    scene(e, 5, 6);
    // The same record again under id 5. A reader that let the later one win would leave earlier
    // references in doubt.
    scene(e, 5, 6);
    cases.push_back({"id defined twice", e.b, "defined twice"});
  }
  {
    Nrbf e;
    // The header names object 3 as the root, so the records are well formed but the root is not a
    // story or a side record.
    e.header(3).lib();
    e.cls(1, "Story", StoryMembers()).ref(3);
    e.cls(3, ListName("Sequence"), ListMembers("Sequence"), 0).ref(4).i32(0).i32(0);
    e.array(4, "Sequence", 0).end();
    cases.push_back({"root is a list", e.b, "not a record"});
  }
  {
    Nrbf e;
    // Record type 3 lists member names without their types, so a reader could not tell how many
    // bytes each value takes.
    e.header().lib().u8(3).i32(1).str("Story").i32(1).str("objects").ref(3).end();
    cases.push_back({"class without member types", e.b, "without member types"});
  }
  {
    Nrbf e = base();
    // A general array record written by hand: id 4, kind 2 for rectangular, rank 2, lengths 2 and
    // 2, then class elements named Sequence from library 2.
    e.u8(7).i32(4).u8(2).i32(2).i32(2).i32(2).u8(4).str("Sequence").i32(2).end();
    cases.push_back({"rectangular array", e.b, "shape"});
  }
  {
    Nrbf e;
    e.header().lib(2, "").cls(1, "StoryMetadata", MetadataMembers()).null().null().i32(0).u8(0).end();
    cases.push_back({"library without a name", e.b, "without a name"});
  }
  cases.push_back({"not a record stream", "PK\x03\x04 hello", "no header"});
  cases.push_back({"empty", "", "empty"});

  for (const Case& c : cases) {
    // The reason names the check that refused it (e.g. a count bounded by the file's size
    // before anything is allocated), not a later failure.
    std::string error;
    // These checks do not stop the loop, so one run reports every case that goes wrong.
    EXPECT_FALSE(Read(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
  }
}

TEST(StoryFormat, Binder) {
  using B = VersionDeserializationBinder;
  EXPECT_EQ(B::BindToType("Assembly-CSharp, Version=9.9.9.9", "Sequence"), RecordClass::Sequence);
  // The element class is found inside the list's generic name, whatever version its assembly
  // carries there.
  EXPECT_EQ(B::BindToType("mscorlib", ListName("AudioKeyframe", "Assembly-CSharp, Version=2.0.0.0")),
            RecordClass::ListOfAudioKeyframe);
  EXPECT_EQ(B::BindToType("x", "TransformKeyframe[]"), RecordClass::ArrayOfTransformKeyframe);
  EXPECT_FALSE(B::BindToType("", "Sequence"));
  EXPECT_FALSE(B::BindToType("Assembly-CSharp", ""));
  // Story binds as a class, but no list holds stories, so an array of them has no place in a file.
  EXPECT_FALSE(B::BindToType("Assembly-CSharp", "Story[]"));
  EXPECT_FALSE(B::BindToType("Assembly-CSharp", "System.String"));
}

// Array slots past a list's size are not part of the list, whatever they hold.
TEST(StoryFormat, SlotsPastTheSizeAreIgnored) {
  Nrbf e;
  e.header().lib();
  e.cls(1, "Story", StoryMembers()).ref(3);
  e.cls(3, ListName("Sequence"), ListMembers("Sequence"), 0).ref(4).i32(1).i32(1);
  e.array(4, "Sequence", 1).ref(5);
  e.cls(5, "Sequence", SequenceMembers()).ref(6).f32(0).i32(0).u8(0).null().i32(0).null();
  // Size 0 over an array of length 1 whose slot does hold a holder, object 8.
  e.cls(6, ListName("SequenceHolder"), ListMembers("SequenceHolder"), 0).ref(7).i32(0).i32(0);
  e.array(7, "SequenceHolder", 1).ref(8);
  // The ignored holder is still written out in full, since its records stand in the stream and
  // must parse for the reader to reach the end.
  e.cls(8, "SequenceHolder",
        {{"name", 1},
         {"objects", 3, 0, ListName("SequenceObject")},
         {"prefabID", 0, 8},
         {"emoteID", 0, 8},
         {"incidentals", 3, 0, ListName("IncidentalKeyframe")},
         {"audios", 3, 0, ListName("AudioKeyframe")}});
  e.null().ref(9).i32(0).i32(0).null().null();
  e.cls(9, ListName("SequenceObject"), ListMembers("SequenceObject"), 0).ref(10).i32(0).i32(0);
  e.array(10, "SequenceObject", 0);
  e.end();
  std::string error;
  auto story = RecordAs<Story>(Read(e.b, &error));
  ASSERT_TRUE(story) << error;
  const auto& holders = (*story->objects)[0]->objects;
  EXPECT_EQ(holders->Count(), 0);
  // The filled slot counts as capacity, so the array length of 1 is kept while the count is 0.
  EXPECT_EQ(holders->Capacity(), 1);
}
