// The editor's steps and rules: the phase table, stopping a recording, the per-type limits,
// deleting assets and scenes.
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "editor_ui/UI_Emotion.h"
#include "menu_ui/theme/Theme.h"
#include "recording/SpawnableAsset.h"
#include "scene/BackgroundManager.h"
#include "scene/CameraHandler.h"
#include "story/StoryDataManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

class EditorRules : public EditorFixture {
 protected:
  void NewStory() {
    recorder->CreateNewStory();
    gs()->Initialise(LoadType::newGame);
    Frames(2);
  }
  // First catalogue entry of a type.
  int32_t FirstOf(assetType t) const {
    for (auto& a : assets->m_currentList->m_objects)
      if (a->m_type == t && a->Template()) return a->m_id;
    return -1;
  }
  SpawnableAsset* Place(int32_t id, Vec3 at) {
    SceneObject* o = assets->SpawnAssetByID(id);
    if (!o) return nullptr;
    o->transform().setPosition(at);
    auto* a = o->GetComponent<SpawnableAsset>();
    a->Initialise(id, assets->GetAssetByID(id), false);
    assets->AddAsset(a);
    return a;
  }
  // The record popup's start button, then its go animation: recording phase, countdown on.
  void StartRecordingPhase() {
    gs()->ShowRecordPanel();
    Frames(12);
    Tap(s.recordStart);
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::recording; }, 3));
  }
  // Records a whole scene: countdown, time limit, replay; ends at the confirm step.
  void RecordScene() {
    StartRecordingPhase();
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::confirm; }, 15));
  }
};

