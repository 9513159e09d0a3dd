#pragma once
// The menu screens of the main scene, laid out in code on a 1920 x 1080 reference canvas:
// home (with the tips carousel), My Stories with its popups, naming, share and the popups
// the whole-story player opens.
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine::ui {
class Button;
class InputField;
}  // namespace engine::ui
class BlacklistObject;
class UI_Carousel;
class UI_DownloadToDevicePopup;
class UI_IntroScreen;
class UI_LoadStoryPopup;
class UI_NameStory;
class UI_ShareScreen;
class UI_FilmingProgress;
class UI_StorySelect;

struct MenuBuildOptions {
  // The editor's screen object; without one an empty stand-in panel is made.
  engine::SceneObject* editorScreen = nullptr;
  // The age gate screen (settings helper); without one the instructions open directly.
  engine::SceneObject* ageGate = nullptr;
  // Word lists for the naming screen; empty: the built-in lists from the assets.
  std::vector<std::shared_ptr<BlacklistObject>> wordLists;
  // Panels open and close with the animator controllers of assets/anim (screen_inout,
  // popup_inout, download_popup); off, they switch at once.
  bool animated = true;
};

struct MenuScreenSet {
  engine::SceneObject* home = nullptr;
  engine::SceneObject* myStories = nullptr;
  engine::SceneObject* naming = nullptr;
  engine::SceneObject* share = nullptr;
  engine::SceneObject* editor = nullptr;
  engine::SceneObject* shareHowTo = nullptr;

  UI_IntroScreen* intro = nullptr;
  UI_Carousel* carousel = nullptr;
  UI_StorySelect* stories = nullptr;
  UI_LoadStoryPopup* actions = nullptr;
  UI_DownloadToDevicePopup* download = nullptr;
  UI_NameStory* name = nullptr;
  UI_ShareScreen* shareScreen = nullptr;

  engine::SceneObject* tooManyStories = nullptr;
  engine::SceneObject* deletePopup = nullptr;
  engine::SceneObject* confirmSavePopup = nullptr;
  engine::SceneObject* downloadFinishedPopup = nullptr;
  engine::SceneObject* storageErrorPopup = nullptr;
  engine::SceneObject* shareConfirmPopup = nullptr;

  engine::ui::Button* newStoryButton = nullptr;
  engine::ui::Button* myStoriesButton = nullptr;
  engine::ui::Button* storiesHomeButton = nullptr;
  engine::ui::Button* deleteConfirm = nullptr;
  engine::ui::Button* deleteCancel = nullptr;
  engine::ui::Button* downloadCancel = nullptr;
  engine::ui::Button* downloadHD = nullptr;
  engine::ui::Button* filmingCancel = nullptr;
  UI_FilmingProgress* filming = nullptr;
  engine::ui::Button* actionsClose = nullptr;
  engine::ui::InputField* nameField = nullptr;
};

// Builds every screen under `canvasRoot` (a root canvas object), installs the menu links
// for them (Links()) and shows home first.
MenuScreenSet BuildMenuScreens(engine::SceneObject& canvasRoot, const MenuBuildOptions& options = {});

// Connects the whole-story player (its screens and popups) and start-up's intro video to
// the built screens. Call after the player's object exists.
void ConnectMenuScreens(const MenuScreenSet& set);

// The built-in word lists: "wordlists/<Language>/Blacklist.xml" in the assets.
std::vector<std::shared_ptr<BlacklistObject>> LoadBuiltInWordLists();
