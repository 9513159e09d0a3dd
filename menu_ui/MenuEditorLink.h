#pragma once
// Connects the menu screens to the editor screen handler (UI_GameScreenHandler) of the
// main scene: the menus' links call the editor, the editor's panel references point at the
// menu screens. Header-only and generic over the handler type, so the menus do not link
// the editor library.
//
//   MenuBuildOptions o;
//   o.editorScreen = editorScreenObject;           // the editor's full-screen panel
//   MenuScreenSet menus = BuildMenuScreens(*canvas, o);
//   LinkMenusToEditor(*gameScreenHandler, menus);
//   ConnectMenuScreens(menus);                     // once RecordFullStory exists
#include <memory>
#include <type_traits>

#include "menu_ui/MenuLinks.h"
#include "menu_ui/MenuScreens.h"
#include "recording/SceneObjectHandler.h"

template <class Editor>
void LinkMenusToEditor(Editor& editor, const MenuScreenSet& menus) {
  using Type = std::remove_cvref_t<decltype(editor.m_type)>;
  engine::Ref<Editor> ed(&editor);
  editor.m_homePanel = menus.home;
  editor.m_myStoriesPanel = menus.myStories;
  editor.m_namePanel = menus.naming;
  auto& L = Links();
  L.initialiseEditor = [ed](MenuLoadType t) {
    if (ed) ed->Initialise(static_cast<Type>(static_cast<int>(t)));
  };
  L.hideAllEditorUI = [ed] {
    if (ed) ed->HideAllUI();
  };
  L.checkNewSceneButtonValidity = [ed] {
    if (ed && ed->m_bottomBarHandler) ed->m_bottomBarHandler->CheckNewSceneButtonValidity();
  };
  L.editorType = [ed] { return ed ? static_cast<MenuLoadType>(static_cast<int>(ed->m_type)) : MenuLoadType::newGame; };
  L.setEditorType = [ed](MenuLoadType t) {
    if (ed) ed->m_type = static_cast<Type>(static_cast<int>(t));
  };
  L.initialiseVideoPlayer = [ed](bool showControls) {
    if (ed && ed->m_videoPlayer) ed->m_videoPlayer->Initialise(showControls);
  };
  L.populateAssetBar = [ed] {
    auto* h = SceneObjectHandler::instance();
    if (ed && ed->m_bottomBarHandler && h && h->m_currentList)
      ed->m_bottomBarHandler->Populate(h->m_currentList->m_objects);
  };
}
