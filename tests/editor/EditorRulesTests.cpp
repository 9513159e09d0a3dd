// The editor's steps and rules: the phase table, stopping a recording, the per-type limits,
// deleting assets and scenes.
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <functional>

#include "editor_ui/UI_Emotion.h"
#include "engine/render/Drawables.h"
#include "input/Pointer.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/theme/Theme.h"
#include "recording/SpawnableAsset.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/BackgroundManager.h"
#include "scene/CameraHandler.h"
#include "startup/config/StartupQuality.h"
#include "story/StoryDataManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

// Checks the editor's rules one at a time, mostly by setting up state through the recorder and the
// handlers and then using the widget or call under test. NewStory, Place, StartRecordingPhase and
// RecordScene build on one another to reach a phase. Several tests with many cases call TearDown
// and SetUp between them for a fresh engine and scene; settings such as m_lowQuality and
// m_maxSequenceTime have to be set after that, because SetUp gives them its own values. A second
// fixture, StageCover, renders the stage with the camera at its limits and looks for the clear
// colour along the edges.
class EditorRules : public EditorFixture {
 protected:
  void NewStory() {
    recorder->CreateNewStory();
    gs()->Initialise(LoadType::newGame);
    Frames(2);
  }
  // First catalogue entry of a type.
  int32_t FirstOf(assetType t) const {
    // Entries without a template are passed over, and -1 means that the type has no usable entry.
    for (auto& a : assets->m_currentList->m_objects)
      if (a->m_type == t && a->Template()) return a->m_id;
    return -1;
  }
  // Returns null when the spawn fails. The asset gets its position, id and catalogue entry before
  // AddAsset, so the handler takes over one that is complete.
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
    // The tap below aims at the button's place in the current layout, so the popup gets 12 frames
    // (0.4 seconds) to open first.
    Frames(12);
    Tap(s.recordStart);
    // This ends with the countdown still running: recorder->recording is false for now, and tests
    // that need the take itself wait for it separately.
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::recording; }, 3));
  }
  // Records a whole scene: countdown, time limit, replay; ends at the confirm step.
  void RecordScene() {
    StartRecordingPhase();
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::confirm; }, 15));
  }
};

// In each row `from` brings the editor to a state, `trigger` is the step under test, `expected` is
// the phase after it and `also` looks at what must be showing. The lambdas run in the loop at the
// end, after a fresh SetUp, so a row must not read the scene while the table is being built.
TEST_F(EditorRules, PhaseTable) {
  struct Row {
    const char* name;
    std::function<void()> from;
    std::function<void()> trigger;
    currentPhase expected;
    std::function<bool()> also;
  };
  // Looks the button up in s when it is called, so that after each SetUp it presses the one in the
  // new scene.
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
         // The popup is still closing when MoveToPrevious returns; 15 frames let it finish before
         // `also` asks whether it is open.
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
         // The fixture's limit is 2 seconds, so the length above 1.9 that this row asks for means
         // the take ran to the limit.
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
         // The check on playing shows that the tap began a replay; the popup being open again then
         // marks its end, and `also` confirms that playing has stopped.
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
         // Keeping a scene leaves the phase at confirm while the story actions appear, so `also`
         // carries the proof here: the finish object is active, the scene is marked recorded and
         // the top bar shows.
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
         // Throwing a take away asks a second question, which needs its own frames to open before
         // sureConfirm can be tapped.
         Tap(s.confirmThrowAway);
         Frames(12);
         Tap(s.sureConfirm);
         Frames(2);
       },
       currentPhase::objects, [&] { return !recorder->currentSequence->hasBeenRecorded; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // TearDown comes first because gtest has already run SetUp for this test; the SetUp of the
    // last row is matched by gtest's own TearDown.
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
  // The load is begun before Initialise and given ten frames, as loadGame opens the editor on the
  // story that the recorder then holds.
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
  // Five seconds outlast the remaining 2.5 seconds of countdown and a whole two-second take. A
  // countdown that had run on unseen would have led to a recording, a replay or the confirm popup
  // by now.
  Seconds(5);
  EXPECT_FALSE(recorder->playing);
  EXPECT_FALSE(open(gs()->m_confirmPopup.get()));
  EXPECT_TRUE(s.bottom->m_isShown);
  EXPECT_FALSE(recorder->currentSequence->hasBeenRecorded);
}

