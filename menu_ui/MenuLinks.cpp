/*
 * Carries the requests of the menu screens to whoever answers them. A call first tries the
 * function installed in the shared links; where that is empty it falls back to the scene's own
 * handler, to plain switching of panels, or to doing nothing. The screen switches and the editor
 * type also leave a record here, which answers later questions when no link or handler does.
 * ResetMenuLinks clears the links and these records together, so links have to be installed again
 * after it.
 */
#include "menu_ui/MenuLinks.h"

#include "analytics/Analytics.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Canvas.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_TransitionHandler.h"
#include "recording/RecordSequence.h"
#include "scene/CameraHandler.h"
#include "scene/ContentData.h"
#include "scene/ImageSequencePlayer.h"
#include "startup/Startup.h"

namespace {
MenuLinks g_links;
MenuLoadType g_type = MenuLoadType::newGame;
engine::Ref<engine::SceneObject> g_current, g_previous;

UI_SwitchableScreen* ScreenOf(engine::SceneObject* o) { return o ? o->GetComponent<UI_SwitchableScreen>() : nullptr; }
}  // namespace

MenuLinks& Links() { return g_links; }

void ResetMenuLinks() {
  g_links = MenuLinks{};
  g_type = MenuLoadType::newGame;
  g_current.reset();
  g_previous.reset();
}

namespace menu_ui::menu {

// Three routes in order: the installed link, the scene's screen handler, then switching the listed
// panels by hand. The switch is recorded below whichever route ran; a null screen changes nothing.
void GoToScreen(engine::SceneObject* screen) {
  if (!screen) return;
  ClearSelectedUiObject();
  if (g_links.goToScreen) {
    g_links.goToScreen(screen);
  } else if (UI_ScreenHandler* h = UI_ScreenHandler::instance()) {
    h->DoSwitch(screen);
  } else {
    // The target is skipped here, so a screen that is already showing is not switched off and on
    // again.
    for (auto& r : g_links.screens) {
      if (r && r.get() != screen) r->SetActive(false);
    }
    screen->SetActive(true);
    if (auto* s = ScreenOf(screen)) s->Open();
  }
  // Going to the current screen again keeps the previous one: home, share, share still leaves home
  // as previous.
  if (g_current.get() != screen) g_previous = g_current;
  g_current = screen;
}

void Open(engine::SceneObject* popup) {
  if (!popup) return;
  if (g_links.openPopup) {
    g_links.openPopup(popup);
    return;
  }
  popup->SetActive(true);
  popup->transform().SetAsLastSibling();
  if (auto* s = ScreenOf(popup)) s->Open();
}

void Close(engine::SceneObject* popup) {
  if (!popup) return;
  if (g_links.closePopup) {
    g_links.closePopup(popup);
    return;
  }
  if (auto* s = ScreenOf(popup)) {
    s->Close();
    // Without an animation the close timeout is only a wait; the panel goes now.
    if (!popup->GetComponent<engine::Animator>()) s->ForceClose();
  } else {
    popup->SetActive(false);
  }
}

void ForceClose(engine::SceneObject* popup) {
  if (!popup) return;
  if (g_links.forceClose) {
    g_links.forceClose(popup);
    return;
  }
  if (auto* s = ScreenOf(popup))
    s->ForceClose();
  else
    popup->SetActive(false);
}

void DoRandomTransition() {
  if (g_links.doRandomTransition) {
    g_links.doRandomTransition();
    return;
  }
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance()) {
    if (UI_TransitionHandler* t = h->m_transitionHandler.get()) t->DoRandomTransition();
  }
}

MenuLoadType EditorType() { return g_links.editorType ? g_links.editorType() : g_type; }
void SetEditorType(MenuLoadType t) {
  // The local copy is written even when a link takes the type, so EditorType still has an answer
  // if no getter is installed.
  if (g_links.setEditorType) g_links.setEditorType(t);
  g_type = t;
}
void InitialiseEditor(MenuLoadType t) {
  // The type is set first, so an initialiser that asks EditorType gets the new one.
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
  if (g_links.analyticsAction)
    g_links.analyticsAction(action);
  else
    ::Analytics::TrackAction(action);
}
void HideTutorials() {
  if (g_links.hideTutorials) g_links.hideTutorials();
}
bool AgeGatePassed() { return g_links.ageGatePassed ? g_links.ageGatePassed() : Startup::s_ageGatePassed(); }
void OpenAgeGate(engine::SceneObject* gate, std::function<void()> then) {
  if (g_links.openAgeGate)
    g_links.openAgeGate(gate, std::move(then));
  else
    Open(gate);
}

engine::SpritePtr PreviewImage(int backgroundId) {
  if (g_links.previewImage) return g_links.previewImage(backgroundId);
  // Read once: the preview pictures do not change while the app runs.
  static std::map<int, engine::SpritePtr> cache;
  static bool loaded = false;
  // The flag goes up before the read, so a list that comes back empty is not read again; lookups
  // then return null.
  if (!loaded) {
    loaded = true;
    auto bgs = scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), false, false);
    // A background without a preview shows its icon, and of two entries with the same id the later
    // one stays.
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

// With a goToScreen link installed the handler is not asked, since switches then go round it. The
// local record also answers when the handler has no current screen yet, and is null before the
// first switch.
engine::SceneObject* CurrentScreen() {
  // The screen handler is the one record of the shown screen: the editor switches through it
  // directly too.
  if (!g_links.goToScreen)
    if (UI_ScreenHandler* h = UI_ScreenHandler::instance(); h && h->currentScreen()) return h->currentScreen();
  return g_current.get();
}

}  // namespace menu_ui::menu
