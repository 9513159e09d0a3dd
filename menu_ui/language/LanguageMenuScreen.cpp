/*
 * Builds the language screen in code and keeps its words and reading direction in step with the
 * localisation package. BuildLanguageMenuScreen puts a title, a grid, a submit button and a hidden
 * question under one root, then gives the LanguageMenu component its templates, container and
 * popup. The term texts and the direction component subscribe to
 * LanguagePackage::e_languageChanged and run Apply again on a change. Clicks go from the buttons
 * to LanguageMenu, with the question hidden before its confirmation is passed on.
 */
#include "menu_ui/language/LanguageMenuScreen.h"

#include "engine/platform/Paths.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguagePackage.h"
#include "localisation/LocalisedLayout.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/theme/Theme.h"

using namespace engine;
namespace B = engine::ui::Build;

// OnEnable may run more than once in the life of a component, so the id in listener_ keeps a
// second subscription from being added. The subscription lasts until OnDestroy, not until the
// object is disabled, so a hidden text still follows a language change.
void LanguagePackageText::OnEnable() {
  if (!m_text) m_text = GetComponent<ui::Text>();
  if (!listener_) listener_ = LanguagePackage::e_languageChanged.Add([this] { Apply(); });
  Apply();
}

// The handler captured `this`, so it has to leave the event before the component goes; zero in
// listener_ means not subscribed.
void LanguagePackageText::OnDestroy() {
  if (listener_) LanguagePackage::e_languageChanged.Remove(listener_);
  listener_ = 0;
}

void LanguagePackageText::Apply() {
  ui::Text* t = m_text.get();
  if (!t) return;
  const LanguagePackage& pkg = LanguagePackage::Get();
  // The current language's translation wins, then the English one, then an empty string, so a
  // missing term leaves the label blank rather than showing its key.
  std::string text = pkg.GetTranslation(m_term).value_or(pkg.GetTranslation(m_term, "English").value_or(""));
  const auto* lang = pkg.Find(pkg.CurrentLanguage());
  bool rtl = lang && lang->rightToLeft;
  t->font = ui::Fonts::Get(lang ? lang->font : std::string());
  // The conversion starts from the package's string, not from what the label shows, so repeated
  // calls don't shape text that has been shaped already.
  t->text = rtl ? RTLService::RTL::Convert(text, RTLService::NumberFormat::Context, false) : text;
  t->SetDirty();
}

void LanguageMenuDirection::Start() {
  if (!listener_) listener_ = LanguagePackage::e_languageChanged.Add([this] { Apply(); });
  Apply();
}

void LanguageMenuDirection::OnDestroy() {
  if (listener_) LanguagePackage::e_languageChanged.Remove(listener_);
  listener_ = 0;
}

void LanguageMenuDirection::Apply() {
  const bool rtl = LanguagePackage::Get().IsRightToLeft();
  // Reversing the rows and negating x both undo themselves when repeated, so they may run only
  // when the direction really changes: twice for one direction would put the layout back. The flag
  // stays as it was when the menu or its container is missing, which lets a later call still do
  // the work.
  if (rtl == m_isMirrored || !m_menu || !m_menu->Container) return;
  m_isMirrored = rtl;
  for (auto& row : m_menu->Container->children()) ReverseChildren(row->transform());
  for (auto& a : m_answers) {
    if (!a) continue;
    auto& rt = ui::RectOf(*a);
    rt.anchoredPosition.x = -rt.anchoredPosition.x;
  }
}

