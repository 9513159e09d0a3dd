/*
 * Shows the languages as rows in a popup and switches the language when one is tapped.
 * BuildLanguagePopup makes the card, the row template and the asset list; opening goes through
 * UI_LanguagePopup::Initialise, which spawns the rows and reports the recognised languages to the
 * host. A tap runs UI_LanguageEntry::SetLanguage, which switches through the host or, without one,
 * the text store, then moves the highlight and shuts the popup. The rows share the static event
 * e_btnpressed, and s_popup remembers the popup built last for callers that hold no pointer.
 */
#include "menu_ui/language/UI_LanguagePopup.h"

#include "diagnostics/Debug.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/StoreText.h"
#include "localisation/TextCase.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/theme/Theme.h"

using namespace engine;
namespace B = engine::ui::Build;

Event<> UI_LanguageEntry::e_btnpressed;

namespace {
Ref<UI_LanguagePopup> s_popup;
constexpr Color kSelectedTitle{0, 0.404f, 0.216f, 1};
constexpr Color kNotSelectedTitle{0, 0.318f, 0.537f, 1};
constexpr Color kSelectedRow{0.8f, 0.95f, 0.82f, 1};
constexpr Color kRow = Color::white();
constexpr Vec2 kRowSize{640, 100};
constexpr int kRowFont = 46;  // the Arabic font's line stays inside a row

// Without a settings screen the popup switches the store and re-applies every field itself.
void SwitchStore(LanguageId lang) {
  if (auto* store = LocalisationManager::instance()) {
    store->SetLanguage(lang);
    store->CollectFields();
  }
}

// Turns a lower-case name into the form LanguageFromName is given: "french" becomes "French". The
// cast to unsigned char matters because toupper is undefined for negative char values other than
// EOF; an empty string comes back as it is.
std::string TitleCase(const std::string& lower) {
  std::string s = lower;
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}
}  // namespace

// ---- UI_LanguageEntry -----------------------------------------------------------------

void UI_LanguageEntry::Initialise(LanguageSettingsHost* settings, UI_LanguagePopup* popup, const std::string& title,
                                  LanguageId lang, const std::shared_ptr<LocalisedAsset>& asset) {
  m_settings = settings;
  m_popup = popup;
  m_languagePopup = popup;
  m_lang = lang;
  if (!m_button) m_button = GetComponent<ui::Button>();
  if (auto* t = m_title.get()) {
    std::string shown = localisation::text_case::ToUpper(title);
    // The title is written in the asset's own language, so that language picks the font and
    // shaping, with the row's language used when there is no asset. Arabic starts again from the
    // original title because it needs shaping, not upper case; languages not listed keep the font
    // the text already has.
    LanguageId own = asset ? asset->m_defaultLanguage : lang;
    switch (own) {
      case LanguageId::Arabic:
        t->font = ui::Fonts::Get("arabic");
        shown = RTLService::RTL::Convert(title, RTLService::NumberFormat::Context, false);
        break;
      case LanguageId::Russian:
      case LanguageId::Bulgarian: t->font = ui::Fonts::Get("cyrillic"); break;
      case LanguageId::Polish:
      case LanguageId::Turkish: t->font = ui::Fonts::Get("turkishpolish"); break;
      default: break;
    }
    t->text = shown;
    t->SetDirty();
  }
  if (m_button) {
    // Handlers are cleared first so that initialising a row twice doesn't make one tap switch the
    // language twice.
    m_button->onClick.Clear();
    m_button->onClick.Add([this] { SetLanguage(); });
  }
  if (!listener_) listener_ = e_btnpressed.Add([this] { Deslect(); });
  Deslect();
}

void UI_LanguageEntry::OnDestroy() {
  if (listener_) e_btnpressed.Remove(listener_);
  listener_ = 0;
}