TEST_F(EditorRules, StopAfterRecordingBeganReplaysThenConfirms) {
  NewStory();
  Place(FirstOf(assetType::character), {0, 0, 10});
  // Raised from the fixture's 2 seconds so that the stop button ends this take and not the time
  // limit.
  config->m_maxSequenceTime = 10;
  StartRecordingPhase();
  ASSERT_TRUE(Until([&] { return recorder->recording; }, 5));
  Seconds(1);
  // The line shows elapsed time over the limit: 1 second of 10 is 0.1. Stopping sets it back to
  // exactly 0.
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
    // Low quality halves the configured time, 4 seconds to 2. The line must therefore be half full
    // after 1 second instead of 2, and the take must end at the shorter limit.
    const float limit = low ? 2.0f : 4.0f;
    Seconds(limit / 2);
    EXPECT_NEAR(s.line->fill(), 0.5f, 0.03f);
    ASSERT_TRUE(Until([&] { return !recorder->recording; }, limit));
    // A tolerance of 0.05 seconds is one and a half frames of the 30 fps clock.
    EXPECT_NEAR(gs()->timelineElapsed(), limit, 0.05f);
    EXPECT_EQ(s.line->fill(), 0.0f);
  }
}

TEST_F(EditorRules, MissingMicrophonePermissionOpensThePopupAndReportsOnce) {
  int reports = 0;
  // s_services is static; the fixture empties it in SetUp and TearDown, so these two functions
  // serve this test alone.
  UI_GameScreenHandler::s_services.microphoneGranted = [] { return false; };
  UI_GameScreenHandler::s_services.analyticsAction = [&](const std::string& a) {
    EXPECT_EQ(a, "microphone_permission_not_granted_popup");
    ++reports;
  };
  NewStory();
  StartRecordingPhase();
  // Four seconds outlast the three-second countdown, so a recording that began in spite of the
  // refusal would show in the checks below.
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
    // The old limit and handler are kept for the destructor. The signal is ignored before the
    // limit drops because the default action of SIGXFSZ ends the process; with it ignored, a write
    // beyond the limit fails with an error that the program can handle. Both settings hold for the
    // whole process while the object lives.
    getrlimit(RLIMIT_FSIZE, &before_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = before_;
    // The soft limit alone is lowered. The hard limit stays as it was, so an unprivileged process
    // may raise the soft one again.
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~NearlyFullDisk() {
    // Undone in reverse order: the limit goes back up while the signal is still ignored.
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
  // Hides the fixture's open() inside this test: it takes plain objects, as the no-room popup
  // needs, and asks only whether they are active.
  const auto open = [](const SceneObject* o) { return o && o->activeInHierarchy(); };
  // An optional lets the test lift the limit midway with reset(); if an ASSERT leaves early, its
  // destructor lifts it.
  std::optional<NearlyFullDisk> full;
  full.emplace(20000);  // room for the story file, not for two seconds of voice (88 KB)
  RecordScene();
  Frames(15);
  ASSERT_TRUE(recorder->currentStoryFilepath);
  const std::string story = *recorder->currentStoryFilepath;
  const std::string voiceName = std::filesystem::path(story).filename().string() + "_audio_0.wav";
  EXPECT_TRUE(open(&gs()->m_confirmPopup->object()));
  EXPECT_TRUE(open(s.noRoomPopup));
  // The failed write must leave no partial voice file under the final name.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / voiceName));

  // Still no room: OK, Keep it, and the message comes back; the take stays on offer.
  Tap(s.noRoomOk);
  Frames(15);
  EXPECT_FALSE(open(s.noRoomPopup));
  Tap(s.confirmContinue);
  Frames(15);
  EXPECT_TRUE(open(s.noRoomPopup));
  // The story actions stay closed, which shows that the scene was not kept without its voice.
  EXPECT_FALSE(open(gs()->m_addFinishPopup.get()));

  // Room made: Keep it writes the voice and the story names it.
  full.reset();
  Tap(s.noRoomOk);
  Frames(15);
  Tap(s.confirmContinue);
  Frames(15);
  EXPECT_FALSE(open(s.noRoomPopup));
  EXPECT_TRUE(open(gs()->m_addFinishPopup.get()));
  // 2 x 22050 = 44100 bytes is one second of 16-bit mono sound, half of what a full take holds.
  EXPECT_GT(std::filesystem::file_size(dir / "data" / voiceName), 2 * 22050u);
  // A new StoryDataManager reads the story back from its file, so the voice name is checked as
  // saved and not as held by the recorder.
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
    // The filter takes the numeric value of the asset type.
    s.bottom->Filter(static_cast<int>(c.type));
    Frames(3);
    auto buttons = s.bottom->Buttons();
    ASSERT_FALSE(buttons.empty());
    // The same button is tapped again and again: the limit counts assets of a type, so copies of
    // one entry use it up.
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
    // The bin deletes the selected asset, so the last one placed is selected first. With 4
    // characters allowed this brings the count from 4 to 3, and the button must become usable
    // again.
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
  // The two assets stand six units apart, so the drag that starts on the character does not pick
  // up the prop.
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

// Holding an asset grows the bin, dragging it puts the filter menu away, and dropping it on
// the bin deletes it with a puff where it was let go.
TEST_F(EditorRules, HeldAssetGrowsTheBinDragPutsTheFilterAwayDropPuffs) {
  NewStory();
  gs()->ShowEditScreen();
  Frames(2);
  SpawnableAsset* a = Place(FirstOf(assetType::character), {-3, 0, 10});
  Frames(5);
  Animator* filter = s.bottom->m_filterPopup.get();
  Animator* bin = s.bottom->m_binButton->GetComponent<UI_GSBinDragHandler>()->m_anim.get();
  ASSERT_TRUE(filter && bin);
  Tap(s.bottom->m_filterButton.get());
  Frames(10);
  ASSERT_TRUE(filter->GetBool("isOut")) << "the filter button brings the menu out";
  EXPECT_FALSE(bin->GetBool(UI_GSBinDragHandler::kIsBig));

  ParticleSystem* puff = Pointer::instance()->m_assetDelete.get();
  ASSERT_NE(puff, nullptr);
  EXPECT_FALSE(puff->IsAlive());
  const Vec2 from = ScreenOf(a->transform().position());
  const Vec2 to = Centre(s.bottom->m_binButton.get());
  touch.Down(from);
  // Two frames of holding without movement show that selecting the asset is enough to grow the
  // bin; the drag begins after that check.
  Frames(2);
  EXPECT_TRUE(bin->GetBool(UI_GSBinDragHandler::kIsBig)) << "selected: the bin grows";
  // Down, moves and release are sent one by one, where Drag would send them together, so that the
  // checks can stand between them. The last step has i / 15 = 1 and lands on the bin itself.
  for (int i = 1; i <= 15; ++i) touch.Move(from + (to - from) * (static_cast<float>(i) / 15));
  EXPECT_FALSE(filter->GetBool("isOut")) << "a drag puts the filter menu away";
  touch.Up(to);
  Frames(3);
  EXPECT_TRUE(assets->SpawnedAssets().empty());
  EXPECT_FALSE(bin->GetBool(UI_GSBinDragHandler::kIsBig)) << "dropped: the bin shrinks";
  EXPECT_TRUE(puff->IsAlive()) << "the delete effect plays";
}

// Low quality halves the voice clip with the recording time.
TEST_F(EditorRules, LowQualityHalvesTheVoiceClip) {
  for (bool low : {false, true}) {
    SCOPED_TRACE(low ? "low" : "normal");
    StartupQuality::m_lowQuality = low;
    config->m_maxSequenceTime = 8;
    auto* voice = Engine::Get().FindObjectOfType<SequenceAudio>();
    ASSERT_NE(voice, nullptr);
    voice->StartRecordingAudio();
    // No frame has run since the recording was started, so the length read here is what the clip
    // was created with and not how much was recorded: 8 seconds, or 4 in low quality.
    ASSERT_TRUE(voice->voiceRecorder && voice->voiceRecorder->GetClip());
    EXPECT_NEAR(voice->voiceRecorder->GetClip()->length(), low ? 4.0f : 8.0f, 0.01f);
    voice->FinishRecordingAudio();
  }
  StartupQuality::m_lowQuality = false;
}

// A button beyond the bar's visible ends shrinks by 0.3 per world unit, never below 0.15.
TEST_F(EditorRules, BarButtonsShrinkBeyondTheMarkers) {
  struct Case {
    float x, scale;
  };
  // With markers at -4 and 4, x = -5 lies one unit outside and gives 1 - 0.3 = 0.7, and x = 6 lies
  // two outside and gives 0.4. At x = -7 the sum would be 0.1, which the lower bound lifts to
  // 0.15.
  const Case cases[] = {{0, 1}, {-4, 1}, {-5, 0.7f}, {-7, 0.15f}, {-12, 0.15f}, {4, 1}, {5, 0.7f}, {6, 0.4f}};
  SceneObject* button = Engine::Get().CreateObject("Button");
  // The child is what the checks measure: scale() is called on the button's element and the size
  // of its face is read.
  SceneObject* face = Engine::Get().CreateObject("Face", button);
  auto* element = button->AddComponent<AssetBarScaleElement>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    button->transform().setPosition({c.x, 0, 0});
    element->scale({-4, 0, 0}, {4, 0, 0}, 0.3f);
    EXPECT_NEAR(face->transform().localScale().x, c.scale, 1e-4f);
    EXPECT_NEAR(face->transform().localScale().y, c.scale, 1e-4f);
  }
}

// The bar fills in reading order (reversed in Arabic) and scrolls from 0.3 to its left end
// (Arabic: 0.7 to its right end), at once when the auto-scroll time is 0.
TEST_F(EditorRules, BarFillsInReadingOrderAndScrollsToItsEnd) {
  std::vector<std::shared_ptr<SceneAssetObject>> list;
  for (auto& a : assets->m_currentList->m_objects)
    if (a->m_type == assetType::character && a->Template() && list.size() < 4) list.push_back(a);
  ASSERT_EQ(list.size(), 4u);
  // The language is set on this component before each Populate, so that the bar is filled again in
  // that language's order.
  auto* store = Engine::Get().CreateObject("Texts")->AddComponent<LocalisationManager>();
  NewStory();
  gs()->ShowEditScreen();
  Frames(2);
  for (bool arabic : {false, true}) {
    for (int frames : {0, 10}) {
      SCOPED_TRACE(std::string(arabic ? "Arabic" : "English") + ", auto-scroll " + std::to_string(frames));
      store->m_currentLanguage = arabic ? LanguageId::Arabic : LanguageId::English;
      config->m_autoScrollTime = static_cast<float>(frames);
      s.bottom->Populate(list);
      auto buttons = s.bottom->Buttons();
      ASSERT_EQ(buttons.size(), list.size());
      // In Arabic the list is mirrored: with four entries, button 0 shows list[3] and button 3
      // shows list[0].
      for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(buttons[i]->m_object, list[arabic ? list.size() - 1 - i : i]);
      const float start = arabic ? 0.7f : 0.3f, end = arabic ? 1.0f : 0.0f;
      ui::ScrollRect* bar = s.bottom->m_bottomScroll.get();
      // With a scroll time of 0 the bar leaves its start at once, so the start position can be
      // checked only in the timed cases. Those get their ten frames and two more to arrive.
      if (frames > 0) EXPECT_NEAR(bar->horizontalNormalizedPosition(), start, 0.02f);
      Frames(frames + 2);
      EXPECT_NEAR(bar->horizontalNormalizedPosition(), end, 0.02f);
    }
  }
}

// In low-quality mode the story actions' snapshot is taken at half the screen's size.
TEST_F(EditorRules, LowQualitySnapshotIsHalfTheScreen) {
  auto* preview = Engine::Get().FindObjectOfType<UI_StoryActionScreenPreview>(true);
  ASSERT_NE(preview, nullptr);
  for (bool low : {false, true}) {
    SCOPED_TRACE(low ? "low" : "normal");
    StartupQuality::m_lowQuality = low;
    preview->object().SetActive(true);
    preview->Initialise();
    ASSERT_TRUE(preview->m_image && preview->m_image->texture);
    // At the fixture's 1280 x 720 the low-quality picture is 640 x 360.
    EXPECT_EQ(preview->m_image->texture->width(), low ? width_ / 2 : width_);
    EXPECT_EQ(preview->m_image->texture->height(), low ? height_ / 2 : height_);
  }
  StartupQuality::m_lowQuality = false;
}

// A return question asked first for home and then for My Stories leads to My Stories only.
TEST_F(EditorRules, ReturnPopupRewiredFromHomeLeadsToMyStoriesOnly) {
  NewStory();
  gs()->ShowEditScreen();
  Frames(2);
  auto* ask = gs()->m_returnPopup->object().GetComponent<UI_ReturnHomePopup>();
  ASSERT_NE(ask, nullptr);
  ask->Initialise(destination::home);
  ask->Initialise(destination::mystories);
  // The second Initialise must replace the handler of the first. Two handlers on the button would
  // lead to both destinations, which is also why the end of the test checks that the home panel
  // stayed closed.
  EXPECT_EQ(ask->m_confirm->onClick.size(), 1u);
  gs()->m_returnPopup->object().SetActive(true);
  gs()->m_returnPopup->Open();
  Frames(20);
  Tap(ask->m_confirm.get());
  Frames(60);
  EXPECT_TRUE(s.myStoriesPanel->activeInHierarchy());
  EXPECT_FALSE(s.homePanel->activeInHierarchy());
}

TEST_F(EditorRules, DeletingScenesLoadsTheNeighbourAndRenumbers) {
  NewStory();
  auto story = recorder->currentStory;
  // Three committed scenes with different backgrounds.
  for (int i = 0; i < 3; ++i) {
    // A new story already has its first sequence, so two are added to make three. Marking them as
    // recorded by hand spares three real takes.
    auto seq = i == 0 ? recorder->currentSequence : recorder->AddNewStorySequence();
    seq->hasBeenRecorded = true;
    seq->backgroundId = i;
    seq->sequenceLength = 1;
  }
  auto first = story->objects->at(0), second = story->objects->at(1), third = story->objects->at(2);
  // The third scene is made the current one, so that deleting it forces the recorder to load
  // another.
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
  // The count is still 2: the menu's delete button only asks, and the scene goes when the question
  // is confirmed.
  EXPECT_EQ(recorder->currentStory->objects->Count(), 2);
  EXPECT_TRUE(s.deleteSceneConfirm->object().activeInHierarchy());
  Tap(s.deleteSceneConfirm);
  Frames(5);
  story = recorder->currentStory;
  ASSERT_EQ(story->objects->Count(), 1);
  EXPECT_EQ(story->objects->at(0), second);
  // The surviving scene had index 1 and must move to 0, so that the indexes stay in step with the
  // positions in the list.
  EXPECT_EQ(second->sequenceIndex, 0);
  EXPECT_EQ(recorder->currentSequence, second);
  (void)first;
}

// Picking another background for a scene changes the picture of that scene's button only.
TEST_F(EditorRules, SceneButtonShowsTheBackgroundPicked) {
  NewStory();
  for (int i = 0; i < 2; ++i) {
    auto seq = i == 0 ? recorder->currentSequence : recorder->AddNewStorySequence();
    seq->hasBeenRecorded = true;
    seq->backgroundId = i;
    seq->sequenceLength = 1;
  }
  auto second = recorder->currentStory->objects->at(1);
  recorder->LoadSequence(second, false);
  Frames(5);
  s.top->ShowBar();
  Frames(2);
  {
    auto buttons = s.top->Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->image->sprite, BackgroundManager::instance()->GetPreviewImage(0));
    EXPECT_EQ(buttons[1]->image->sprite, BackgroundManager::instance()->GetPreviewImage(1));
  }
  BackgroundManager* bm = BackgroundManager::instance();
  s.top->m_addNewScenePopup->ForceClose();  // the offer of a new scene is declined
  gs()->ShowBackgroundScreen();
  Frames(45);  // the buttons pop in
  ASSERT_TRUE(s.picker->m_buttons && s.picker->m_buttons->size() >= 4u);
  SceneObject* pick = (*s.picker->m_buttons)[3].get();
  const int32_t id = pick->GetComponent<UI_BackgroundUpdateButton>()->m_background->m_id;
  // The second scene already uses background 1, so picking that one again would change nothing
  // that the test could see.
  ASSERT_NE(id, 1);
  Tap(Centre(pick));
  Frames(10);
  ASSERT_EQ(second->backgroundId, id);
  // The bar's buttons are made again as it shows: look at the new ones.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    auto now = s.top->Buttons();
    if (now.size() != 2u) return;
    EXPECT_EQ(now[1]->image->sprite, bm->GetPreviewImage(id));
    EXPECT_EQ(now[0]->image->sprite, bm->GetPreviewImage(0));
  };
  check("picked");
  Tap(s.pickerAccept);
  Frames(10);
  s.top->ShowBar();
  Frames(2);
  ASSERT_EQ(s.top->Buttons().size(), 2u);
  check("accepted");
}

