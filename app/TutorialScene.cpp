#include "app/TutorialScene.h"

#include <array>
#include <cmath>
#include <string>

#include "editor_ui/EditorScreen.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "input/WorldSpaceToolTip.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/theme/Theme.h"
#include "startup/Startup.h"
#include "tutorials/TutorialUIHandler.h"

using namespace engine;

namespace app {
namespace {

struct StepLook {
  tutType type;
  const char* textKey;
  Vec2 handAnchor;  // the hand's fingertip moves from this point of the screen
};
// The add and swipe hands work on the bar from its start (bottom left, mirrored with the
// bar's order in Arabic), the record hand on Next (bottom right); the face and drag steps
// point with the tooltip's hand at the character.
constexpr std::array<StepLook, TutorialUIHandler::kStepCount> kSteps{{
    {tutType::intTutAddChar, "Tutorial_AddChar", {0, 0}},
    {tutType::intTutSelectEmote, "Tutorial_SelectEmote", {0.5f, 0}},
    {tutType::intTutDragChar, "Tutorial_DragChar", {0.5f, 0}},
    {tutType::intTutMoreItems, "Tutorial_MoreItems", {0, 0}},
    {tutType::intTutRecord, "Tutorial_Record", {1, 0}},
}};
bool onTheBar(tutType t) { return t == tutType::intTutAddChar || t == tutType::intTutMoreItems; }
struct HeadingLook {
  oldTutType type;
  const char* textKey;
};
constexpr std::array<HeadingLook, 3> kHeadings{{{oldTutType::backgrounds, "Heading_Backgrounds"},
                                                {oldTutType::addCharacters, "Heading_AddCharacters"},
                                                {oldTutType::record, "Heading_Record"}}};

constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kStepCardSize{1000, 130};
constexpr float kStepCardY = -120;  // between the editor's top corner buttons, above the stage
constexpr Vec2 kHeadingSize{900, 120};
constexpr float kHeadingY = -560;  // where its animation leaves it
constexpr Vec2 kHandSize{150, 180};
constexpr Vec2 kHandTip{75.0f / 200, 1 - 14.0f / 240};  // of hand.png (200 x 240)
constexpr Color kStepBackdrop{1, 0.95f, 0.7f, 0.35f};   // behind a step shown from help
constexpr float kWorldScale = 0.01f;                    // canvas units to world units
// The tooltip sits beside its character (right of it; left in Arabic): the hand at the
// card's inner end points at the character's side, about its middle.
constexpr Vec2 kToolTipSize{560, 200};
constexpr Vec2 kToolTipCardSize{380, 110};
constexpr float kToolTipCardX = 90;
constexpr float kToolTipHandX = -170;
constexpr Vec2 kToolTipHandSize{132, 110};
constexpr Vec2 kHandLeftTip{14.0f / 240, 1 - 125.0f / 200};  // of hand_left.png (240 x 200)
constexpr Vec3 kToolTipOffset{2.7f, 1.5f, -1};

// Tutorials never take a tap themselves: the child acts on what is under them.
void passTaps(SceneObject* root) {
  for (auto* g : root->GetComponentsInChildren<ui::Graphic>(true)) g->raycastTarget = false;
}

ui::Text* label(SceneObject* parent, const std::string& name, const std::string& key, Vec2 box, int font) {
  ui::Text* t = editor_ui::editor_scene::Label(parent, name, key, font, {0, 0}, box);
  t->alignment = ui::TextAnchor::MiddleCenter;
  // Arabic's taller lines must still fit the card.
  t->resizeTextForBestFit = true;
  t->resizeTextMaxSize = font;
  t->resizeTextMinSize = font * 2 / 3;
  return t;
}

Animator* animate(SceneObject* o, const char* controller) {
  return o->AddComponent<Animator>(AnimatorControllers::Get(controller));
}

SceneObject* stretched(SceneObject* parent, const std::string& name) {
  SceneObject* o = ui::Build::Stretched(parent, name);
  o->AddComponent<ui::CanvasGroup>();
  return o;
}

ui::Image* hand(SceneObject* parent, const std::string& name, const char* art, Vec2 tip, Vec2 anchor, Vec2 size) {
  ui::Image* img = ui::Build::Image(parent, name, Textures::LoadSprite(art), Color::white(), {0, 0}, size);
  auto* rt = img->GetComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = tip;
  return img;
}

// Mirrors `o` about its middle while the language reads right to left, and follows changes.
class MirrorInArabic : public Component {
 public:
  void OnEnable() override {
    Apply();
    if (!sub_) sub_ = LocalisationManager::e_languageApplied.Add([this] { Apply(); });
  }
  void OnDestroy() override {
    LocalisationManager::e_languageApplied.Remove(sub_);
    sub_ = 0;
  }
  void Apply() {
    const float x = LocalisationManager::CurrentLanguage() == LanguageId::Arabic ? -1.0f : 1.0f;
    const Vec3 s = transform().localScale();
    transform().setLocalScale({x * std::fabs(s.x), s.y, s.z});
  }