namespace {
ui::Text* TermText(SceneObject* parent, const std::string& name, const std::string& term, int size, Color c, Vec2 pos,
                   Vec2 box) {
  ui::Text* t = B::Text(parent, name, "", size, c, pos, box);
  auto* p = t->object().AddComponent<LanguagePackageText>();
  // The term is set only once the component exists, so Apply is called by hand afterwards; an
  // OnEnable that ran during AddComponent would have looked up an empty term.
  p->m_term = term;
  p->m_text = t;
  p->Apply();
  return t;
}

ui::Button* TermButton(SceneObject* parent, const std::string& name, const std::string& term, Vec2 pos, Vec2 size,
                       Color bg, theme::Face face) {
  ui::Button* b = B::Button(parent, name, "", pos, size, bg);
  if (auto* l = b->transform().Find("Label")) {
    auto* t = l->object().GetComponent<ui::Text>();
    auto* p = l->object().AddComponent<LanguagePackageText>();
    p->m_term = term;
    p->m_text = t;
    p->Apply();
  }
  theme::Decorate(b, face);
  return b;
}

constexpr Vec2 kButtonSize{520, 120};
constexpr Vec2 kRowSize{1100, 120};
constexpr Color kUnselected = Color::white();
constexpr Color kSelected{0.22f, 0.68f, 0.38f, 1};

Template ButtonTemplate() {
  return Template{"language_menu_button", [](SceneObject& root) {
                    ui::RectOf(root).sizeDelta = kButtonSize;
                    auto* le = root.AddComponent<ui::LayoutElement>();
                    le->preferredWidth = kButtonSize.x;
                    le->preferredHeight = kButtonSize.y;
                    auto* un = B::Image(&root, "Unselected", ui::UiSprites::RoundedRect(), kUnselected, {0, 0},
                                        kButtonSize, ui::Image::Type::Sliced);
                    auto* sel = B::Image(&root, "Selected", ui::UiSprites::RoundedRect(), kSelected, {0, 0},
                                         kButtonSize, ui::Image::Type::Sliced);
                    // This image is invisible with alpha 0 but sits on the root, so the button has
                    // a full-size surface to be hit that does not depend on which background is
                    // showing.
                    auto* hit = root.AddComponent<ui::Image>();
                    hit->color = {1, 1, 1, 0};
                    auto* b = root.AddComponent<ui::Button>();
                    b->targetGraphic = Ref<ui::Graphic>(un);
                    auto* t = B::Text(&root, "Label", "", 56, theme::kInk, {0, 0}, kButtonSize - Vec2{20, 10});
                    t->raycastTarget = false;
                    auto* mb = root.AddComponent<LanguageMenuButton>();
                    mb->ButtonText = t;
                    mb->SelectedBackground = &sel->object();
                    mb->UnselectedBackground = &un->object();
                    mb->SetSelected(false);
                  }};
}

Template RowTemplate() {
  return Template{"language_menu_row", [](SceneObject& root) {
                    ui::RectOf(root).sizeDelta = kRowSize;
                    auto* le = root.AddComponent<ui::LayoutElement>();
                    le->preferredWidth = kRowSize.x;
                    le->preferredHeight = kRowSize.y;
                    // A row of 1100 holds exactly two buttons of 520 with the gap of 60 between
                    // them (520 + 60 + 520). Size control and expansion are off so the buttons
                    // keep their own size; a wider button or gap needs a wider kRowSize.
                    auto* row = root.AddComponent<ui::HorizontalLayoutGroup>();
                    row->spacing = 60;
                    row->childAlignment = ui::TextAnchor::MiddleCenter;
                    row->childControlWidth = false;
                    row->childControlHeight = false;
                    row->childForceExpandWidth = false;
                    row->childForceExpandHeight = false;
                  }};
}
}  // namespace