void UI_LanguageEntry::SetLanguage() {
  if (m_settings) {
    m_settings->SetLanguage(m_lang);
  } else {
    SwitchStore(m_lang);
  }
  // The event deselects the rows listening to it, this one included, so Select must come after it
  // or the highlight would be wiped at once.
  e_btnpressed.Raise();
  Select();
  // This row is among those cleared: the engine destroys them at the end of the frame, after
  // this click has run.
  if (auto* p = m_popup.get()) {
    p->Clear();
    p->Close();
  }
}

void UI_LanguageEntry::Select() {
  if (auto* img = m_button ? m_button->GetComponent<ui::Image>() : nullptr) {
    // Without a sprite the button keeps its own picture, and the row and title colours alone mark
    // the choice.
    if (m_selected) img->sprite = m_selected;
    img->color = kSelectedRow;
  }
  if (m_title) m_title->color = kSelectedTitle;
}

void UI_LanguageEntry::Deslect() {
  if (auto* img = m_button ? m_button->GetComponent<ui::Image>() : nullptr) {
    if (m_notSelected) img->sprite = m_notSelected;
    img->color = kRow;
  }
  if (m_title) m_title->color = kNotSelectedTitle;
}

// ---- UI_LanguagePopup -----------------------------------------------------------------

void UI_LanguagePopup::Start() {
  UI_SwitchableScreen::Start();
  // Until the popup has been opened once, this handler does nothing, since SpawnAssets returns
  // while initialised is false.
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { SpawnAssets(); });
}

void UI_LanguagePopup::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void UI_LanguagePopup::Initialise(LanguageSettingsHost* settings) {
  // Rows spawned by a language change while the popup was shut go too: forgetting them would
  // leave them on screen under the new ones.
  Clear();
  initialised = true;
  Open();
  // The host must be in place before SpawnAssets, which hands it to the rows and reports the
  // languages to it. A null host replaces an earlier one, and the rows then switch the store
  // themselves.
  m_settings = settings;
  SpawnAssets();
}

void UI_LanguagePopup::SpawnAssets() {
  if (!initialised) return;
  Clear();
  int id = 0;
  for (const auto& asset : m_languageObjects) {
    if (!asset || asset->m_data.m_info.empty()) continue;
    // The first text of the asset names its language: "FRENCH" is lowered to "french", then
    // becomes "French" for the lookup. A name that isn't recognised is logged and skipped, and the
    // remaining assets still get their rows.
    std::string member = TitleCase(localisation::text_case::ToLower(asset->m_data.m_info.front().m_text));
    auto lang = LanguageFromName(member);
    if (!lang) {
      Debug::LogError("Language asset " + asset->name() + " names no language: " + member);
      continue;
    }
    AddLanguage(asset, *lang, id++);
    if (m_settings) m_settings->AddLanguage(*lang);
  }
}

void UI_LanguagePopup::AddLanguage(const std::shared_ptr<LocalisedAsset>& asset, LanguageId lang, int /*id*/) {
  SceneObject* row = Engine::Get().Instantiate(m_template, m_holder ? m_holder.get() : &object());
  // The row is recorded before its entry is looked for, so Clear also removes a row whose template
  // has no UI_LanguageEntry.
  m_buttons.emplace_back(row);
  auto* entry = row->GetComponent<UI_LanguageEntry>();
  if (!entry) return;
  entry->Initialise(m_settings, this, asset->getNativelanguageTitle(), lang, asset);
  std::string current = localisation::text_case::ToLower(LanguageName(LocalisationManager::CurrentLanguage()));
  if (asset->m_data.m_info.front().m_text == current) entry->Select();
}

// The objects live on until the frame ends, but the list is emptied at once, so rows spawned
// straight afterwards are tracked alone and a second Clear has nothing left to do.
void UI_LanguagePopup::Clear() {
  for (auto& r : m_buttons)
    if (r) Engine::Get().Destroy(r.get());
  m_buttons.clear();
}

