/*
 * Fills a grid with one button per package language and carries the choice through to the rest of
 * the app. SpawnButtons takes the sorted names, sets up each button and preselects the current
 * language; a click comes back through SetSelectedLanguage, which keeps at most one button
 * selected. Submit either opens the confirmation popup or starts the change directly. applyChange
 * then updates the package, the preference, the text store and the tracking hook in that order,
 * and OnLanguageChosen is raised afterwards.
 */
#include "menu_ui/language/LanguageMenu.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <random>

#include "diagnostics/Debug.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguagePackage.h"
#include "localisation/LocalisationManager.h"
#include "localisation/rtl/RTL.h"

using namespace engine;

std::function<void(const std::string&, const std::string&)> LanguageMenu::s_trackLanguage;

namespace {
// Compares byte by byte. The casts matter: tolower is undefined for negative values, which the
// bytes of non-ASCII names can be where char is signed.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Fisher-Yates from the back: with three names, an index from 0-2 swaps with place 2, then one
// from 0-1 swaps with place 1. Taking rng() % n directly keeps a seeded order the same on every
// standard library, which uniform_int_distribution does not promise.
template <class Rng>
void Shuffle(std::vector<std::string>& v, Rng& rng) {
  for (size_t n = v.size(); n >= 2; --n) {
    size_t j = static_cast<size_t>(rng() % n);
    std::swap(v[j], v[n - 1]);
  }
}
}  // namespace

std::optional<LanguageMenu::LanguageTable> ParseLanguageTable(const std::string& json) {
  // Exceptions are turned off, so malformed text gives a discarded document and the function
  // returns nullopt.
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("Table") || !doc["Table"].is_array()) return std::nullopt;
  LanguageMenu::LanguageTable table;
  for (const auto& e : doc["Table"]) {
    if (!e.is_object()) continue;
    // A missing or non-string field becomes an empty string; the entry itself is kept.
    auto str = [&](const char* k) { return e.contains(k) && e[k].is_string() ? e[k].get<std::string>() : ""; };
    table.Table.push_back({str("LocalName"), str("LanguageCode"), str("EnglishName")});
  }
  return table;
}

std::vector<std::string> SortLanguages(std::vector<std::string> names, LanguageMenu::SortType type, int seed,
                                       const std::vector<std::string>& arbitraryOrder,
                                       const std::function<std::string(const std::string&)>& codeOf) {
  using S = LanguageMenu::SortType;
  switch (type) {
    case S::RandomDeterministic:
    case S::RandomNondeterministic: {
      if (type == S::RandomDeterministic) {
        // The same seed repeats the same order only for the same input list; a language added to
        // the package can reshuffle the whole grid.
        std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
        Shuffle(names, rng);
      } else {
        std::mt19937 rng(std::random_device{}());
        Shuffle(names, rng);
      }
      // English is never first; a single language has nothing to swap with.
      if (names.size() >= 2 && SameIgnoringCase(names[0], "English")) std::swap(names[0], names[1]);
      break;
    }
    // Sorted by language code, not by the name shown: code "de" comes before "en". Equal codes
    // keep their package order.
    case S::Alphabetical:
      std::stable_sort(names.begin(), names.end(),
                       [&](const std::string& a, const std::string& b) { return codeOf(a) < codeOf(b); });
      break;
    case S::Arbitrary: {
      // A name missing from the order gets -1 and so comes before all listed ones. With the order
      // French, English, the names English, Thai, French become Thai (-1), French (0), English
      // (1).
      auto pos = [&](const std::string& n) {
        for (size_t i = 0; i < arbitraryOrder.size(); ++i)
          if (SameIgnoringCase(arbitraryOrder[i], n)) return static_cast<int>(i);
        return -1;
      };
      std::stable_sort(names.begin(), names.end(),
                       [&](const std::string& a, const std::string& b) { return pos(a) < pos(b); });
      break;
    }
    case S::PackageOrder: break;
  }
  return names;
}

// ---- LanguageMenuButton ---------------------------------------------------------------

std::string LanguageMenuButton::Text() const {
  if (ButtonText) return ButtonText->text;
  return PlainText ? PlainText->text : std::string();
}

void LanguageMenuButton::SetText(const std::string& text) {
  for (auto* t : {ButtonText.get(), PlainText.get()}) {
    if (!t) continue;
    t->text = text;
    t->SetDirty();
  }
}

bool LanguageMenuButton::IsCurrentLanguage() const {
  return SameIgnoringCase(LanguagePackage::Get().CurrentLanguage(), LanguageName);
}

