// Story records: construction, scene order, vectors and list growth.
#include <gtest/gtest.h>

#include "story/StoryModel.h"

// Checks the in-memory records without touching files: what a new story and side record contain,
// how scenes are ordered, how vectors convert, and how lists grow. The defaults and the growth
// steps matter beyond memory, because the serialiser writes list capacities and modification
// counts into the story file.
TEST(StoryModel, NewStoryHasOneEmptyScene) {
  Story s;
  ASSERT_TRUE(s.objects);
  ASSERT_EQ(s.objects->Count(), 1);
  const auto& q = (*s.objects)[0];
  EXPECT_EQ(q->sequenceIndex, 0);
  ASSERT_TRUE(q->objects);
  EXPECT_EQ(q->objects->Count(), 0);
  EXPECT_EQ(q->sequenceLength, 0.0f);
  EXPECT_EQ(q->backgroundId, 0);
  EXPECT_FALSE(q->hasBeenRecorded);
  EXPECT_FALSE(q->audioFilename);
  EXPECT_FALSE(q->imageFilename);
  StoryMetadata m;
  EXPECT_FALSE(m.name);
  EXPECT_FALSE(m.videoFilepath);
  EXPECT_FALSE(m.completed);
  EXPECT_EQ(m.previewBackgroundId, 0);
}

TEST(StoryModel, ScenesSortByIndex) {
  Story s(RecordBlank{});
  s.objects = MakeList<Sequence>();
  for (int i : {2, 0, 1}) s.objects->Add(std::make_shared<Sequence>(i));
  // An empty entry must not break the sort; it ends up first.
  s.objects->Add(nullptr);
  s.SortScenes();
  EXPECT_FALSE((*s.objects)[0]);
  EXPECT_EQ((*s.objects)[1]->sequenceIndex, 0);
  EXPECT_EQ((*s.objects)[2]->sequenceIndex, 1);
  EXPECT_EQ((*s.objects)[3]->sequenceIndex, 2);
  Sequence a(5);
  Sequence b(-3);
  // Any scene ranks after null, which agrees with the null sorting to the front above.
  EXPECT_EQ(a.CompareTo(nullptr), 1);
  EXPECT_GT(a.CompareTo(&b), 0);
  EXPECT_LT(b.CompareTo(&a), 0);
  EXPECT_EQ(a.CompareTo(&a), 0);
}

TEST(StoryModel, VectorConversions) {
  SerializableVector3 v2(engine::Vec2{3, 4});
  EXPECT_EQ(v2.x, 3);
  EXPECT_EQ(v2.y, 4);
  EXPECT_EQ(v2.z, 0);
  SerializableVector3 v3(engine::Vec3{1.5f, -2, 7});
  EXPECT_EQ(v3.Vector3Value(), (engine::Vec3{1.5f, -2, 7}));
  SerializableVector3 abc(0.1f, 0.2f, 0.3f);
  EXPECT_EQ(abc.Vector3Value(), (engine::Vec3{0.1f, 0.2f, 0.3f}));
}

TEST(StoryModel, ListsGrowLikeTheRuntimesLists) {
  RecordList<AudioKeyframe> l;
  EXPECT_EQ(l.Capacity(), 0);
  std::vector<int> caps;
  for (int i = 0; i < 17; ++i) {
    l.Add(std::make_shared<AudioKeyframe>());
    caps.push_back(l.Capacity());
  }
  // caps[i] is the capacity after i + 1 adds: 4 slots at first, then doubled by the 5th, 9th and
  // 17th.
  EXPECT_EQ(caps[0], 4);
  EXPECT_EQ(caps[4], 8);
  EXPECT_EQ(caps[8], 16);
  EXPECT_EQ(caps[16], 32);
  EXPECT_EQ(l.Version(), 17);
  l.Clear();
  EXPECT_EQ(l.Capacity(), 32);
  EXPECT_EQ(l.Count(), 0);

  RecordList<AudioKeyframe> bulk;
  // Unlike five single adds, which give 8, a bulk add to an empty list allocates exactly 5. Null
  // entries count.
  bulk.AddRange(std::vector<std::shared_ptr<AudioKeyframe>>(5));
  EXPECT_EQ(bulk.Capacity(), 5);
  EXPECT_EQ(bulk.Count(), 5);
}
