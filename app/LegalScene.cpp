#include "app/LegalScene.h"

#include <algorithm>

#include "app/AgreementWiring.h"
#include "app/FirstStartLanguage.h"
#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiBuild.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/KeyboardNavigation.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_TermsPopup.h"
#include "menu_ui/theme/Theme.h"
#include "startup/Agreements.h"

namespace app {
namespace {

using engine::Vec2;
namespace B = engine::ui::Build;
using Anchor = OrlixPopupAgreementManager::Anchor;

constexpr Vec2 kCardSize{1320, 820};
constexpr engine::Color kBackdrop{0.55f, 0.78f, 0.95f, 1};

engine::ui::Button* StoreButton(engine::SceneObject* parent, const std::string& name, const std::string& key,
                                const char* english, Vec2 pos, Vec2 size, engine::Color bg, theme::Face face) {
  auto* b = B::Button(parent, name, english, pos, size, bg);
  if (auto* l = b->transform().Find("Label")) {
    auto* t = l->object().GetComponent<engine::ui::Text>();
    if (t) t->fontSize = theme::kPopupButtonFont;
    menu_ui::StoreText(t, key);
  }
  theme::Decorate(b, face);
  return b;
}

// The agreements step: what the app is, the two legal sections, and continue, which ends the
// scene (GDPRFinished) and goes on to the main scene.
engine::SceneObject* BuildAgreementsStep(engine::SceneObject* canvas) {
  engine::SceneObject* step = B::Stretched(canvas, "Agreements");
  step->AddComponent<engine::ui::Image>()->color = kBackdrop;
  engine::SceneObject* card = &theme::Card(step, "Card", theme::kPanel, {0, 0}, kCardSize)->object();
  auto* title =
      B::Text(card, "Title", "Before you start", theme::kPopupTitleFont + 12, theme::kInk, {0, 320}, {1200, 100});
  title->fontStyle = engine::ui::kBold;
  menu_ui::StoreText(title, "Legal_Title");
  auto* body = B::Text(card, "Message", "", theme::kPopupMessageFont - 12, theme::kInk, {0, 125}, {1160, 300});
  body->verticalOverflow = engine::ui::VerticalWrapMode::Overflow;
  menu_ui::StoreText(body, "Legal_Body", true);
  auto* privacy = StoreButton(card, "Privacy", "Legal_Privacy", "Privacy notice", {-320, -90}, {560, 130},
                              theme::kAccent, theme::Icon::kHelp);
  auto* terms = StoreButton(card, "Terms", "Legal_Terms", "Terms of use", {320, -90}, {560, 130}, theme::kAccent,
                            theme::Icon::kHelp);
  auto* cont =
      StoreButton(card, "Continue", "Legal_Continue", "Continue", {0, -280}, {600, 150}, theme::kGo, theme::Icon::kOk);
  privacy->onClick.Add([] { OrlixPopupAgreementManager::ShowAgreement(Anchor::textBox_priv_a); });
  terms->onClick.Add([] { OrlixPopupAgreementManager::ShowAgreement(Anchor::textBox_tou_a); });
  auto* finished = step->AddComponent<GDPRFinished>();
  engine::Ref<GDPRFinished> f(finished);
  cont->onClick.Add([f] {
    if (!f) return;
    f->OnGDPRScreenFinished();
    Debug::Log(std::string("legal scene: the agreements were seen; on to ") + SkipScene::kMainScene);
    engine::Engine::Get().LoadScene(SkipScene::kMainScene);
  });
  return step;
}

void BuildLegalScene(engine::Scene&) {
  auto& e = engine::Engine::Get();
  engine::SceneObject* o = e.CreateObject("Legal");
  o->AddComponent<SkipScene>();
  // SkipScene has decided as it woke: once the agreements were seen the main scene follows.
  if (engine::Prefs::GetInt(SkipScene::kSeenKey, 0) == 1) return;

  // The texts in the language the main scene will choose: the stored one, else the system's
  // when there are texts for it (the grid below may change it).
  auto* lm = e.CreateObject("Localisation")->AddComponent<LocalisationManager>();
  lm->LoadFromDisk();
  LanguageId lang = LocalisationManager::GetLangFromString(engine::Prefs::GetString(kLanguagePrefKey));
  if (lang == LanguageId::Unknown) {
    LanguageId sys = SystemLanguage();
    const auto& known = lm->supportedLanguages;
    if (std::find(known.begin(), known.end(), sys) != known.end()) lang = sys;
  }
  if (lang != LanguageId::Unknown) lm->m_currentLanguage = lang;

  B::EventSystem();
  engine::SceneObject* canvas = B::Canvas("LegalCanvas", engine::ui::RenderMode::ScreenSpaceOverlay);
  engine::SceneObject* agreements = BuildAgreementsStep(canvas);
  // A screen the keyboard can walk: Tab moves between the buttons, Return presses.
  auto* screen = agreements->AddComponent<MenuScreen>();
  e.CreateObject("KeyboardNavigation")->AddComponent<KeyboardNavigation>();
  BuildAgreementLayer();
  engine::Ref<MenuScreen> shown(screen);
  if (auto& languageStep = FirstStartLanguageStep()) {
    agreements->SetActive(false);
    languageStep(canvas, [shown] {
      if (shown) shown->Open();
    });
  } else {
    screen->Open();
  }
  Debug::Log("legal scene: the agreements are shown");
}

}  // namespace

void RegisterLegalScene() {
  // The very first start asks for the language before the agreements.
  InstallFirstStartLanguageStep();
  engine::Engine::Get().RegisterScene(kLegalSceneName, BuildLegalScene);
}

}  // namespace app