LanguageMenuScreen BuildLanguageMenuScreen(SceneObject* canvas) {
  constexpr Vec2 kTitlePos{0, 420};
  constexpr Vec2 kTitleBox{1600, 140};
  constexpr Vec2 kGridPos{0, 20};
  constexpr Vec2 kGridSize{1200, 600};
  constexpr Vec2 kSubmitPos{0, -400};
  constexpr Vec2 kSubmitSize{420, 150};
  LanguageMenuScreen s;
  s.root = B::Stretched(canvas, "LanguageMenu");
  s.root->AddComponent<ui::Image>()->color = theme::kHomeBackground;
  // Open panels, so that the keyboard's focus ring walks the grid and then the question.
  s.root->AddComponent<UI_SwitchableScreen>()->m_isOpen = true;
  TermText(s.root, "Title", "LanguageMenu_Title", theme::kScreenTitleFont, theme::kInk, kTitlePos, kTitleBox);
  SceneObject* grid = B::Node(s.root, "Languages", kGridPos, kGridSize);
  // Rows of 120 with gaps of 24 fit the grid's height of 600 up to four: 4 x 120 + 3 x 24 = 552,
  // while a fifth makes 696.
  auto* column = grid->AddComponent<ui::VerticalLayoutGroup>();
  column->spacing = 24;
  column->childAlignment = ui::TextAnchor::MiddleCenter;
  column->childControlWidth = false;
  column->childControlHeight = false;
  column->childForceExpandWidth = false;
  column->childForceExpandHeight = false;
  s.submit = TermButton(s.root, "Submit", "LanguageMenu_Submit", kSubmitPos, kSubmitSize, theme::kGo,
                        {theme::Icon::kOk, theme::ButtonRole::kKeep});

  // The question before the language changes.
  SceneObject* popup = B::Stretched(s.root, "Popup");
  popup->AddComponent<ui::Image>()->color = theme::kDim;
  popup->AddComponent<UI_SwitchableScreen>()->m_isOpen = true;
  SceneObject* card = &theme::Card(popup, "Card", theme::kPanel, {0, 0}, theme::kPopupSize)->object();
  TermText(card, "Message", "LanguageMenu_Question", theme::kPopupMessageFont, theme::kInk,
           {0, theme::kPopupSize.y / 2 - theme::kPopupMessageFromTop},
           {theme::kPopupSize.x - theme::kPopupMessageInset, theme::kPopupMessageHeight});
  s.popupYes = TermButton(card, "Yes", "LanguageMenu_Yes", {-theme::kChoiceButtonsX, theme::kPopupButtonsY},
                          theme::kChoiceButtonSize, theme::kGo, {theme::Icon::kOk, theme::ButtonRole::kKeep});
  s.popupNo = TermButton(card, "No", "LanguageMenu_No", {theme::kChoiceButtonsX, theme::kPopupButtonsY},
                         theme::kChoiceButtonSize, theme::kAction, theme::Icon::kNo);
  popup->SetActive(false);

  s.menu = s.root->AddComponent<LanguageMenu>();
  s.menu->LanguageButtonTemplate = ButtonTemplate();
  s.menu->LanguageHorizontalSectionTemplate = RowTemplate();
  s.menu->Container = grid;
  s.menu->SubmitButton = s.submit;
  s.menu->ButtonFont = "ButtonFont";
  s.menu->Popup = popup;
  s.menu->AnalyticsKey = "first_start";
  std::string names;
  // If the file can't be read, the menu's own FallbackLanguageNames stays untouched.
  if (Paths::ReadFile(Paths::AssetsDir() / "localisation" / "LanguageNames.json", names))
    s.menu->FallbackLanguageNames = names;
  // After the menu on the object: its buttons are there when this starts.
  auto* direction = s.root->AddComponent<LanguageMenuDirection>();
  direction->m_menu = s.menu;
  direction->m_answers = {Ref<SceneObject>(&s.popupYes->object()), Ref<SceneObject>(&s.popupNo->object())};
  Ref<LanguageMenu> m(s.menu);
  Ref<SceneObject> pop(popup);
  s.submit->onClick.Add([m] {
    if (m) m->Submit();
  });
  // Yes hides the question first and then lets the menu act; No below just hides it, so the menu
  // hears nothing of a refusal.
  s.popupYes->onClick.Add([m, pop] {
    if (pop) pop->SetActive(false);
    if (m) m->PopupSubmitButton();
  });
  s.popupNo->onClick.Add([pop] {
    if (pop) pop->SetActive(false);
  });
  return s;
}