TEST_F(EditorRules, PhaseTable) {
  struct Row {
    const char* name;
    std::function<void()> from;
    std::function<void()> trigger;
    currentPhase expected;
    std::function<bool()> also;
  };
  auto complete = [&] { s.bottom->m_completeButton->Press(); };
  const std::vector<Row> rows = {
      {"new story", [] {}, [&] { NewStory(); }, currentPhase::backgrounds,
       [&] { return s.picker->m_view->activeInHierarchy() && !s.top->m_isShown; }},
      {"backgrounds, complete", [&] { NewStory(); }, complete, currentPhase::objects,
       [&] { return s.bottom->m_isShown && s.bottom->m_binButton->object().activeInHierarchy(); }},
      {"backgrounds, back", [&] { NewStory(); }, [&] { gs()->MoveToPrevious(); }, currentPhase::backgrounds,
       [&] { return open(gs()->m_returnPopup.get()); }},
      {"objects, complete",
       [&] {
         NewStory();
         gs()->ShowEditScreen();
       },
       complete, currentPhase::recordPanel,
       [&] { return open(gs()->m_recordPopup.get()) && s.line->line->activeInHierarchy(); }},
      {"objects, back",
       [&] {
         NewStory();
         gs()->ShowEditScreen();
       },
       [&] { gs()->MoveToPrevious(); }, currentPhase::backgrounds,
       [&] { return s.picker->m_view->activeInHierarchy(); }},
      {"record panel, back",
       [&] {
         NewStory();
         gs()->ShowRecordPanel();
         Frames(15);
       },
       [&] {
         gs()->MoveToPrevious();
         Frames(15);
       },
       currentPhase::objects,
       [&] {
         return !open(gs()->m_recordPopup.get()) && !s.line->line->activeInHierarchy() && s.bottom->m_isShown &&
                s.bottom->m_binButton->object().activeInHierarchy();
       }},
      {"record panel, start animation left",
       [&] {
         NewStory();
         Place(FirstOf(assetType::character), {0, 0, 10});
       },
       [&] { StartRecordingPhase(); }, currentPhase::recording,
       [&] { return UI_GameScreenHandler::s_PlayingCountdown && s.countdown->activeInHierarchy(); }},
      {"recording, time limit",
       [&] {
         NewStory();
         Place(FirstOf(assetType::character), {0, 0, 10});
       },
       [&] { RecordScene(); }, currentPhase::confirm,
       [&] { return open(gs()->m_confirmPopup.get()) && recorder->currentSequence->sequenceLength > 1.9f; }},
      {"confirm, replay",
       [&] {
         NewStory();
         Place(FirstOf(assetType::character), {0, 0, 10});
         RecordScene();
         Frames(10);
       },
       [&] {
         Tap(s.confirmPlay);
         EXPECT_TRUE(recorder->playing);
         ASSERT_TRUE(Until([&] { return open(gs()->m_confirmPopup.get()); }, 10));
       },
       currentPhase::confirm, [&] { return !recorder->playing; }},
      {"confirm, keep",
       [&] {
         NewStory();
         Place(FirstOf(assetType::character), {0, 0, 10});
         RecordScene();
         Frames(10);
       },
       [&] {
         Tap(s.confirmContinue);
         Frames(40);
       },
       currentPhase::confirm,
       [&] {
         return s.finish->object().activeInHierarchy() && recorder->currentSequence->hasBeenRecorded &&
                s.top->m_isShown;
       }},
      {"confirm, throw away",
       [&] {
         NewStory();
         Place(FirstOf(assetType::character), {0, 0, 10});
         RecordScene();
         Frames(10);
       },
       [&] {
         Tap(s.confirmThrowAway);
         Frames(12);
         Tap(s.sureConfirm);
         Frames(2);
       },
       currentPhase::objects, [&] { return !recorder->currentSequence->hasBeenRecorded; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    r.from();
    r.trigger();
    EXPECT_EQ(phase(), r.expected) << ToString(phase());
    EXPECT_TRUE(r.also());
  }
}

TEST_F(EditorRules, OpeningAStoryStartsAtTheStoryActions) {
  NewStory();
  Place(FirstOf(assetType::character), {0, 0, 10});
  RecordScene();
  Frames(10);
  Tap(s.confirmContinue);
  Frames(40);
  const std::string file = *recorder->currentStoryFilepath;
  recorder->BeginStoryLoad(file, false);
  Frames(10);
  gs()->Initialise(LoadType::loadGame);
  Frames(5);
  EXPECT_TRUE(s.finish->object().activeInHierarchy());
  EXPECT_TRUE(s.finishContinue->object().activeInHierarchy());
  EXPECT_TRUE(s.top->m_isShown);
  EXPECT_FALSE(s.top->m_backButton->object().activeInHierarchy());
  EXPECT_EQ(s.top->Buttons().size(), 1u);
}

TEST_F(EditorRules, StopDuringTheCountdownReturnsToObjectsWithoutReplay) {
  NewStory();
  Place(FirstOf(assetType::character), {0, 0, 10});
  StartRecordingPhase();
  Frames(15);  // half a second into the three-second countdown
  ASSERT_TRUE(s.top->m_recordButton->object().activeInHierarchy());
  Tap(s.top->m_recordButton.get());
  EXPECT_EQ(phase(), currentPhase::objects);
  EXPECT_FALSE(recorder->recording);
  EXPECT_FALSE(UI_GameScreenHandler::s_PlayingCountdown);
  Seconds(5);
  EXPECT_FALSE(recorder->playing);
  EXPECT_FALSE(open(gs()->m_confirmPopup.get()));
  EXPECT_TRUE(s.bottom->m_isShown);
  EXPECT_FALSE(recorder->currentSequence->hasBeenRecorded);
}

TEST_F(EditorRules, StopAfterRecordingBeganReplaysThenConfirms) {
  NewStory();
  Place(FirstOf(assetType::character), {0, 0, 10});
  config->m_maxSequenceTime = 10;
  StartRecordingPhase();
  ASSERT_TRUE(Until([&] { return recorder->recording; }, 5));
  Seconds(1);
  EXPECT_NEAR(s.line->fill(), 0.1f, 0.02f);
  Tap(s.top->m_recordButton.get());
  EXPECT_FALSE(recorder->recording);
  EXPECT_EQ(s.line->fill(), 0.0f);
  ASSERT_TRUE(Until([&] { return phase() == currentPhase::confirm; }, 5));
  EXPECT_NEAR(recorder->currentSequence->sequenceLength, 1.0f, 0.15f);
}

TEST_F(EditorRules, TimeLimitAndLineFollowGameTime) {
  for (bool low : {false, true}) {
    SCOPED_TRACE(low);
    TearDown();
    SetUp();
    StartupQuality::m_lowQuality = low;
    config->m_maxSequenceTime = 4;
    NewStory();
    Place(FirstOf(assetType::character), {0, 0, 10});
    StartRecordingPhase();
    ASSERT_TRUE(Until([&] { return recorder->recording; }, 5));
    const float limit = low ? 2.0f : 4.0f;
    Seconds(limit / 2);
    EXPECT_NEAR(s.line->fill(), 0.5f, 0.03f);
    ASSERT_TRUE(Until([&] { return !recorder->recording; }, limit));
    EXPECT_NEAR(gs()->timelineElapsed(), limit, 0.05f);
    EXPECT_EQ(s.line->fill(), 0.0f);
  }
}

TEST_F(EditorRules, MissingMicrophonePermissionOpensThePopupAndReportsOnce) {
  int reports = 0;
  UI_GameScreenHandler::s_services.microphoneGranted = [] { return false; };
  UI_GameScreenHandler::s_services.analyticsAction = [&](const std::string& a) {
    EXPECT_EQ(a, "microphone_permission_not_granted_popup");
    ++reports;
  };
  NewStory();
  StartRecordingPhase();
  Seconds(4);
  EXPECT_TRUE(s.micPopup->activeInHierarchy());
  EXPECT_FALSE(UI_GameScreenHandler::s_PlayingCountdown);
  EXPECT_FALSE(recorder->recording);
  EXPECT_EQ(reports, 1);
}

// A nearly full disk, as the kernel's file-size limit makes it: files up to `bytes` can be
// written, larger ones fail as on a full disk.
class NearlyFullDisk {
 public:
  explicit NearlyFullDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = before_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~NearlyFullDisk() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit before_{};
  void (*oldHandler_)(int) = nullptr;
};

// A voice that cannot be written is said in the window over the confirm popup, and Keep it
// tries again: the scene is never kept without its voice.
TEST_F(EditorRules, AVoiceThatCannotBeWrittenIsOfferedAgainFromTheConfirmPopup) {
  const auto voice = dir / "voice.wav";
  ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 '" + voice.string() + "' synth 3 sine 330 gain -3").c_str()), 0);
  ASSERT_TRUE(Microphone::SetFileSource(voice));
  NewStory();
  Place(FirstOf(assetType::character), {0, 0, 10});
  const auto open = [](const SceneObject* o) { return o && o->activeInHierarchy(); };
  std::optional<NearlyFullDisk> full;
  full.emplace(20000);  // room for the story file, not for two seconds of voice (88 KB)
  RecordScene();
  Frames(15);
  ASSERT_TRUE(recorder->currentStoryFilepath);
  const std::string story = *recorder->currentStoryFilepath;
  const std::string voiceName = std::filesystem::path(story).filename().string() + "_audio_0.wav";
  EXPECT_TRUE(open(&gs()->m_confirmPopup->object()));
  EXPECT_TRUE(open(s.noRoomPopup));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / voiceName));

  // Still no room: OK, Keep it, and the message comes back; the take stays on offer.
  Tap(s.noRoomOk);
  Frames(15);
  EXPECT_FALSE(open(s.noRoomPopup));
  Tap(s.confirmContinue);
  Frames(15);
  EXPECT_TRUE(open(s.noRoomPopup));
  EXPECT_FALSE(open(gs()->m_addFinishPopup.get()));

  // Room made: Keep it writes the voice and the story names it.
  full.reset();
  Tap(s.noRoomOk);
  Frames(15);
  Tap(s.confirmContinue);
  Frames(15);
  EXPECT_FALSE(open(s.noRoomPopup));
  EXPECT_TRUE(open(gs()->m_addFinishPopup.get()));
  EXPECT_GT(std::filesystem::file_size(dir / "data" / voiceName), 2 * 22050u);
  auto saved = StoryDataManager().LoadStory(story);
  ASSERT_TRUE(saved);
  const auto& name = (*saved->objects)[0]->audioFilename;
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, voiceName);
}