// A scene played from its menu shows the stage alone: the editor's bars and buttons go.
TEST_F(EditorRules, ScenePlayedFromItsMenuHidesTheEditorsControls) {
  NewStory();
  auto seq = recorder->currentSequence;
  seq->hasBeenRecorded = true;
  seq->sequenceLength = 1;
  gs()->ShowEditScreen();
  Frames(5);
  s.top->ShowBar();
  s.top->m_addNewScenePopup->ForceClose();
  Frames(10);
  ASSERT_TRUE(s.bottom->m_isShown);
  auto buttons = s.top->Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  buttons[0]->OpenSequence();
  Frames(8);
  // The scene is 1 second long, so the three frames after this tap (0.1 seconds) fall well inside
  // its playback.
  Tap(buttons[0]->m_rollout->m_playback.get());
  Frames(3);
  ASSERT_TRUE(recorder->playing);
  EXPECT_FALSE(s.bottom->m_isShown);
  EXPECT_FALSE(s.top->m_isShown);
  EXPECT_FALSE(s.bottom->m_completeButton->object().activeInHierarchy());
  EXPECT_TRUE(recorder->m_playIcon && recorder->m_playIcon->activeInHierarchy());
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
  // No frame runs between the two calls, so opening the second menu has to close the first within
  // the call itself.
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
  // Low quality halves the configured maximum: 6 becomes 3, so 2 recorded scenes still leave the
  // offer and 3 end it. The last row shows that a large setting is not taken at its word: with 20
  // configured, 8 scenes already end the offer.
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
    // Makes the last recorded scene current, so that the bar is drawn as it stands after a scene
    // has been kept.
    recorder->LoadSequence(recorder->currentStory->objects->at(static_cast<size_t>(c.recorded - 1)), false);
    Frames(3);
    s.top->ShowBar();
    Frames(2);
    EXPECT_EQ(s.top->addButton() != nullptr, c.offered);
  }
}

