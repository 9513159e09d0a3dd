#pragma once
// What the home, story and share screens ask of the screen navigation, the editor screen
// and a few services. The main scene fills these in when it builds the screens; a plain
// fallback stands in for each one left empty (panels are switched by activating them), so
// the screens also run alone in tests and tools.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "menu_ui/UI_SwitchableScreen.h"

// How the editor screen was entered (the editor's own enumeration mirrors these values).
enum class MenuLoadType { newGame = 0, loadGame = 1, viewMovie = 2 };

struct MenuLinks {
  // Navigation. goToScreen switches full screens; the others act on popups.
  std::function<void(engine::SceneObject* screen)> goToScreen;
  std::function<void(engine::SceneObject* popup)> openPopup;
  std::function<void(engine::SceneObject* popup)> closePopup;
  std::function<void(engine::SceneObject* popup)> forceClose;
  std::function<void()> doRandomTransition;

  // The editor screen and the panels it knows.
  engine::Ref<engine::SceneObject> editorScreen, homePanel, myStoriesPanel, namePanel;
  std::function<void(MenuLoadType)> initialiseEditor;
  std::function<void()> hideAllEditorUI;
  std::function<void()> checkNewSceneButtonValidity;
  std::function<MenuLoadType()> editorType;
  std::function<void(MenuLoadType)> setEditorType;
  std::function<void(bool showControls)> initialiseVideoPlayer;
  std::function<void()> populateAssetBar;
  std::function<void()> setIntroAnimationFinished;

  // Services.
  std::function<void(const std::string& action)> analyticsAction;
  std::function<void()> hideTutorials;
  std::function<bool()> ageGatePassed;
  // Opens the age gate and goes on with `then` once a grown-up passed it; unset, the gate
  // only opens as a popup.
  std::function<void(engine::SceneObject* gate, std::function<void()> then)> openAgeGate;
  std::function<engine::SpritePtr(int backgroundId)> previewImage;
  std::function<void(float x, float y)> moveCamera;

  // Full screens the fallback navigation switches between (the main scene's screen list).
  std::vector<engine::Ref<engine::SceneObject>> screens;
};

MenuLinks& Links();
void ResetMenuLinks();

// The calls the screens make; each uses the installed link or its fallback.
namespace menu_ui::menu {
void GoToScreen(engine::SceneObject* screen);
void Open(engine::SceneObject* popup);
void Close(engine::SceneObject* popup);
void ForceClose(engine::SceneObject* popup);
void DoRandomTransition();
MenuLoadType EditorType();
void SetEditorType(MenuLoadType t);
void InitialiseEditor(MenuLoadType t);
void HideAllEditorUI();
void CheckNewSceneButtonValidity();
void InitialiseVideoPlayer(bool showControls);
void Analytics(const std::string& action);
void HideTutorials();
bool AgeGatePassed();
void OpenAgeGate(engine::SceneObject* gate, std::function<void()> then);
engine::SpritePtr PreviewImage(int backgroundId);
void MoveCamera(float x, float y);
// The fallback navigation's record of switches (tests read it).
engine::SceneObject* CurrentScreen();
}  // namespace menu_ui::menu

// Base of the menu panels: a switchable screen whose switches and popups go through the
// menu links (so a screen also works without a screen handler in the scene).
class MenuScreen : public UI_SwitchableScreen {
 public:
  void GoToScreen(engine::SceneObject* obj) override { menu_ui::menu::GoToScreen(obj); }
};
