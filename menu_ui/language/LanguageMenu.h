#pragma once
// The grid of language buttons of the first start: one button per language of the
// localisation package, in a chosen order, a confirmation before the language changes, then
// the package, the stored preference and the text store all switch to the chosen language.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

class LanguageMenu;

// A stored sort preset for the grid.
struct LanguageSorting;

class LanguageMenuButton : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> ButtonText;  // the rich text: its font follows the language
  engine::Ref<engine::ui::Text> PlainText;
  engine::Ref<engine::SceneObject> SelectedBackground;
  engine::Ref<engine::SceneObject> UnselectedBackground;
  std::string LanguageName;
  engine::Ref<LanguageMenu> ParentMenu;

  std::string Text() const;
  void SetText(const std::string& text);
  bool IsCurrentLanguage() const;

  void SetupButton(const std::string& langName, const std::string& langCode, const std::string& fontTerm,
                   LanguageMenu* parentMenu);
  void OnClicked();
  void SetSelected(bool sel);
  void SetLanguage();

  void Start() override;

 private:
  bool wired_ = false;
};

class LanguageMenu : public engine::Component {
 public:
  enum class SortType {
    PackageOrder = 0,
    Arbitrary = 1,
    Alphabetical = 2,
    RandomDeterministic = 3,
    RandomNondeterministic = 4
  };

  struct LanguageTableEntry {
    std::string LocalName;
    std::string LanguageCode;
    std::string EnglishName;
  };
  struct LanguageTable {
    std::vector<LanguageTableEntry> Table;
  };

  std::string FallbackLanguageNames;  // the JSON text of the fallback names
  engine::Template LanguageButtonTemplate;
  engine::Template LanguageHorizontalSectionTemplate;
  int LanguagesPerRow = 2;
  engine::Ref<engine::SceneObject> Container;
  engine::Ref<engine::ui::Button> SubmitButton;
  std::string ButtonFont;
  engine::Ref<engine::SceneObject> Popup;
  bool DefaultSelectCurrentLanguage = true;
  std::vector<engine::Ref<LanguageMenuButton>> LanguageButtons;
  engine::Ref<LanguageMenuButton> CurrentSelectedLanguage;
  std::optional<LanguageTable> FallbackLanguageTable;
  SortType sortType = SortType::RandomDeterministic;
  int RandomSeed = 2019;
  std::vector<std::string> ArbitraryOrder;
  std::shared_ptr<LanguageSorting> SortingPreset;
  bool DoPopup = true;
  std::string AnalyticsKey;
  engine::Event<> OnLanguageChosen;

  // Analytics' language event; unset, nothing is sent.
  static std::function<void(const std::string& analyticsKey, const std::string& language)> s_trackLanguage;

  void Start() override;
  void OnEnable() override;

  void SpawnButtons();
  void SetSelectedLanguage(LanguageMenuButton* button);
  void Submit();
  void PopupSubmitButton();
  void ChangeLanguage();
  engine::Routine ChangeLanguageThenWait();
  void Zendry_SetCurrentLanguage();
  std::optional<std::string> GetFallbackLocalName(const std::string& langCode);
  void Cancel() {}
  void CloseMenu() {}
  void OnTextLinkClicked(const std::string&, const std::string&) {}

  // The package's names in the effective order (exposed for tests and the journey).
  std::vector<std::string> SortedLanguages() const;

 private:
  void applyChange();
  bool spawned_ = false;
};

struct LanguageSorting {
  LanguageMenu::SortType sortType = LanguageMenu::SortType::RandomDeterministic;
  int RandomSeed = 2019;
  std::vector<std::string> ArbitraryOrder;
};

// Parses the fallback table; none when the text is not such a table.
std::optional<LanguageMenu::LanguageTable> ParseLanguageTable(const std::string& json);
// The ordering steps of the grid, on any list of names (the package's codes for Alphabetical).
std::vector<std::string> SortLanguages(std::vector<std::string> names, LanguageMenu::SortType type, int seed,
                                       const std::vector<std::string>& arbitraryOrder,
                                       const std::function<std::string(const std::string&)>& codeOf);