// The label is the package's own local name if it has one, then the fallback table's, then the
// plain language name. LanguageName is set here, so IsCurrentLanguage is meaningful only after
// this call.
void LanguageMenuButton::SetupButton(const std::string& langName, const std::string& langCode,
                                     const std::string& fontTerm, LanguageMenu* parentMenu) {
  const LanguagePackage& pkg = LanguagePackage::Get();
  std::string label;
  if (auto local = pkg.GetTranslation("LocalName", langName)) {
    const LanguagePackage::Language* l = pkg.Find(langName);
    // Only right-to-left languages are reshaped for display; the others use the translation as it
    // is.
    label = l && l->rightToLeft ? RTLService::RTL::Convert(*local, RTLService::NumberFormat::Context, false) : *local;
  } else if (auto fallback = parentMenu ? parentMenu->GetFallbackLocalName(langCode) : std::nullopt) {
    label = *fallback;
  } else {
    label = langName;
  }
  SetText(label);
  if (ButtonText) {
    std::string font = pkg.GetTranslatedFont(fontTerm, langName);
    ButtonText->font = ui::Fonts::Get(font);
  }
  LanguageName = langName;
  ParentMenu = parentMenu;
}

void LanguageMenuButton::Start() {
  if (wired_) return;
  wired_ = true;
  if (auto* b = GetComponent<ui::Button>()) b->onClick.Add([this] { OnClicked(); });
}

void LanguageMenuButton::OnClicked() {
  if (ParentMenu) ParentMenu->SetSelectedLanguage(this);
}

void LanguageMenuButton::SetSelected(bool sel) {
  if (SelectedBackground) SelectedBackground->SetActive(sel);
  if (UnselectedBackground) UnselectedBackground->SetActive(!sel);
}

// A language the package does not have is ignored, and the current one stays in force.
void LanguageMenuButton::SetLanguage() {
  LanguagePackage& pkg = LanguagePackage::Get();
  if (pkg.HasLanguage(LanguageName, true)) pkg.SetCurrentLanguage(LanguageName);
}

// ---- LanguageMenu ---------------------------------------------------------------------

void LanguageMenu::Start() {
  if (spawned_) return;
  spawned_ = true;
  SpawnButtons();
}

// Brings the highlight back in line with the current language when the menu is shown again,
// dropping a choice that was never submitted. While there are no buttons yet, SpawnButtons does
// this job instead.
void LanguageMenu::OnEnable() {
  if (DefaultSelectCurrentLanguage && !LanguageButtons.empty()) {
    CurrentSelectedLanguage = {};
    for (auto& b : LanguageButtons) {
      if (!b) continue;
      bool current = b->IsCurrentLanguage();
      b->SetSelected(current);
      if (current) CurrentSelectedLanguage = b;
    }
    if (SubmitButton) SubmitButton->setInteractable(static_cast<bool>(CurrentSelectedLanguage));
  }
  if (Popup) Popup->SetActive(false);
}

// A preset replaces the type, seed and order together; the menu's own three fields are then not
// consulted.
std::vector<std::string> LanguageMenu::SortedLanguages() const {
  SortType type = SortingPreset ? SortingPreset->sortType : sortType;
  int seed = SortingPreset ? SortingPreset->RandomSeed : RandomSeed;
  const auto& order = SortingPreset ? SortingPreset->ArbitraryOrder : ArbitraryOrder;
  const LanguagePackage& pkg = LanguagePackage::Get();
  return SortLanguages(pkg.GetAllLanguages(), type, seed, order,
                       [&pkg](const std::string& n) { return pkg.GetLanguageCode(n); });
}