// A character with a single face has nothing to choose: a tap opens no menu.
TEST_F(EditorRules, OneFaceCharacterOpensNoFaceMenu) {
  NewStory();
  gs()->ShowEditScreen();
  const int32_t id = FirstOf(assetType::character);
  ASSERT_GE(id, 0);
  // A copy of the catalogue entry, so cutting its faces down to one leaves the shared list
  // untouched. Place() would look the original up by id, which is why the asset is set up by hand
  // here.
  auto oneFace = std::make_shared<SceneAssetObject>(*assets->GetAssetByID(id));
  oneFace->m_emotes.resize(1);
  SceneObject* o = assets->SpawnAssetByID(id);
  ASSERT_NE(o, nullptr);
  o->transform().setPosition({2, 0, 10});
  auto* c = o->GetComponent<SpawnableAsset>();
  c->Initialise(id, oneFace, false);
  assets->AddAsset(c);
  Frames(5);
  Tap(ScreenOf(c->transform().position()));
  Frames(3);
  auto* emotion = o->GetComponent<UI_Emotion>();
  ASSERT_NE(emotion, nullptr);
  EXPECT_EQ(emotion->spawnedUI(), nullptr);
}

TEST_F(EditorRules, FaceMenuChoosesAFaceThatIsRecorded) {
  NewStory();
  gs()->ShowEditScreen();
  int32_t id = -1;
  for (auto& a : assets->m_currentList->m_objects)
    if (a->m_type == assetType::character && a->m_emotes.size() >= 3 && a->Template()) {
      // Three faces are needed because the third one, index 2, is chosen below.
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
  // Choosing a face also closes the menu, so the second half of the test has to tap the character
  // again.
  EXPECT_EQ(emotion->spawnedUI(), nullptr);
  emotion->SetEmote(99);  // beyond the list: unchanged
  EXPECT_EQ(c->m_emote->CurrentEmote(), 2);

  // Open again, then the character goes to the left half: the menu moves to the right anchor,
  // and it stays upright while the character turns.
  Tap(ScreenOf(c->transform().position()));
  Frames(3);
  ASSERT_NE(emotion->spawnedUI(), nullptr);
  // The character is moved while its menu is open, so the menu has to change sides without being
  // opened anew.
  c->transform().setPosition({-2, 0, 10});
  Frames(2);
  ASSERT_NE(emotion->spawnedUI(), nullptr);
  EXPECT_TRUE(emotion->spawnedUI()->transform().IsChildOf(&emotion->m_rightHolder->transform()));
  c->transform().setLocalEulerAngles({0, 0, 40});
  Frames(2);
  // Brings the angle into 0 to 360 and measures the distance to upright from either side: -0.3
  // becomes 359.7, and min(359.7, 0.3) = 0.3 passes. A menu that turned along would give 40.
  const float z = std::fmod(emotion->spawnedUI()->transform().eulerAngles().z + 360.0f, 360.0f);
  EXPECT_LT(std::min(z, 360.0f - z), 0.5f) << "the menu turned with its character";
}

// The drag follow pans the camera; the background must still fill the whole view at the
// farthest point the follow reaches, in a wide and in a 4:3 window.
class StageCover : public EditorFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    // The size must be in place before the base SetUp, which passes it to the screen and then
    // builds the scene.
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
  // Solves offset = (offset + half) x 100 / pixels for the offset, which gives half x 100 /
  // (pixels - 100); the window must be more than 100 pixels in both directions. At 1280 wide the
  // reach is 100 / 1180, about 0.085 of the half view, and at 800 wide it is 100 / 700, about
  // 0.143, so the smaller window pans further for its size.
  const float reachX = halfW * 100 / (width_ - 100), reachY = halfH * 100 / (height_ - 100);
  RenderPipeline::Install(MakeSoftwareRenderer(width_, height_));
  auto target = Texture::CreateTarget(width_, height_, "stage");
  const Color sky = theme::kStageSky;
  auto isSky = [&](const uint8_t* p) {
    // A difference below 3 of 255 in each channel still counts as the clear colour, which allows
    // for rounding when it is drawn.
    return std::abs(p[0] - sky.r * 255) < 3 && std::abs(p[1] - sky.g * 255) < 3 && std::abs(p[2] - sky.b * 255) < 3;
  };
  // The four corners of the reach are tried, so both axes are at their limits together and with
  // each combination of signs.
  for (Vec2 at : {Vec2{reachX, reachY}, Vec2{-reachX, -reachY}, Vec2{reachX, -reachY}, Vec2{-reachX, reachY}}) {
    CameraHandler::instance()->Move(at.x, at.y);
    Frames(1);
    // One extra Render goes into the target, which is then taken off the camera so that the frames
    // stepped for the next corner are not drawn into it.
    cam->targetTexture = target;
    cam->Render();
    cam->targetTexture = nullptr;
    const Image& img = target->image();
    int skyEdge = 0;
    // The outermost rows and columns are enough: a background that no longer covers the view
    // leaves its gap at an edge. Corner pixels are counted twice, which does not matter as the sum
    // must be 0.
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
