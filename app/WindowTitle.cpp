/*
 * Sets the window's title from the localised text at start and again after each language change,
 * through a listener that lasts until the component is destroyed.
 */
#include "app/WindowTitle.h"

#include "engine/core/Engine.h"
#include "engine/platform/Host.h"
#include "localisation/LocalisationManager.h"

namespace app {

void WindowTitle::Start() {
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { Apply(); });
  Apply();
}

void WindowTitle::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void WindowTitle::Apply() {
  engine::Host* host = engine::Host::Current();
  LocalisationManager* store = LocalisationManager::instance();
  // Also covers a host that runs without a window.
  if (!host || !host->window() || !store) return;
  if (LocalisedAsset* asset = store->GetAsset(kTextKey)) {
    // A missing or empty text leaves the title as it was.
    if (auto text = asset->m_data.getString(); text && !text->empty()) host->SetTitle(*text);
  }
}

void AddWindowTitle() { engine::Engine::Get().CreateObject("WindowTitle")->AddComponent<WindowTitle>(); }

}  // namespace app
