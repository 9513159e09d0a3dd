/*
 * Loads named sound libraries and hands them to buttons and switchable screens that have none yet.
 * The scene pass fetches both libraries once and walks the active scene's roots, while a button
 * made at run time goes through the single-object path. Both click paths end in the same helper,
 * which sets the clip before wiring the button. Whatever already has a sound is skipped, so
 * repeating a pass changes nothing.
 */
#include "menu_ui/InterfaceSounds.h"

#include <map>

#include "engine/core/Engine.h"
#include "engine/ui/Widgets.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "scene/ContentData.h"

namespace menu_ui::sounds {

AudioLibPtr Library(const std::string& name) {
  static std::map<std::string, AudioLibPtr> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  AudioLibPtr lib;
  auto libs = scene::content_data::LoadAudioLibs(scene::content_data::DefaultAudioLibsFile());
  if (auto it = libs.find(name); it != libs.end() && !it->second.empty()) {
    auto l = std::make_shared<AudioLib>();
    l->m_clips = it->second;
    lib = l;
  }
  // A null result is cached too, so a name missing at the first request stays null until the
  // process ends.
  cache[name] = lib;
  return lib;
}

namespace {
void Give(ButtonEX& ex, const AudioLibPtr& clicks) {
  ex.m_clip = clicks;
  // Only ever shortens the step: the default 0.1 becomes 0.01, so 15 steps lock for 0.15 s instead
  // of 1.5 s.
  if (ex.m_timeout > kClickLockStep) ex.m_timeout = kClickLockStep;
  // An enabled one has wired itself without a clip already; a disabled one wires when shown.
  if (ex.isActiveAndEnabled()) ex.InitialiseButton();
}
}  // namespace

int GiveClickSounds(engine::SceneObject& root, const AudioLibPtr& clicks) {
  if (!clicks) return 0;
  int given = 0;
  for (auto* b : root.GetComponentsInChildren<engine::ui::Button>(true)) {
    ButtonEX* ex = b->GetComponent<ButtonEX>();
    if (ex && ex->m_clip) continue;
    // A button greyed out by its screen stays so until that screen says otherwise.
    const bool wasInteractable = b->interactable();
    if (!ex) ex = b->object().AddComponent<ButtonEX>();
    Give(*ex, clicks);
    // InitialiseButton turns interactable back on, so the state read before it is restored here.
    if (!wasInteractable) b->setInteractable(false);
    ++given;
  }
  return given;
}

int GiveOpenSounds(engine::SceneObject& root, const AudioLibPtr& lib) {
  if (!lib) return 0;
  int given = 0;
  for (auto* s : root.GetComponentsInChildren<UI_SwitchableScreen>(true)) {
    if (s->m_transSounds) continue;
    s->m_transSounds = lib;
    ++given;
  }
  return given;
}

void GiveClickSound(engine::SceneObject& button) {
  AudioLibPtr clicks = Library(kButtons);
  if (!clicks) return;
  ButtonEX* ex = button.GetComponent<ButtonEX>();
  if (ex && ex->m_clip) return;
  auto* b = button.GetComponent<engine::ui::Button>();
  // Without a Button this counts as interactable, which keeps the last line from dereferencing a
  // null b.
  const bool wasInteractable = !b || b->interactable();
  if (!ex) ex = button.AddComponent<ButtonEX>();
  Give(*ex, clicks);
  if (!wasInteractable) b->setInteractable(false);
}

void InterfaceSoundPass::Start() {
  const AudioLibPtr clicks = Library(kButtons), opens = Library(kTransitions);
  for (const auto& root : engine::Engine::Get().activeScene().roots()) {
    if (!root) continue;
    GiveClickSounds(*root, clicks);
    GiveOpenSounds(*root, opens);
  }
}

}  // namespace menu_ui::sounds