void LanguageMenu::SpawnButtons() {
  Engine& e = Engine::Get();
  for (auto& b : LanguageButtons)
    if (b) e.Destroy(&b->object());
  LanguageButtons.clear();
  const LanguagePackage& pkg = LanguagePackage::Get();
  LanguageMenuButton* remembered = nullptr;
  SceneObject* row = nullptr;
  int inRow = 0;
  SceneObject* parent = Container ? Container.get() : &object();
  for (const std::string& name : SortedLanguages()) {
    // A row is opened only when a button needs it, so an empty language list creates no row at
    // all.
    if (!row || inRow >= LanguagesPerRow) {
      row = e.Instantiate(LanguageHorizontalSectionTemplate, parent);
      inRow = 0;
    }
    SceneObject* o = e.Instantiate(LanguageButtonTemplate, row);
    ++inRow;
    auto* b = o->GetComponent<LanguageMenuButton>();
    if (!b) b = o->AddComponent<LanguageMenuButton>();
    // Must come before the IsCurrentLanguage test below, which compares the name set here.
    b->SetupButton(name, pkg.GetLanguageCode(name), ButtonFont, this);
    LanguageButtons.emplace_back(b);
    if (DefaultSelectCurrentLanguage && b->IsCurrentLanguage()) remembered = b;
  }
  // The last row keeps its layout with empty places.
  const Vec2 place = LanguageButtons.empty() ? Vec2{0, 0} : ui::RectOf(LanguageButtons.back()->object()).sizeDelta;
  // With two per row and five languages, the third row holds one button and gets one dummy of the
  // same size. A full last row gets none.
  for (; row && inRow < LanguagesPerRow; ++inRow) {
    SceneObject* dummy = e.CreateObject("Dummy", row);
    ui::RectOf(*dummy).sizeDelta = place;
    auto* le = dummy->AddComponent<ui::LayoutElement>();
    le->preferredWidth = place.x;
    le->preferredHeight = place.y;
  }
  CurrentSelectedLanguage = {};
  // Puts both backgrounds of every new button into a known state before one is highlighted.
  for (auto& b : LanguageButtons)
    if (b) b->SetSelected(false);
  SetSelectedLanguage(remembered);
  if (SubmitButton) SubmitButton->setInteractable(remembered != nullptr);
}

// Null clears the choice and disables submitting. Choosing the selected button again changes
// nothing.
void LanguageMenu::SetSelectedLanguage(LanguageMenuButton* button) {
  if (!button) {
    if (CurrentSelectedLanguage) CurrentSelectedLanguage->SetSelected(false);
    CurrentSelectedLanguage = {};
    if (SubmitButton) SubmitButton->setInteractable(false);
    return;
  }
  if (CurrentSelectedLanguage.get() == button) return;
  if (CurrentSelectedLanguage) CurrentSelectedLanguage->SetSelected(false);
  button->SetSelected(true);
  CurrentSelectedLanguage = button;
  if (SubmitButton) SubmitButton->setInteractable(true);
}

// A different language first opens the popup, and PopupSubmitButton completes the change. Choosing
// the current language needs no confirmation but still runs the change, so listeners of
// OnLanguageChosen hear about it.
void LanguageMenu::Submit() {
  if (!CurrentSelectedLanguage) return;
  if (!DoPopup || CurrentSelectedLanguage->IsCurrentLanguage()) {
    if (DoPopup && Popup) Popup->SetActive(false);
    StartRoutine(ChangeLanguageThenWait());
    return;
  }
  if (Popup) Popup->SetActive(true);
}

void LanguageMenu::PopupSubmitButton() { StartRoutine(ChangeLanguageThenWait()); }

void LanguageMenu::applyChange() {
  if (!CurrentSelectedLanguage) return;
  CurrentSelectedLanguage->SetLanguage();
  // Read back from the package instead of the button, so the preference, the store and the
  // tracking follow what the package really switched to.
  const std::string& name = LanguagePackage::Get().CurrentLanguage();
  Prefs::SetString(kLanguagePrefKey, name);
  if (auto* store = LocalisationManager::instance()) {
    // A name the text store does not know leaves its language alone, though the preference is
    // still written.
    if (auto id = LanguageFromName(name)) {
      store->SetLanguage(*id);
      store->CollectFields();
    }
  }
  if (s_trackLanguage) s_trackLanguage(AnalyticsKey, name);
}

// Raises the event at once, in the same call; ChangeLanguageThenWait puts it off to the end of the
// frame.
void LanguageMenu::ChangeLanguage() {
  applyChange();
  OnLanguageChosen.Raise();
}

Routine LanguageMenu::ChangeLanguageThenWait() {
  applyChange();
  co_await EndOfFrame();
  OnLanguageChosen.Raise();
}

// Brings the text store in line with the package without touching the preference or the tracking
// hook.
void LanguageMenu::Zendry_SetCurrentLanguage() {
  auto* store = LocalisationManager::instance();
  if (!store) return;
  if (auto id = LanguageFromName(LanguagePackage::Get().CurrentLanguage())) store->SetLanguage(*id);
  store->CollectFields();
}

std::optional<std::string> LanguageMenu::GetFallbackLocalName(const std::string& langCode) {
  // Parsed on first need and then kept. Text that is not a table leaves the cache empty, so the
  // next call parses it again.
  if (!FallbackLanguageTable) FallbackLanguageTable = ParseLanguageTable(FallbackLanguageNames);
  if (!FallbackLanguageTable) return std::nullopt;
  for (const auto& e : FallbackLanguageTable->Table)
    if (SameIgnoringCase(e.LanguageCode, langCode)) return e.LocalName;
  return std::nullopt;
}