TEST_F(EditorRules, PerTypeLimitsGreyButtonsAndDeletingFreesThem) {
  struct Case {
    assetType type;
    bool low;
    int usable;  // how many of that type fit
  };
  const Case cases[] = {{assetType::character, false, 4},
                        {assetType::character, true, 2},
                        {assetType::prop, false, 5},
                        {assetType::prop, true, 2},
                        {assetType::effect, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.type)) + (c.low ? " low" : ""));
    TearDown();
    SetUp();
    StartupQuality::m_lowQuality = c.low;
    NewStory();
    gs()->ShowEditScreen();
    s.bottom->Filter(static_cast<int>(c.type));
    Frames(3);
    auto buttons = s.bottom->Buttons();
    ASSERT_FALSE(buttons.empty());
    UI_AssetAddButton* b = buttons.front();
    std::vector<SceneObject*> placed;
    for (int i = 0; i < c.usable; ++i) {
      EXPECT_TRUE(b->usable()) << i;
      Tap(b);
      Frames(2);
      placed.push_back(b->lastSpawned.get());
    }
    EXPECT_FALSE(b->usable());
    EXPECT_FALSE(b->m_button->interactable());
    EXPECT_EQ(b->m_iconSlot->color, (Color{0.5f, 0.5f, 0.5f, 1}));
    Tap(b);  // greyed: nothing more
    EXPECT_EQ(static_cast<int>(assets->SpawnedAssets().size()), c.usable);
    assets->SelectObject(placed.back());
    Tap(s.bottom->m_binButton.get());
    Frames(2);
    EXPECT_TRUE(b->usable());
  }
}

