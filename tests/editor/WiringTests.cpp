// The main scene as the app builds it: every field and hook docs/wiring.md lists is set.
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "app/MainScene.h"
#include "device/CaptureTools.h"
#include "editor_ui/StoryViewerControls.h"
#include "editor_ui/UI_EditorPopups.h"
#include "engine/core/Time.h"
#include "input/Pointer.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/KeyboardNavigation.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_StorySelect.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/BackgroundManager.h"
#include "scene/ImageSequencePlayer.h"
#include "scene/MoveBoundary.h"
#include "startup/Startup.h"
#include "story/StoryDataManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

// Compares a document's table rows with a map of checks, so that the list and the built scene have
// to agree. ReadWiring turns each matching table line into a Row; MakeChecks fills the map with
// closures keyed by component and field name, many of which find a live object and hand one member
// to a Set overload. The test loads the main scene, runs a few frames, then calls the closure
// stored under each row's key. The closures look at the engine when they are called, not when they
// are made, so they must run after the scene is loaded.
struct Row {
  std::string component, field, setBy;
};

// The rows of every table in the document: | `Component` | `field` | set by |.
std::vector<Row> ReadWiring(const std::filesystem::path& doc) {
  // A document that cannot be opened gives no rows and no error here; the row count asserted in
  // the test catches it.
  std::ifstream in(doc);
  std::vector<Row> rows;
  // The first two cells must be backquoted names of letters and underscores, so headings and
  // separator lines drop out, and so would a name with a digit or a dot. The whitespace allowed at
  // the end also takes the carriage return of a CRLF file.
  const std::regex row(R"(^\| `([A-Za-z_]+)` \| `([A-Za-z_]+)` \| (.*) \|\s*$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, row)) rows.push_back({m[1], m[2], m[3]});
  return rows;
}

template <class T>
T* Find() {
  return Engine::Get().FindObjectOfType<T>(true);
}

// "Set" for each kind of field.
template <class T>
bool Set(const Ref<T>& r) {
  return static_cast<bool>(r);
}
template <class T>
bool Set(const std::shared_ptr<T>& p) {
  return static_cast<bool>(p);
}
template <class T>
bool Set(T* p) {
  return p != nullptr;
}
template <class R, class... A>
bool Set(const std::function<R(A...)>& f) {
  return static_cast<bool>(f);
}
bool Set(const Template& t) { return static_cast<bool>(t); }
// An empty vector counts as unset; all_of alone would call it set. The inner Set sees the
// overloads declared up to here and those in the element type's own namespaces, so an overload for
// a new kind of element belongs above this one.
template <class T>
bool Set(const std::vector<T>& v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](const T& x) { return Set(x); });
}

using Checks = std::map<std::string, std::function<bool()>>;

// Needs a local map named c. The key is spelled from the arguments, so FIELD(UI_Audio, m_mixer)
// stores "UI_Audio.m_mixer", which must match the document letter for letter. A missing component
// makes the check false instead of being dereferenced.
#define FIELD(T, f)        \
  c[#T "." #f] = [] {      \
    auto* o = Find<T>();   \
    return o && Set(o->f); \
  }

