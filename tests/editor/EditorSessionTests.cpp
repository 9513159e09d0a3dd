// A long editor session: record and keep again and again without the snapshot panel ever
// standing empty or textures piling up, and the window's close button on a story in progress.
#include <algorithm>

#include "editor_ui/UI_GSBackgroundHandler.h"
#include "engine/ui/Graphic.h"
#include "scene/BackgroundManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

class EditorSession : public EditorFixture {
 protected:
  void NewStory() {
    recorder->CreateNewStory();
    gs()->Initialise(LoadType::newGame);
    Frames(10);
    ASSERT_EQ(phase(), currentPhase::backgrounds);
    ASSERT_TRUE(s.picker->m_buttons.has_value());
    Tap(Centre((*s.picker->m_buttons)[1].get()));
    Frames(5);
    Tap(s.pickerAccept);
    Frames(10);
    ASSERT_EQ(phase(), currentPhase::objects);
  }
  void StartRecording() {
    // Something on the stage first: an empty stage has nothing to record.
    Tap(s.bottom->m_filterButton.get());
    Frames(10);
    Tap(s.filterTabs[1]);
    Frames(40);  // the characters slide in
    auto placeable = s.bottom->Buttons();
    ASSERT_GE(placeable.size(), 2u);
    Tap(Centre(&placeable[1]->object()));
    Frames(30);
    Tap(s.bottom->m_completeButton.get());
    Frames(12);
    ASSERT_EQ(phase(), currentPhase::recordPanel);
    Tap(s.recordStart);
    ASSERT_TRUE(Until([&] { return recorder->recording; }, 8));
  }
  // The snapshot card is never up without its picture.
  void ExpectPreviewNeverEmpty() {
    SceneObject* preview = s.finish->m_previewImage.get();
    ASSERT_NE(preview, nullptr);
    if (!preview->activeInHierarchy()) return;
    auto* p = preview->GetComponent<UI_StoryActionScreenPreview>();
    ASSERT_TRUE(p && p->m_image);
    EXPECT_NE(p->m_image->texture, nullptr) << "an empty white card";
  }
  void Close() {
    QueueInput({InputFrame::Kind::Close, 0, {}, {}});
    Frames(1);
  }
  UI_SwitchableScreen* quitPopup() const { return gs()->quitPopup.get(); }
};

TEST_F(EditorSession, KeepCyclesShowTheirSnapshotAndDoNotGrowTextures) {
  NewStory();
  Texture::LiveStats first;
  for (int cycle = 0; cycle < 4; ++cycle) {
    SCOPED_TRACE(cycle);
    StartRecording();
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::confirm; }, 15));
    Frames(12);
    Tap(s.confirmContinue);
    ASSERT_TRUE(Until([&] { return s.finish->m_previewImage->activeInHierarchy(); }, 2));
    for (int i = 0; i < 90; ++i) {
      ExpectPreviewNeverEmpty();
      Frames(1);
    }
    ASSERT_TRUE(s.addSceneAccept->object().activeInHierarchy());
    Tap(s.addSceneAccept);
    Frames(15);
    ASSERT_EQ(phase(), currentPhase::backgrounds);
    Tap(Centre((*s.picker->m_buttons)[1 + cycle % 2].get()));
    Frames(5);
    Tap(s.pickerAccept);
    Frames(10);
    ExpectPreviewNeverEmpty();
    if (cycle == 1) first = Texture::Live();
  }
  // Later cycles hold no more pictures than the second one did.
  const Texture::LiveStats last = Texture::Live();
  EXPECT_LE(last.count, first.count);
  EXPECT_LE(last.bytes, first.bytes + first.bytes / 50);
  // Only the background on the stage has its layers in memory.
  auto* bm = BackgroundManager::instance();
  ASSERT_TRUE(bm && bm->m_currentBG && !bm->m_currentBG->imagePaths.empty());
  for (const auto& path : bm->m_currentBG->imagePaths) EXPECT_TRUE(Textures::IsLoaded(path)) << path;
  for (const auto& entry : bm->m_library->m_lib)
    if (entry != bm->m_currentBG)
      for (const auto& path : entry->imagePaths)
        if (std::find(bm->m_currentBG->imagePaths.begin(), bm->m_currentBG->imagePaths.end(), path) ==
            bm->m_currentBG->imagePaths.end())
          EXPECT_FALSE(Textures::IsLoaded(path)) << path;
}

TEST_F(EditorSession, ClosingTheWindowOnAStoryAsksAndStopsARecordingFirst) {
  NewStory();
  ui::Button* keep = nullptr;
  ui::Button* quit = nullptr;
  for (auto* b : quitPopup()->object().GetComponentsInChildren<ui::Button>(true)) {
    if (b->object().name() == "Keep") keep = b;
    if (b->object().name() == "Quit") quit = b;
  }
  ASSERT_TRUE(keep && quit);

  Close();
  Frames(20);
  EXPECT_FALSE(Engine::Get().quitRequested());
  EXPECT_TRUE(open(quitPopup()));
  Tap(keep);
  Frames(20);
  EXPECT_FALSE(open(quitPopup()));
  EXPECT_FALSE(Engine::Get().quitRequested());

  // During a recording the close stops it as the stop button does, then asks.
  StartRecording();
  Close();
  Frames(5);
  EXPECT_FALSE(recorder->recording);
  EXPECT_NE(phase(), currentPhase::recording);
  EXPECT_FALSE(Engine::Get().quitRequested());
  Frames(15);
  EXPECT_TRUE(open(quitPopup()));
  Tap(quit);
  EXPECT_TRUE(Engine::Get().quitRequested());

  // With the editor not shown there is nothing to lose: the app may quit.
  s.root->SetActive(false);
  EXPECT_TRUE(gs()->OnCloseRequested());
}

}  // namespace
}  // namespace editortest
