#pragma once
// The menu screens' parts, one builder each. BuildMenuScreens calls them in drawing order:
// each adds its panels on top of the ones before and fills in its part of the set.
#include "menu_ui/MenuScreens.h"

namespace menu_ui::panels {

struct Context {
  engine::SceneObject* root = nullptr;  // the canvas every panel goes under
  bool animated = true;                 // panels get their open / close animators
};

// The editor's screen, or a stand-in.
// Over everything while a story is filmed: its progress and a Stop button.
void BuildFilmingPanel(const Context& ctx, MenuScreenSet& s);

void BuildEditorStandin(const Context& ctx, const MenuBuildOptions& options, MenuScreenSet& s);
void BuildHome(const Context& ctx, MenuScreenSet& s);
void BuildMyStories(const Context& ctx, MenuScreenSet& s);  // after home
void BuildNamePage(const Context& ctx, const MenuBuildOptions& options, MenuScreenSet& s);
void BuildSharePage(const Context& ctx, const MenuBuildOptions& options, MenuScreenSet& s);
// The one-button notices; after the pages they lead to.
void BuildInfoPopups(const Context& ctx, MenuScreenSet& s);
// What to do with a chosen story, and its two follow-ups; in this order, after My Stories.
void BuildStoryActionsPopup(const Context& ctx, MenuScreenSet& s);
void BuildDeletePopup(const Context& ctx, MenuScreenSet& s);
void BuildSaveToDevicePopup(const Context& ctx, MenuScreenSet& s);

}  // namespace menu_ui::panels
