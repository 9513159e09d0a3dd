#pragma once
// The first story's tutorials on the main scene: the step panels with their hand, the helper
// headings and the tooltip that follows a character, connected to the editor, the menus and
// start-up.
struct EditorScreen;
class TutorialUIHandler;
class WorldSpaceToolTip;

namespace app {

struct TutorialSet {
  TutorialUIHandler* handler = nullptr;
  WorldSpaceToolTip* tooltip = nullptr;
};

// The tutorial's animation-state hooks by name; before the controllers that name them load.
void RegisterTutorialHooks();
// Builds the tutorial panels over the editor's bars (under its popups) and the tooltip on
// the stage, and connects them. Call inside the main scene's builder, after the menus.
TutorialSet BuildTutorials(const EditorScreen& editor);

}  // namespace app
