/*
 * Builds the first-run terms popup as two cards and reacts to its buttons. BuildTermsPopup creates
 * the dimmed panel, the terms card and the closing card, fills the button fields of UI_TermsPopup
 * and adds the listeners that swap the cards. OnEnable adds those that store the answer, turn the
 * sound on and start the music, so Continue and Start each carry two listeners that do not depend
 * on each other's order. Captions come from the text store through StoreText, while TermsLinkLine
 * composes the clickable line itself.
 */
#include "menu_ui/UI_TermsPopup.h"

#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiBuild.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/audio/UI_Audio.h"
#include "menu_ui/theme/Theme.h"
#include "startup/Agreements.h"
#include "startup/Startup.h"

using namespace engine;
namespace B = engine::ui::Build;

// Wires the buttons that are set at the first enable. One assigned later gets no listener, so the
// fields have to be filled before then.
void UI_TermsPopup::OnEnable() {
  if (wired_) return;  // enabled at every start that shows it: one listener per button
  wired_ = true;
  // BuildTermsPopup fills only m_terms of these three, so null entries are expected here.
  for (auto* b : {m_terms.get(), m_termstext_a.get(), m_termstext_b.get()}) {
    if (!b) continue;
    // Added once (not a replacement of every listener): the interface sounds keep theirs.
    b->onClick.Add([] {
      // Looked up at each click, not when wired: the local page is preferred, and the agreement
      // manager steps in when there is none.
      if (LocalWebpage* w = LocalWebpage::instance()) {
        w->ShowTerms();
      } else {
        OrlixPopupAgreementManager::ShowAgreement(OrlixPopupAgreementManager::Anchor::textBox_tou_a);
      }
    });
  }
  // The listeners hold a Ref and test it, because a button may still call them when the popup is
  // gone.
  Ref<UI_TermsPopup> self(this);
  if (m_continueButton)
    m_continueButton->onClick.Add([self] {
      if (self) self->ConfirmButton();
    });
  if (m_confirmSecondButton)
    m_confirmSecondButton->onClick.Add([self] {
      if (self) self->ConfirmSecondScreen();
    });
}

// Records the acceptance. The sound is switched on first, so its preference is already set when
// Save runs; without a UI_Audio only the agreement is stored. The change of card is a separate
// listener added in BuildTermsPopup.
void UI_TermsPopup::ConfirmButton() {
  if (UI_Audio* a = UI_Audio::instance()) a->SetAudio(1);
  Prefs::SetString(Startup::GDPRKey, Startup::completeKey);
  Prefs::Save();
  playClick();
}

void UI_TermsPopup::ConfirmSecondScreen() {
  if (UI_Audio* a = UI_Audio::instance()) a->StartMusic();
  playClick();
}

void UI_TermsPopup::playClick() {
  if (m_buttonClick) m_buttonClick->Play();
}

namespace menu_ui {
namespace {

constexpr Vec2 kCardSize{1240, 760};
constexpr Vec2 kSecondCardSize{1000, 520};
// Nearly the same blue as the #1d5fd1 written into the link's markup (0.82 * 255 is about 209, hex
// d1); change the two together.
constexpr Color kLinkColour{0.11f, 0.37f, 0.82f, 1};

// The link line: the store's words for "terms of use" inside a <link> run, shaped for Arabic,
// rebuilt whenever the language changes.
class TermsLinkLine : public Component {
 public:
  Ref<ui::Text> text;
  std::string key;
  std::string linkId;
  void OnEnable() override {
    apply();
    // The id doubles as the "already subscribed" mark, so enabling again adds no second listener.
    // The subscription outlasts a disable, and a hidden line still follows the language.
    if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { apply(); });
  }
  void OnDestroy() override {
    // The listener captures a bare this, so it has to go before the component does.
    if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  }
  // Falls back to the English words when the current language has none, and to an empty run when
  // English is lacking too. Without a text or a store entry the line keeps what it showed.
  void apply() {
    LocalisationManager* lm = LocalisationManager::instance();
    LocalisedAsset* asset = lm ? lm->GetAsset(key) : nullptr;
    if (!text || !asset) return;
    std::string words = asset->m_data.getString().value_or(asset->m_data.getString(LanguageId::English).value_or(""));
    bool arabic = LocalisationManager::CurrentLanguage() == LanguageId::Arabic;
    // Shaped before the tags are put around it, so that the conversion sees the words alone and
    // not the markup.
    if (arabic) words = RTLService::RTL::Convert(words);
    text->font = ui::Fonts::Get(arabic ? "arabic" : "standard");
    text->text = "<link=" + linkId + "><color=#1d5fd1><b>" + words + "</b></color></link>";
  }

 private:
  EventId listener_ = 0;
};

// The English caption is what the button shows until StoreText replaces it, and it stays if the
// store has no such key.
ui::Button* StoreButton(SceneObject* parent, const std::string& name, const std::string& key, const char* english,
                        Vec2 pos, Vec2 size, Color bg, theme::Face face) {
  auto* b = B::Button(parent, name, english, pos, size, bg);
  if (auto* l = b->transform().Find("Label")) {
    auto* t = l->object().GetComponent<ui::Text>();
    if (t) t->fontSize = theme::kPopupButtonFont;
    StoreText(t, key);
  }
  theme::Decorate(b, face);
  return b;
}

}  // namespace