TEST_F(EditorRules, BinDeletesTheSelectedAssetByTapAndByDragOver) {
  NewStory();
  gs()->ShowEditScreen();
  Frames(2);
  SpawnableAsset* a = Place(FirstOf(assetType::character), {-3, 0, 10});
  SpawnableAsset* b = Place(FirstOf(assetType::prop), {3, 0, 10});
  Frames(5);
  // Tap with nothing selected: nothing goes.
  Tap(s.bottom->m_binButton.get());
  Frames(2);
  EXPECT_EQ(assets->SpawnedAssets().size(), 2u);
  // Drag the character onto the bin.
  Vec2 from = ScreenOf(a->transform().position());
  Vec2 bin = Centre(s.bottom->m_binButton.get());
  Drag(from, bin, 15);
  Frames(30);
  auto left = assets->SpawnedAssets();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front(), b);
  // Select the prop and tap the bin.
  assets->SelectObject(&b->object());
  Tap(s.bottom->m_binButton.get());
  Frames(30);
  EXPECT_TRUE(assets->SpawnedAssets().empty());
}

TEST_F(EditorRules, DeletingScenesLoadsTheNeighbourAndRenumbers) {
  NewStory();
  auto story = recorder->currentStory;
  // Three committed scenes with different backgrounds.
  for (int i = 0; i < 3; ++i) {
    auto seq = i == 0 ? recorder->currentSequence : recorder->AddNewStorySequence();
    seq->hasBeenRecorded = true;
    seq->backgroundId = i;
    seq->sequenceLength = 1;
  }
  auto first = story->objects->at(0), second = story->objects->at(1), third = story->objects->at(2);
  recorder->LoadSequence(third, false);
  Frames(5);
  s.top->ShowBar();
  Frames(2);
  ASSERT_EQ(s.top->Buttons().size(), 3u);
  // Delete the third: the second is loaded.
  auto buttons = s.top->Buttons();
  buttons[2]->DeleteSequence();
  Frames(5);
  EXPECT_EQ(recorder->currentStory->objects->Count(), 2);
  EXPECT_EQ(recorder->currentSequence, second);
  // Delete the first through its menu and the confirmation: the new first is loaded.
  s.top->ShowBar();
  Frames(2);
  buttons = s.top->Buttons();
  ASSERT_EQ(buttons.size(), 2u);
  s.top->m_addNewScenePopup->ForceClose();  // the offer of a new scene is declined
  buttons[0]->OpenSequence();
  Frames(8);
  ASSERT_TRUE(buttons[0]->m_rollout->isOut());
  Tap(buttons[0]->m_rollout->m_delete.get());
  Frames(12);
  EXPECT_EQ(recorder->currentStory->objects->Count(), 2);
  EXPECT_TRUE(s.deleteSceneConfirm->object().activeInHierarchy());
  Tap(s.deleteSceneConfirm);
  Frames(5);
  story = recorder->currentStory;
  ASSERT_EQ(story->objects->Count(), 1);
  EXPECT_EQ(story->objects->at(0), second);
  EXPECT_EQ(second->sequenceIndex, 0);
  EXPECT_EQ(recorder->currentSequence, second);
  (void)first;
}

TEST_F(EditorRules, OneSceneMenuAtATime) {
  NewStory();
  for (int i = 0; i < 2; ++i) {
    auto seq = i == 0 ? recorder->currentSequence : recorder->AddNewStorySequence();
    seq->hasBeenRecorded = true;
  }
  s.top->ShowBar();
  Frames(2);
  auto buttons = s.top->Buttons();
  ASSERT_EQ(buttons.size(), 2u);
  buttons[0]->OpenSequence();
  EXPECT_TRUE(buttons[0]->m_rollout->isOut());
  buttons[1]->OpenSequence();
  EXPECT_FALSE(buttons[0]->m_rollout->isOut());
  EXPECT_TRUE(buttons[1]->m_rollout->isOut());
  EXPECT_TRUE(buttons[1]->m_isSelected);
  EXPECT_FALSE(buttons[0]->m_isSelected);
}

