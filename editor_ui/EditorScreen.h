#pragma once
// The editor screen laid out in code on a 1920 x 1080 reference canvas (scaled with the
// window; bars anchored to the edges so 4:3 windows keep every control), and the stage it
// edits: camera, background, recorder, asset handler, pointer, movement boundary, music.
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "menu_ui/theme/Theme.h"

class UI_GameScreenHandler;
class UI_GSTopBar;
class UI_GSBottomBar;
class UI_GSRecordingLine;
class UI_GSBackgroundHandler;
class UI_ConfirmPopup;
class UI_FinishStoryPopup;
class UI_ReturnHomePopup;
class UI_SwitchableScreen;
class UI_ScreenHandler;
class RecordSequence;
class SceneObjectHandler;
class BackgroundManager;
class MoveBoundary;

struct EditorScreen {
  engine::SceneObject* canvas = nullptr;
  engine::SceneObject* root = nullptr;  // the editor's switchable screen
  UI_GameScreenHandler* handler = nullptr;
  UI_GSTopBar* top = nullptr;
  UI_GSBottomBar* bottom = nullptr;
  UI_GSRecordingLine* line = nullptr;
  UI_GSBackgroundHandler* picker = nullptr;
  engine::ui::Button* pickerAccept = nullptr;
  engine::ui::ScrollRect* pickerScroll = nullptr;  // the scrolling row of background buttons
  engine::ui::Button* recordStart = nullptr;       // the record popup's start button
  engine::ui::Button* confirmPlay = nullptr;
  engine::ui::Button* confirmContinue = nullptr;
  engine::ui::Button* confirmThrowAway = nullptr;
  engine::ui::Button* returnConfirm = nullptr;
  engine::ui::Button* sureConfirm = nullptr;
  engine::ui::Button* finishContinue = nullptr;  // leads to the ready popup
  engine::ui::Button* readyFinish = nullptr;     // finish the story
  engine::ui::Button* readyBack = nullptr;
  engine::ui::Button* addSceneAccept = nullptr;
  engine::ui::Button* addSceneDecline = nullptr;
  engine::ui::Button* deleteSceneConfirm = nullptr;
  engine::ui::Button* filterTabs[5] = {};  // by asset type number (3 unused)
  UI_FinishStoryPopup* finish = nullptr;
  engine::SceneObject* countdown = nullptr;
  engine::SceneObject* micPopup = nullptr;
  engine::SceneObject* noRoomPopup = nullptr;  // a take could not be written
  engine::ui::Button* noRoomOk = nullptr;
  engine::SceneObject* homePanel = nullptr;
  engine::SceneObject* myStoriesPanel = nullptr;
  engine::SceneObject* namePanel = nullptr;
};

struct EditorSceneOptions {
  bool loadMusic = false;  // decode the backgrounds' music (slow; the app wants it)
  // Panels for the menus the editor leaves to; stand-ins are made when absent.
  engine::SceneObject* homePanel = nullptr;
  engine::SceneObject* myStoriesPanel = nullptr;
  engine::SceneObject* namePanel = nullptr;
};

namespace editor_ui::editor_scene {
// Hooks and templates the editor needs once per process (state hooks, UI properties,
// catalogue templates); safe to call again.
void RegisterShared();
// Builds the stage objects and the editor screen into the scene being built and returns
// the screen. Call inside a scene builder (or Engine::Build).
EditorScreen Build(const EditorSceneOptions& options = {});
// The editor screen alone, under `canvasRoot` (a root canvas object).
EditorScreen BuildScreen(engine::SceneObject& canvasRoot, const EditorSceneOptions& options = {});
// Text for `key` through the localisation store (its English when the language has none).
engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& key, int size,
                        engine::Vec2 pos, engine::Vec2 box, engine::Color c = theme::kEditorInk);
// Smallest edge of a touch target in canvas units.
inline constexpr float kMinTarget = theme::kMinTouchTarget;
}  // namespace editor_ui::editor_scene