Checks MakeChecks() {
  Checks c;
  FIELD(UI_Audio, m_mixer);
  FIELD(UI_Audio, m_music);
  // Changes the setting and looks whether the function follows. 0.25 has an exact binary form, so
  // the plain comparison holds, and the former value is put back before returning.
  c["UI_Audio.DuckedMusicVolume"] = [] {
    Config* cfg = Config::instance();
    if (!cfg) return false;
    const float keep = cfg->m_duckedMusicVolume;
    cfg->m_duckedMusicVolume = 0.25f;
    const bool follows = UI_Audio::DuckedMusicVolume() == 0.25f;
    cfg->m_duckedMusicVolume = keep;
    return follows;
  };
  // Every source must play through the very group UI_Audio holds. The first one that does not is
  // named in a failure of its own, since the test's message knows only the row.
  c["AudioSource.outputAudioMixerGroup"] = [] {
    auto* a = Find<UI_Audio>();
    if (!a || !a->m_mixer) return false;
    for (auto* s : Engine::Get().FindObjectsOfType<AudioSource>(true)) {
      if (s->outputAudioMixerGroup() != a->m_mixer) {
        ADD_FAILURE() << "plays past the sound switch: " << s->object().name();
        return false;
      }
    }
    return true;
  };
  c["ButtonEX.m_clip"] = [] {
    int buttons = 0;
    for (auto* b : Engine::Get().FindObjectsOfType<ui::Button>(true)) {
      auto* ex = b->GetComponent<ButtonEX>();
      if (!ex || !ex->m_clip) {
        ADD_FAILURE() << "silent button: " << b->object().name();
        return false;
      }
      ++buttons;
    }
    // The minimum of 21 buttons keeps a scene with few or none from passing just because the loop
    // found nothing wrong.
    return buttons > 20;
  };
  c["UI_SwitchableScreen.m_transSounds"] = [] {
    for (auto* s : Engine::Get().FindObjectsOfType<UI_SwitchableScreen>(true)) {
      if (!s->m_transSounds) {
        ADD_FAILURE() << "opens silently: " << s->object().name();
        return false;
      }
    }
    return true;
  };
  // The limit has to be positive as well as equal, or two zeros would pass as a copied setting.
  c["Config.m_maxStories"] = [] {
    auto* cfg = Find<Config>();
    return cfg && cfg->m_maxStories > 0 && StoryDataManager::s_configMaxStories == cfg->m_maxStories;
  };
  FIELD(SceneObjectHandler, m_currentList);
  FIELD(SceneObjectHandler, binAnim);
  FIELD(SceneObjectHandler, filterOut);
  FIELD(Pointer, m_background);
  FIELD(Pointer, m_assetDelete);
  FIELD(MoveBoundary, m_boundaryPanel);
  FIELD(BackgroundManager, m_anim);
  FIELD(BackgroundManager, m_library);
  FIELD(BackgroundManager, m_bgElements);
  FIELD(RecordSequence, audioHandler);
  FIELD(RecordSequence, m_playIcon);
  FIELD(RecordSequence, hideEditorUI);
  FIELD(SequenceAudio, audioSource);
  FIELD(SequenceAudio, permissionErrorPopup);
  FIELD(SequenceAudio, microphoneVolumeIcon);
  FIELD(RecordFullStory, sequencePlayer);
  FIELD(RecordFullStory, storageErrorPopup);
  FIELD(RecordFullStory, m_downloadFinishedPopup);
  // One row covers the whole group of callbacks, and a single empty one fails it.
  c["RecordFullStory.screens"] = [] {
    auto* f = Find<RecordFullStory>();
    if (!f) return false;
    const auto& s = f->screens;
    return Set(s.doRandomTransition) && Set(s.completeStory) && Set(s.goToMyStories) && Set(s.switchToHome) &&
           Set(s.openScreen) && Set(s.shareScreenMetadata);
  };
  FIELD(ImageSequencePlayer, m_top);
  FIELD(ImageSequencePlayer, m_tail);
  FIELD(ImageSequencePlayer, m_transition);
  FIELD(ImageSequencePlayer, m_audio);
  FIELD(ImageSequencePlayer, imageElement);
  FIELD(ImageSequencePlayer, m_stopButton);
  FIELD(ImageSequencePlayer, m_pauseButton);
  c["ImageSequencePlayer.m_pauseImage"] = [] {
    auto* p = Find<ImageSequencePlayer>();
    return p && p->m_pauseImage && p->m_pause && p->m_play;
  };
  FIELD(ImageSequencePlayer, onStopped);
  FIELD(StoryViewerControls, m_player);
  FIELD(StoryViewerControls, m_pauseLabel);

  FIELD(UI_GameScreenHandler, m_panel);
  FIELD(UI_GameScreenHandler, m_screen);
  FIELD(UI_GameScreenHandler, m_bgHandler);
  FIELD(UI_GameScreenHandler, m_topBarHandler);
  FIELD(UI_GameScreenHandler, m_bottomBarHandler);
  FIELD(UI_GameScreenHandler, m_recordLine);
  FIELD(UI_GameScreenHandler, m_countDownAnim);
  FIELD(UI_GameScreenHandler, m_returnPopup);
  FIELD(UI_GameScreenHandler, m_confirmPopup);
  FIELD(UI_GameScreenHandler, m_recordPopup);
  FIELD(UI_GameScreenHandler, m_addFinishPopup);
  FIELD(UI_GameScreenHandler, m_areyousurePopup);
  FIELD(UI_GameScreenHandler, quitPopup);
  FIELD(UI_GameScreenHandler, m_videoPlayer);
  FIELD(UI_GameScreenHandler, audioPermissionErrorPopup);
  FIELD(UI_GameScreenHandler, m_homePanel);
  FIELD(UI_GameScreenHandler, m_myStoriesPanel);
  FIELD(UI_GameScreenHandler, m_namePanel);
  // Read from a static member, so this check does not depend on finding the component.
  c["UI_GameScreenHandler.microphoneGranted"] = [] { return Set(UI_GameScreenHandler::s_services.microphoneGranted); };
  FIELD(UI_GSBottomBar, m_binButton);
  FIELD(UI_GSBottomBar, m_filterButton);
  FIELD(UI_GSBottomBar, m_completeButton);
  FIELD(UI_GSBottomBar, m_bar);
  FIELD(UI_GSBottomBar, m_filterPopup);
  FIELD(UI_GSBottomBar, m_bottomScroll);
  FIELD(UI_GSBottomBar, m_buttonTemplate);
  FIELD(UI_GSBottomBar, m_holder);
  FIELD(UI_GSTopBar, buttonTemplate);
  FIELD(UI_GSTopBar, m_placeholder);
  FIELD(UI_GSTopBar, holder);
  FIELD(UI_GSTopBar, m_recordButton);
  FIELD(UI_GSTopBar, m_homeButton);
  FIELD(UI_GSTopBar, m_backButton);
  FIELD(UI_GSTopBar, m_storyActionsScreen);
  FIELD(UI_GSTopBar, m_addNewScenePopup);
  FIELD(UI_GSBackgroundHandler, m_view);
  FIELD(UI_GSBackgroundHandler, m_button);
  FIELD(UI_GSBackgroundHandler, m_acceptAndClose);
  FIELD(UI_GSBackgroundHandler, m_holder);
  FIELD(UI_GSRecordingLine, m_image);
  FIELD(UI_GSRecordingLine, m_recordingBorder);
  FIELD(UI_GSRecordingLine, m_recordingIcon);
  FIELD(UI_GSRecordingLine, m_voiceIcon);
  FIELD(UI_ConfirmPopup, m_playScene);
  FIELD(UI_ConfirmPopup, m_continue);
  FIELD(UI_ConfirmPopup, m_deleteScene);
  // Reached through the scene menu's delete; the journey test drives it.
  c["UI_ConfirmPopup.ReturnToBackgrounds"] = [] { return Find<UI_ConfirmPopup>() != nullptr; };

  FIELD(UI_ScreenHandler, m_Screens);
  FIELD(UI_ScreenHandler, m_share);
  FIELD(UI_ScreenHandler, m_transitionHandler);
  FIELD(UI_IntroScreen, m_tooManyStories);
  FIELD(UI_IntroScreen, m_loadButton);
  FIELD(UI_StorySelect, m_storyButton);
  FIELD(UI_StorySelect, m_newButton);
  FIELD(UI_StorySelect, m_storyHolder);
  FIELD(UI_StorySelect, m_popup);
  FIELD(UI_StorySelect, m_deletePopup);
  FIELD(UI_StorySelect, m_intro);
  FIELD(UI_LoadStoryPopup, m_download);
  FIELD(UI_LoadStoryPopup, m_play);
  FIELD(UI_LoadStoryPopup, m_edit);
  FIELD(UI_LoadStoryPopup, m_delete);
  FIELD(UI_NameStory, m_confirmButton);
  FIELD(UI_NameStory, m_inputField);
  FIELD(UI_NameStory, m_lists);
  c["Startup.showPopup"] = [] { return Set(Startup::Hooks().showPopup); };
  c["Startup.playIntroVideo"] = [] { return Set(Startup::Hooks().playIntroVideo); };
  c["KeyboardNavigation.back"] = [] {
    auto* k = Find<KeyboardNavigation>();
    return k && Set(k->hooks.back);
  };
  c["KeyboardNavigation.space"] = [] {
    auto* k = Find<KeyboardNavigation>();
    return k && Set(k->hooks.space);
  };
  // The frame settings are global, so the result is taken first and the settings are then put to
  // -1 and 1 for whatever runs next.
  c["RecordTest.targetFrameRate"] = [] {
    auto* t = Engine::Get().CreateObject("RecordTest")->AddComponent<RecordTest>();
    t->TestRecord();
    const bool read = Time::targetFrameRate() == 30 && Time::vSyncCount() == 0;
    Time::setTargetFrameRate(-1);
    Time::setVSyncCount(1);
    return read;
  };
  return c;
}
#undef FIELD

