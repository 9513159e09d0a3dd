#include "menu_ui/MenuLinks.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "recording/RecordSequence.h"
#include "scene/CameraHandler.h"
#include "scene/ContentData.h"
#include "scene/ImageSequencePlayer.h"
#include "startup/Startup.h"

namespace {
MenuLinks g_links;
MenuLoadType g_type = MenuLoadType::newGame;
engine::Ref<engine::SceneObject> g_current, g_previous;

MenuScreen* ScreenOf(engine::SceneObject* o) { return o ? o->GetComponent<MenuScreen>() : nullptr; }
}  // namespace

MenuLinks& Links() { return g_links; }

void ResetMenuLinks() {
  g_links = MenuLinks{};
  g_type = MenuLoadType::newGame;
  g_current.reset();
  g_previous.reset();
}

namespace Menu {

void GoToScreen(engine::SceneObject* screen) {
  if (!screen) return;
  if (g_links.goToScreen) {
    g_links.goToScreen(screen);
    return;
  }
  for (auto& r : g_links.screens) {
    if (r && r.get() != screen) r->SetActive(false);
  }
  if (g_current.get() != screen) g_previous = g_current;
  g_current = screen;
  screen->SetActive(true);
  if (auto* s = ScreenOf(screen)) {
    s->m_isOpen = true;
    s->Initialise();
  }
}

void Open(engine::SceneObject* popup) {
  if (!popup) return;
  if (g_links.openPopup) {
    g_links.openPopup(popup);
    return;
  }
  popup->SetActive(true);
  popup->transform().SetAsLastSibling();
  if (auto* s = ScreenOf(popup)) {
    s->m_isOpen = true;
    s->Initialise();
  }
}

void Close(engine::SceneObject* popup) {
  if (!popup) return;
  if (g_links.closePopup) {
    g_links.closePopup(popup);
    return;
  }
  if (auto* s = ScreenOf(popup)) s->m_isOpen = false;
  popup->SetActive(false);
}

void ForceClose(engine::SceneObject* popup) {
  if (!popup) return;
  if (g_links.forceClose) {
    g_links.forceClose(popup);
    return;
  }
  if (auto* s = ScreenOf(popup)) s->m_isOpen = false;
  popup->SetActive(false);
}

void DoRandomTransition() {
  if (g_links.doRandomTransition) g_links.doRandomTransition();
}

MenuLoadType EditorType() { return g_links.editorType ? g_links.editorType() : g_type; }
void SetEditorType(MenuLoadType t) {
  if (g_links.setEditorType) g_links.setEditorType(t);
  g_type = t;
}
void InitialiseEditor(MenuLoadType t) {
  SetEditorType(t);
  if (g_links.initialiseEditor) g_links.initialiseEditor(t);
}
void HideAllEditorUI() {
  if (g_links.hideAllEditorUI) g_links.hideAllEditorUI();
}
void CheckNewSceneButtonValidity() {
  if (g_links.checkNewSceneButtonValidity) g_links.checkNewSceneButtonValidity();
}
void InitialiseVideoPlayer(bool showControls) {
  if (g_links.initialiseVideoPlayer) {
    g_links.initialiseVideoPlayer(showControls);
    return;
  }
  if (auto* p = engine::Engine::Get().FindObjectOfType<ImageSequencePlayer>(true)) p->Initialise(showControls);
}
void Analytics(const std::string& action) {
  if (g_links.analyticsAction) g_links.analyticsAction(action);
}
void HideTutorials() {
  if (g_links.hideTutorials) g_links.hideTutorials();
}
bool AgeGatePassed() { return g_links.ageGatePassed ? g_links.ageGatePassed() : Startup::s_ageGatePassed(); }

engine::SpritePtr PreviewImage(int backgroundId) {
  if (g_links.previewImage) return g_links.previewImage(backgroundId);
  // Read once: the preview pictures do not change while the app runs.
  static std::map<int, engine::SpritePtr> cache;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    auto bgs = ContentData::LoadBackgrounds(ContentData::DefaultBackgroundsFile(), false);
    for (auto& b : bgs.list) cache[b.id] = b.preview ? b.preview : b.icon;
  }
  auto it = cache.find(backgroundId);
  return it == cache.end() ? nullptr : it->second;
}

void MoveCamera(float x, float y) {
  if (g_links.moveCamera) {
    g_links.moveCamera(x, y);
    return;
  }
  if (auto* c = CameraHandler::instance()) c->Move(x, y);
}

engine::SceneObject* CurrentScreen() { return g_current.get(); }

}  // namespace Menu

void MenuScreen::Open() {
  m_isOpen = true;
  Menu::Open(&object());
}
void MenuScreen::Close() {
  m_isOpen = false;
  Menu::Close(&object());
}
void MenuScreen::ForceClose() {
  m_isOpen = false;
  Menu::ForceClose(&object());
}
void MenuScreen::ReturnToPrevious() {
  if (g_previous) Menu::GoToScreen(g_previous.get());
}
