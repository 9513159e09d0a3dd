#include "app/MainScene.h"

#include "editor_ui/EditorScreen.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/core/Engine.h"
#include "menu_ui/MenuEditorLink.h"
#include "menu_ui/MenuScreens.h"
#include "menu_ui/SceneLoaders.h"
#include "recording/RecordFullStory.h"
#include "scene/ImageSequencePlayer.h"

namespace app {

void RegisterMainScene() {
  EditorScene::RegisterShared();
  engine::Engine::Get().RegisterScene(SkipScene::kMainScene, [](engine::Scene&) {
    EditorSceneOptions options;
    options.loadMusic = true;
    EditorScreen editor = EditorScene::Build(options);
    MenuBuildOptions menuOptions;
    menuOptions.editorScreen = editor.root;
    MenuScreenSet menus = BuildMenuScreens(*editor.canvas, menuOptions);
    LinkMenusToEditor(*editor.handler, menus);
    ConnectMenuScreens(menus);
    // The editor leaves a finished story through its own close (assets cleared, colour back).
    if (auto* player = RecordFullStory::instance()) {
      engine::Ref<UI_GameScreenHandler> gs(editor.handler);
      player->screens.completeStory = [gs] {
        if (gs) gs->CompleteStory();
      };
      player->screens.goToMyStories = [gs] {
        if (gs) gs->GoToMyStories();
      };
    }
  });
}

}  // namespace app
