/*
 * Builds the overlay canvas for the agreement manager and sets the hook that fills its close label
 * from the text store. The first-start language step is one shared function object, empty until
 * assigned, so callers must test it before calling.
 */
#include "app/AgreementWiring.h"

#include "engine/ui/UiBuild.h"
#include "menu_ui/UI_TermsPopup.h"
#include "startup/Agreements.h"

namespace app {
namespace {
constexpr int kAgreementSortingOrder = 100;  // above the menus and the editor, below the spinner
}

engine::SceneObject* BuildAgreementLayer() {
  engine::SceneObject* canvas = engine::ui::Build::Canvas("AgreementCanvas", engine::ui::RenderMode::ScreenSpaceOverlay,
                                                          nullptr, kAgreementSortingOrder);
  canvas->AddComponent<OrlixPopupAgreementManager>();
  OrlixPopupAgreementManager::CloseLabelLocaliser() = [](engine::ui::Text* t) {
    menu_ui::StoreText(t, "WebView_Close");
  };
  return canvas;
}

LanguageStep& FirstStartLanguageStep() {
  static LanguageStep step;
  return step;
}

}  // namespace app