 private:
  EventId sub_ = 0;
};
void mirrorInArabic(SceneObject* o) { o->AddComponent<MirrorInArabic>(); }

// The tooltip on the reading side of its character: card, hand and offset change sides in
// Arabic (the words themselves stay readable).
class ToolTipSides : public Component {
 public:
  Ref<ui::RectTransform> card, hand;
  Ref<WorldSpaceToolTip> tip;
  void OnEnable() override {
    Apply();
    if (!sub_) sub_ = LocalisationManager::e_languageApplied.Add([this] { Apply(); });
  }
  void OnDestroy() override {
    LocalisationManager::e_languageApplied.Remove(sub_);
    sub_ = 0;
  }
  void Apply() {
    const float side = LocalisationManager::CurrentLanguage() == LanguageId::Arabic ? -1.0f : 1.0f;
    if (card) card->anchoredPosition.x = side * kToolTipCardX;
    if (hand) {
      hand->anchoredPosition.x = side * kToolTipHandX;
      hand->transform().setLocalScale({side, 1, 1});
    }
    if (tip) tip->offset.x = side * kToolTipOffset.x;
  }

 private:
  EventId sub_ = 0;
};

// The step panels and their hands, one animator for both (the hand's triggers are the
// panel's), the step backdrops and the blocker.
void buildSteps(SceneObject* root, TutorialUIHandler* h) {
  SceneObject* blocker =
      &ui::Build::Image(root, "Blocker", nullptr, theme::kEditorDim, {0, 0}, theme::kFullCover)->object();
  h->m_blocker = blocker;
  SceneObject* panel = stretched(root, "StepPanel");
  Animator* anim = animate(panel, "tutorial_panel");
  h->m_panelAnim = anim;
  h->m_hand.m_handAnim = anim;
  SceneObject* hands = ui::Build::Stretched(panel, "Hands");
  h->m_hand.m_handDisplay = hands;
  SceneObject* mirrored = ui::Build::Stretched(hands, "Mirrored");
  mirrorInArabic(mirrored);
  for (const StepLook& s : kSteps) {
    const std::string name = ToString(s.type);
    SceneObject* backdrop =
        &ui::Build::Image(root, "Backdrop_" + name, nullptr, kStepBackdrop, {0, 0}, theme::kFullCover)->object();
    backdrop->SetActive(false);
    backdrop->transform().SetSiblingIndex(0);
    SceneObject* card = ui::Build::Node(panel, "Card_" + name, {0, kStepCardY}, kStepCardSize, kTop);
    theme::Card(card, "Back", theme::kEditorPanel, {0, 0}, kStepCardSize);
    label(card, "Text", s.textKey, kStepCardSize - Vec2{60, 20}, theme::kTipFont);
    card->SetActive(false);
    hand(onTheBar(s.type) ? mirrored : hands, "Hand_" + name, "art/ui/tutorial/hand.png", kHandTip, s.handAnchor,
         kHandSize)
        ->object()
        .SetActive(false);
    h->m_tutorials.push_back({backdrop, name, name + "End", s.type});
  }
  blocker->SetActive(false);
}

// The heading banner: the panel drops in, its text shows the heading's words.
void buildHeadings(SceneObject* root, TutorialUIHandler* h) {
  SceneObject* panel = ui::Build::Node(root, "HelperPanel", {0, kHeadingY}, kHeadingSize, kTop);
  panel->AddComponent<ui::CanvasGroup>()->alpha = 0;
  panel->AddComponent<UI_HelperText>();
  h->m_helperTextAnim = animate(panel, "tutorial_helper");
  SceneObject* text = ui::Build::Node(panel, "HelperText", {0, 0}, kHeadingSize);
  theme::Card(text, "Back", theme::kEditorAccent, {0, 0}, kHeadingSize);
  h->m_textAnim = animate(text, "tutorial_heading");
  for (const HeadingLook& l : kHeadings) {
    const std::string name = ToString(l.type);
    label(text, name, l.textKey, kHeadingSize - Vec2{40, 10}, theme::kPopupTitleFont)->object().SetActive(false);
    h->m_headings.push_back({name, l.type});
  }
}

WorldSpaceToolTip* buildToolTip() {
  SceneObject* o = ui::Build::Canvas("WorldSpaceToolTip", ui::RenderMode::WorldSpace);
  o->GetComponent<ui::RectTransform>()->sizeDelta = kToolTipSize;
  o->transform().setLocalScale({kWorldScale, kWorldScale, kWorldScale});
  o->AddComponent<ui::CanvasGroup>()->alpha = 0;
  auto* tip = o->AddComponent<WorldSpaceToolTip>();
  tip->offset = kToolTipOffset;
  animate(o, "tutorial_tooltip");
  SceneObject* card = ui::Build::Node(o, "Card", {kToolTipCardX, 0}, kToolTipCardSize);
  theme::Card(card, "Back", theme::kEditorPanel, {0, 0}, kToolTipCardSize);
  tip->setEmoteText =
      &label(card, "EmoteText", "Tooltip_Emote", kToolTipCardSize - Vec2{30, 10}, theme::kTipFont)->object();
  tip->dragCharText =
      &label(card, "DragText", "Tooltip_Drag", kToolTipCardSize - Vec2{30, 10}, theme::kTipFont)->object();
  SceneObject* holder = ui::Build::Node(o, "HandHolder", {kToolTipHandX, 0}, {0, 0});
  ui::Image* h = hand(holder, "Hand", "art/ui/tutorial/hand_left.png", kHandLeftTip, {0.5f, 0.5f}, kToolTipHandSize);
  tip->tutorialHand = animate(&h->object(), "tutorial_tooltip_hand");
  auto* sides = o->AddComponent<ToolTipSides>();
  sides->card = card->GetComponent<ui::RectTransform>();
  sides->hand = holder->GetComponent<ui::RectTransform>();
  sides->tip = tip;
  passTaps(o);
  o->SetActive(false);
  return tip;
}

// Just above the bars and the top buttons, under every popup and question.
void placeUnderPopups(SceneObject* root, SceneObject* editorRoot) {
  Transform& parent = editorRoot->transform();
  for (int i = 0; i < parent.childCount(); ++i) {
    if (parent.GetChild(i)->object().name() == "TopNavigation") {
      root->transform().SetSiblingIndex(i + 1);
      return;
    }
  }
}

// Moves `o` under `root`, just above the child of `root` that holds `over`.
void placeAbove(SceneObject* o, SceneObject* over, SceneObject* root) {
  Transform* t = over ? &over->transform() : nullptr;
  while (t && t->parent() && t->parent() != &root->transform()) t = t->parent();
  if (!t || !t->parent()) return;
  o->transform().SetParent(&root->transform(), false);
  o->transform().SetSiblingIndex(t->GetSiblingIndex() + 1);
}

void connect(TutorialUIHandler* handler, const EditorScreen& editor) {
  Ref<TutorialUIHandler> h(handler);
  auto& s = UI_GameScreenHandler::s_services;
  s.helperText = [h](const std::string& heading) {
    if (!h) return;
    if (heading.empty()) {
      h->HideHelperText();
      return;
    }
    if (auto type = OldTutTypeFromName(heading)) h->DisplayHelperText(*type);
  };
  s.beginTutorial = [h] {
    if (h) h->BeginInteractiveTutorial();
  };
  s.hideTutorials = [h](bool force) {
    if (!h) return;
    if (force)
      h->ForceHideInteractiveTutorials();
    else
      h->HideInteractiveTutorials();
  };
  s.endTutorialStep = [h](const std::string& step) {
    if (auto type = TutTypeFromName(step); h && type) h->EndTutorial(*type);
  };
  s.tutorialStep = [h] { return h ? h->RunningStep() : -1; };
  s.tutorialHoldsUser = [h] { return h && h->HoldsUser(); };
  s.setTutorialState = [](int state) { Startup::setTutState(state == 1); };

  MenuLinks& links = Links();
  links.hideTutorials = [h] {
    if (!h) return;
    h->ForceHideInteractiveTutorials();
    h->HideHelperText();
  };
  links.setIntroAnimationFinished = [h] {
    if (h) h->m_animationIntroFinished = true;
  };
  Startup::Hooks().initialiseTutorialFlags = [] { TutorialUIHandler::InitialiseTutorialFlags(); };

  Ref<UI_GSBottomBar> bar(editor.bottom);
  TutorialUIHandler::s_hooks.unlockAssetBar = [bar] {
    if (bar) bar->SetNonCharactersUsable(true);
  };
  // The bar's buttons shrink at its ends as it scrolls (which the swipe step waits for).
  if (bar && bar->m_bottomScroll) {
    if (auto* scaler = bar->m_bottomScroll->GetComponent<AssetBarScaler>()) {
      Ref<AssetBarScaler> sc(scaler);
      bar->m_bottomScroll->onValueChanged.Add([sc](Vec2) {
        if (sc) sc->scaleAllAssets();
      });
    }
  }
  if (UI_ScreenHandler* screens = UI_ScreenHandler::instance()) screens->m_tutorials = handler;
  handler->Initialise();
}

}  // namespace

void RegisterTutorialHooks() {
  RegisterTutorialBehaviours();
  RegisterToolTipBehaviours();
}

TutorialSet BuildTutorials(const EditorScreen& editor) {
  TutorialSet set;
  SceneObject* root = ui::Build::Stretched(editor.root, "Tutorials");
  placeUnderPopups(root, editor.root);
  set.handler = root->AddComponent<TutorialUIHandler>();
  // The editor (and this with it) waits inactive behind home: the handler is reachable
  // before it first starts.
  TutorialUIHandler::Instance = set.handler;
  buildSteps(root, set.handler);
  buildHeadings(root, set.handler);
  passTaps(root);
  // The headings show over the record question's dim (under the other questions).
  if (SceneObject* helper = set.handler->m_helperTextAnim ? &set.handler->m_helperTextAnim->object() : nullptr)
    placeAbove(helper, editor.handler->m_recordPopup ? &editor.handler->m_recordPopup->object() : nullptr, editor.root);
  if (set.handler->m_blocker)
    if (auto* g = set.handler->m_blocker->GetComponent<ui::Graphic>()) g->raycastTarget = true;
  set.tooltip = buildToolTip();
  set.handler->worldSpaceToolTip = set.tooltip;
  connect(set.handler, editor);
  return set;
}

}  // namespace app