// Adds nothing to its base; TEST_F takes the suite's name from it.
class Wiring : public SandboxTest {};

TEST_F(Wiring, EveryListedFieldIsSetInTheBuiltMainScene) {
  const auto rows = ReadWiring(std::filesystem::path(SS_SOURCE_DIR) / "docs" / "wiring.md");
  // Fatal, because a missing document or a changed table layout would otherwise leave the loop
  // below with little or nothing to check.
  ASSERT_GT(rows.size(), 100u);
  Screen::SetSize(1280, 720);
  app::RegisterMainScene();
  Engine::Get().LoadSceneNow(SkipScene::kMainScene);
  // About 0.17 s of frames, so that wiring done in the first few updates counts too.
  for (int i = 0; i < 5; ++i) Engine::Get().Step(1.0 / 30);
  const Checks checks = MakeChecks();
  int checked = 0;
  for (const Row& r : rows) {
    const std::string key = r.component + "." + r.field;
    // Puts the key on every failure in this pass, including those raised inside a check.
    SCOPED_TRACE(key);
    // rfind from position 0 is a test for the prefix. Such rows are skipped before the lookup and
    // not counted, so they must have no entry in the checks, or the final count falls short.
    if (r.setBy.rfind("later:", 0) == 0) continue;
    auto it = checks.find(key);
    if (it == checks.end()) {
      ADD_FAILURE() << "listed without a check";
      continue;
    }
    EXPECT_TRUE(it->second()) << "unset in the main scene (" << r.setBy << ")";
    // Counted whether the check passed or not, so the comparison below speaks only of coverage.
    ++checked;
  }
  // Adding 0u makes the count unsigned, like size(), and avoids a mixed-sign comparison. A row
  // listed twice also upsets the equality.
  EXPECT_EQ(checked + 0u, checks.size()) << "a check whose row left the list";
}

}  // namespace
}  // namespace editortest