TEST_F(EditorRules, AddButtonFollowsTheSceneLimits) {
  struct Case {
    int maxSequences;
    bool low;
    int recorded;
    bool offered;
  };
  const Case cases[] = {{6, true, 2, true}, {6, true, 3, false}, {6, false, 5, true}, {20, false, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxSequences) + " " + std::to_string(c.recorded));
    TearDown();
    SetUp();
    StartupQuality::m_lowQuality = c.low;
    config->m_maxSequences = c.maxSequences;
    NewStory();
    for (int i = 0; i < c.recorded; ++i) {
      auto seq = i == 0 ? recorder->currentSequence : recorder->AddNewStorySequence();
      seq->hasBeenRecorded = true;
    }
    recorder->LoadSequence(recorder->currentStory->objects->at(static_cast<size_t>(c.recorded - 1)), false);
    Frames(3);
    s.top->ShowBar();
    Frames(2);
    EXPECT_EQ(s.top->addButton() != nullptr, c.offered);
  }
}

TEST_F(EditorRules, FaceMenuChoosesAFaceThatIsRecorded) {
  NewStory();
  gs()->ShowEditScreen();
  int32_t id = -1;
  for (auto& a : assets->m_currentList->m_objects)
    if (a->m_type == assetType::character && a->m_emotes.size() >= 3 && a->Template()) {
      id = a->m_id;
      break;
    }
  ASSERT_GE(id, 0);
  SpawnableAsset* c = Place(id, {2, 0, 10});
  Frames(5);
  Tap(ScreenOf(c->transform().position()));
  Frames(3);
  auto* emotion = c->object().GetComponent<UI_Emotion>();
  ASSERT_NE(emotion, nullptr);
  ASSERT_NE(emotion->spawnedUI(), nullptr);
  // Right of the centre: the menu sits on the left anchor.
  EXPECT_TRUE(emotion->spawnedUI()->transform().IsChildOf(&emotion->m_leftHolder->transform()));
  auto faces = emotion->spawnedUI()->GetComponentsInChildren<UI_EmoteButton>();
  ASSERT_GE(faces.size(), 3u);
  Tap(faces[2]);
  Frames(3);
  EXPECT_EQ(emotion->m_currentEmote, 2);
  EXPECT_EQ(c->m_emote->CurrentEmote(), 2);
  EXPECT_EQ(emotion->spawnedUI(), nullptr);
  emotion->SetEmote(99);  // beyond the list: unchanged
  EXPECT_EQ(c->m_emote->CurrentEmote(), 2);
}

// The drag follow pans the camera; the background must still fill the whole view at the
// farthest point the follow reaches, in a wide and in a 4:3 window.
class StageCover : public EditorFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    std::tie(width_, height_) = GetParam();
    EditorFixture::SetUp();
  }
};

TEST_P(StageCover, FollowAtItsLimitShowsNoClearColourAtAnyEdge) {
  BackgroundManager::instance()->SetBackground(0, false);
  Frames(2);
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // A dragged asset stays in view, so the follow (asset / pixels x 100) settles where the
  // camera's offset equals (offset + half view) / pixels x 100.
  const float halfH = cam->orthographicSize, halfW = halfH * width_ / height_;
  const float reachX = halfW * 100 / (width_ - 100), reachY = halfH * 100 / (height_ - 100);
  RenderPipeline::Install(MakeSoftwareRenderer(width_, height_));
  auto target = Texture::CreateTarget(width_, height_, "stage");
  const Color sky = theme::kStageSky;
  auto isSky = [&](const uint8_t* p) {
    return std::abs(p[0] - sky.r * 255) < 3 && std::abs(p[1] - sky.g * 255) < 3 && std::abs(p[2] - sky.b * 255) < 3;
  };
  for (Vec2 at : {Vec2{reachX, reachY}, Vec2{-reachX, -reachY}, Vec2{reachX, -reachY}, Vec2{-reachX, reachY}}) {
    CameraHandler::instance()->Move(at.x, at.y);
    Frames(1);
    cam->targetTexture = target;
    cam->Render();
    cam->targetTexture = nullptr;
    const Image& img = target->image();
    int skyEdge = 0;
    for (int x = 0; x < width_; ++x) skyEdge += isSky(img.at(x, 0)) + isSky(img.at(x, height_ - 1));
    for (int y = 0; y < height_; ++y) skyEdge += isSky(img.at(0, y)) + isSky(img.at(width_ - 1, y));
    EXPECT_EQ(skyEdge, 0) << "camera at " << at.x << ", " << at.y;
  }
  RenderPipeline::Uninstall();
}

INSTANTIATE_TEST_SUITE_P(Windows, StageCover,
                         ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}, std::pair{1920, 1080}));

}  // namespace
}  // namespace editortest