// Binds a text to a store entry. On an unknown key it only logs, leaving the text as it was built.
void StoreText(ui::Text* t, const std::string& key, bool wraps) {
  if (!t) return;
  LocalisationManager* lm = LocalisationManager::instance();
  auto asset = lm ? lm->GetSharedAsset(key) : nullptr;
  if (!asset) {
    Debug::LogWarning("text store has no " + key);
    return;
  }
  // An existing field is reused, so a second call rebinds the text instead of stacking two
  // components on it.
  auto* f = t->object().GetComponent<LocalisedTextField>();
  if (!f) f = t->object().AddComponent<LocalisedTextField>();
  f->m_text = Ref<ui::Text>(t);
  f->m_asset = asset;
  f->m_style = LocalisedTextField::textStyle::header;
  f->doesWordWrap = wraps;
  f->GetStandardFont();
  f->ApplyLanguage();
}

SceneObject* BuildTermsPopup(SceneObject* canvasRoot) {
  auto& e = Engine::Get();
  SceneObject* o = B::Stretched(canvasRoot, "TermsPopup");
  o->AddComponent<ui::Image>()->color = theme::kDim;
  SceneObject* card = &theme::Card(o, "Card", theme::kPanel, {0, 0}, kCardSize)->object();
  auto* title = B::Text(card, "Title", "", theme::kPopupTitleFont + 8, theme::kInk, {0, 300}, {1100, 90});
  title->fontStyle = ui::kBold;
  StoreText(title, "Terms_Title");
  auto* body = B::Text(card, "Message", "", theme::kPopupMessageFont - 10, theme::kInk, {0, 110}, {1100, 280});
  body->verticalOverflow = ui::VerticalWrapMode::Overflow;
  StoreText(body, "Terms_Body", true);

  auto* link = B::Text(card, "TermsLink", "", theme::kPopupMessageFont - 6, kLinkColour, {0, -70}, {1000, 80});
  link->supportRichText = true;
  link->raycastTarget = true;  // the link takes clicks
  // This line does not go through StoreText, because its words must be wrapped in a link tag each
  // time they change.
  auto* line = link->object().AddComponent<TermsLinkLine>();
  line->text = Ref<ui::Text>(link);
  line->key = "Terms_LinkWords";
  line->linkId = OrlixPopupAgreementManager::AnchorName(OrlixPopupAgreementManager::Anchor::textBox_tou_a);
  auto* handler = link->object().AddComponent<TextLinkHandler>();
  handler->text = Ref<ui::Text>(link);
  handler->OnLinkClicked.Add([](const std::string& id, const std::string& words) {
    if (auto* m = OrlixPopupAgreementManager::_instance) m->OnTextLinkPressed(id, words);
  });

  // A screen of its own, so the keyboard's focus stays inside it while it is open.
  o->AddComponent<MenuScreen>();
  auto* popup = o->AddComponent<UI_TermsPopup>();
  // The two buttons sit 600 apart and are 520 wide, which leaves a gap of 80 between them.
  auto* read = StoreButton(card, "ReadTerms", "TermsPopup_TermsButton", "Terms of use", {-300, -260}, {520, 140},
                           theme::kAccent, theme::Icon::kHelp);
  auto* cont = StoreButton(card, "Continue", "TermsPopup_Continue", "Continue", {300, -260}, {520, 140}, theme::kGo,
                           theme::Icon::kOk);
  popup->m_terms = Ref<ui::Button>(read);
  popup->m_continueButton = Ref<ui::Button>(cont);

  // The second step, once the terms are accepted: a cheerful word and the way in.
  SceneObject* card2 = &theme::Card(o, "Card2", theme::kPanel, {0, 0}, kSecondCardSize)->object();
  auto* cheer = B::Text(card2, "Message", "", theme::kPopupTitleFont + 8, theme::kInk, {0, 90}, {900, 160});
  cheer->fontStyle = ui::kBold;
  StoreText(cheer, "TermsPopup_Screen2", true);
  auto* start =
      StoreButton(card2, "Start", "TermsPopup_Start", "Let's go", {0, -120}, {520, 150}, theme::kGo, theme::Icon::kOk);
  popup->m_confirmSecondButton = Ref<ui::Button>(start);
  // Both cards share the same centre, so only one of them may be active at a time.
  card2->SetActive(false);
  Ref<SceneObject> self(o), first(card), second(card2);
  cont->onClick.Add([first, second] {
    if (first) first->SetActive(false);
    if (second) second->SetActive(true);
  });
  start->onClick.Add([self, first, second] {
    if (!self) return;
    menu_ui::menu::Close(self.get());
    // Ready for the next time it is built over again: the first step shows first.
    if (first) first->SetActive(true);
    if (second) second->SetActive(false);
  });
  (void)e;
  o->SetActive(false);
  return o;
}

}  // namespace menu_ui