std::string UI_LanguagePopup::GetLanguageTitle() const {
  LanguageId current = LocalisationManager::CurrentLanguage();
  // The match is on m_defaultLanguage, and an asset without a string for that language does not
  // end the search.
  for (const auto& asset : m_languageObjects) {
    if (!asset || asset->m_defaultLanguage != current) continue;
    if (auto s = asset->m_data.getString(current)) return *s;
  }
  // No asset for the language: its English name rather than nothing.
  Debug::LogError("No text found!");
  return LanguageName(current);
}

UI_LanguagePopup* BuildLanguagePopup(SceneObject* parent, bool animated) {
  constexpr Vec2 kCardSize{900, 980};
  constexpr Vec2 kTitlePos{0, 410};
  constexpr Vec2 kTitleBox{800, 140};
  constexpr Vec2 kListPos{0, -70};
  constexpr Vec2 kListSize{700, 800};
  auto* popup = BuildSwitchablePanel<UI_LanguagePopup>(parent, "LanguagePopup", animated ? "popup_inout" : "");
  SceneObject* o = &popup->object();
  o->AddComponent<ui::Image>()->color = theme::kDim;
  SceneObject* card = &theme::Card(o, "Card", theme::kPanel, {0, 0}, kCardSize)->object();
  localisation::ShowStoreText(B::Text(card, "Title", "", theme::kPopupTitleFont, theme::kInk, kTitlePos, kTitleBox),
                              "Settings_Language");
  SceneObject* list = B::Node(card, "Languages", kListPos, kListSize);
  auto* column = list->AddComponent<ui::VerticalLayoutGroup>();
  // Seven rows fit the list: 7 x 100 plus 6 gaps of 12 is 772 of the 800 available. An eighth
  // makes 884 and would run past it.
  column->spacing = 12;
  column->childAlignment = ui::TextAnchor::UpperCenter;
  column->childControlWidth = false;
  column->childControlHeight = false;
  column->childForceExpandWidth = false;
  column->childForceExpandHeight = false;
  popup->m_holder = list;
  popup->m_template = Template{"language_popup_row", [](SceneObject& root) {
                                 ui::RectOf(root).sizeDelta = kRowSize;
                                 auto* img = root.AddComponent<ui::Image>();
                                 img->sprite = ui::UiSprites::RoundedRect();
                                 img->type = ui::Image::Type::Sliced;
                                 auto* b = root.AddComponent<ui::Button>();
                                 b->targetGraphic = Ref<ui::Graphic>(img);
                                 auto* t = B::Text(&root, "Title", "", kRowFont, kNotSelectedTitle, {0, 0}, kRowSize);
                                 t->raycastTarget = false;
                                 auto* e = root.AddComponent<UI_LanguageEntry>();
                                 e->m_title = t;
                                 e->m_button = b;
                               }};
  // One row per language the store offers (the app's seven without a store) that has an
  // asset naming it.
  std::vector<LanguageId> offered = {LanguageId::English, LanguageId::Arabic,  LanguageId::French, LanguageId::German,
                                     LanguageId::Dutch,   LanguageId::Italian, LanguageId::Spanish};
  if (auto* store = LocalisationManager::instance()) offered = store->supportedLanguages;
  for (LanguageId lang : offered) {
    if (auto asset = localisation::StoreAsset(std::string("Language_") + LanguageName(lang)))
      popup->m_languageObjects.push_back(asset);
  }
  popup->m_english = localisation::StoreAsset("Language_English");
  s_popup = popup;
  return popup;
}

void OpenLanguagePopup(UI_LanguagePopup* popup, LanguageSettingsHost* settings) {
  if (popup) popup->Initialise(settings);
}

bool OpenLanguagePopup(LanguageSettingsHost* settings) {
  UI_LanguagePopup* popup = s_popup.get();
  if (!popup) return false;
  popup->Initialise(settings);
  return true;
}

UI_LanguagePopup* TheLanguagePopup() { return s_popup.get(); }
