#include "app/FirstStartLanguage.h"

#include "app/AgreementWiring.h"
#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguageId.h"
#include "localisation/LanguagePackage.h"
#include "menu_ui/KeyboardNavigation.h"
#include "menu_ui/language/LanguageMenuScreen.h"

namespace app {

bool NeedsFirstStartLanguage() { return !engine::Prefs::HasKey(kLanguagePrefKey); }

bool ShowFirstStartLanguageGrid(std::function<void()> next, engine::SceneObject* canvas) {
  if (!NeedsFirstStartLanguage()) {
    if (next) next();
    return false;
  }
  LanguagePackage& pkg = LanguagePackage::Get();
  const LanguageId system = SystemLanguage();
  const bool offered = system != LanguageId::Unknown && pkg.HasLanguage(LanguageName(system), false);
  pkg.SetCurrentLanguage(offered ? LanguageName(system) : "English");

  const bool ownCanvas = canvas == nullptr;
  if (ownCanvas) canvas = engine::ui::Build::Canvas("LanguageCanvas");
  if (!engine::ui::EventSystem::current()) engine::ui::Build::EventSystem();
  LanguageMenuScreen screen = BuildLanguageMenuScreen(canvas);
  // Tab, the arrows and Enter work the grid as on every other screen.
  if (!engine::Engine::Get().FindObjectOfType<KeyboardNavigation>()) canvas->AddComponent<KeyboardNavigation>();
  engine::Ref<engine::SceneObject> canvasRef(ownCanvas ? canvas : screen.root);
  engine::Ref<LanguageMenu> menu(screen.menu);
  screen.menu->OnLanguageChosen.Add([canvasRef, menu, system, offered, next] {
    // Taking the English offered in place of a language the grid lacks keeps the device's
    // language: its texts fall back to English and its region picks the legal pages.
    if (!offered && system != LanguageId::Unknown && LanguagePackage::Get().CurrentLanguage() == "English")
      engine::Prefs::SetString(kLanguagePrefKey, LanguageName(system));
    Debug::Log("first start: language " + engine::Prefs::GetString(kLanguagePrefKey));
    if (canvasRef) engine::Engine::Get().Destroy(canvasRef.get());
    if (next) next();
  });
  return true;
}

void InstallFirstStartLanguageStep() {
  FirstStartLanguageStep() = [](engine::SceneObject* canvas, std::function<void()> done) {
    ShowFirstStartLanguageGrid(std::move(done), canvas);
  };
}

}  // namespace app
