#pragma once
// The editor screen's parts, one builder each, and the widgets and templates they share.
// BuildScreen calls the builders in drawing order: each adds its panel on top of the ones
// before it and fills in its part of the screen record.
#include <string>

#include "editor_ui/EditorScreen.h"
#include "engine/core/Engine.h"
#include "engine/ui/Ui.h"
#include "menu_ui/theme/Theme.h"

namespace engine {
class Animator;
}

namespace editor_ui::panels {

// ---- widgets ----------------------------------------------------------------------
// Adds the fade and the animator `controllerName` (from assets/anim) to `o`.
engine::Animator* Animate(engine::SceneObject* o, const char* controllerName);
// A labelled button with its picture: the label from the localisation store, the click
// sound of ButtonEX.
engine::ui::Button* Btn(engine::SceneObject* parent, const std::string& name, theme::Face face, const std::string& key,
                        engine::Vec2 pos, engine::Vec2 size, engine::Color bg = theme::kAction,
                        int font = theme::kButtonFont);
// Pins `o` to a point of its parent (both anchors at `anchor`).
void Pin(engine::SceneObject* o, engine::Vec2 anchor);
// A popup panel: dimmed full-screen blocker with a card; opens and closes with `anim`.
// The card's content object comes back in `cardOut`.
UI_SwitchableScreen* Popup(engine::SceneObject* parent, const std::string& name, engine::Vec2 card,
                           engine::SceneObject** cardOut, const char* anim = "popup_inout");
// A panel the editor can leave to when the menus are not built.
engine::SceneObject* Standin(engine::SceneObject* parent, const std::string& name);

// ---- templates --------------------------------------------------------------------
engine::Template AssetButtonTemplate();
engine::Template SceneButtonTemplate();
engine::Template AddButtonTemplate();
engine::Template EmoteMenuTemplate();
engine::Template EmoteButtonTemplate();

// ---- panels, in drawing order (s.root and s.handler set) --------------------------
void BuildRecordingLine(EditorScreen& s);
void BuildBottomBar(EditorScreen& s);      // with the asset bar and the filter menu
void BuildTopBar(EditorScreen& s);         // with the stop button
void BuildTopNavigation(EditorScreen& s);  // back, home, stories, help
void BuildBackgroundPicker(EditorScreen& s);
void BuildRecordPanel(EditorScreen& s);
void BuildCountdown(EditorScreen& s);
void BuildConfirmPopup(EditorScreen& s);
void BuildReturnPopups(EditorScreen& s);   // after every other question
void BuildStoryActions(EditorScreen& s);   // after the top bar
void BuildAddScenePopup(EditorScreen& s);  // after the story actions
void BuildFinishPopups(EditorScreen& s);   // after the story actions
void BuildMicPopup(EditorScreen& s);
void BuildNoRoomPopup(EditorScreen& s);
void BuildVideoPlayer(EditorScreen& s);
// The menus the editor leaves to: the given panels or stand-ins.
void LinkExits(EditorScreen& s, const EditorSceneOptions& options);

}  // namespace editor_ui::panels
