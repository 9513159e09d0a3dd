// The editor's repeated widgets: asset and scene buttons of the bars, the add-scene button
// and the face chooser.
#include "editor_ui/EditorPanels.h"
#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GSTopBar.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/UiSprites.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/InterfaceSounds.h"

using namespace engine;

namespace editor_ui::panels {
namespace {
// The icon is 30 units smaller than the button each way, so 15 units of background show on every
// side of it.
constexpr float kAssetButtonEdge = 170;
constexpr Vec2 kAssetIconSize{140, 140};

// The three sizes nest around one centre: the border reaches 3 units past the button on each side
// and the picture stops 5 units inside it, which leaves 8 units of frame in view. Change them
// together.
constexpr Vec2 kSceneButtonSize{230, 150};
constexpr Vec2 kSceneBorderSize{236, 156};
constexpr Vec2 kScenePictureSize{220, 140};
// The play / edit / delete menu that rolls out under a scene button.
constexpr Vec2 kRolloutPos{0, -285};
// Centred 285 below the button, a card 400 high has its top edge at -85. The button's lower edge
// is at -75, so a gap of 10 stays between them.
constexpr Vec2 kRolloutSize{230, 400};
constexpr Vec2 kRolloutButtonSize{200, 95};
// Heights are measured from the card's centre. Play covers 157.5 down to 62.5 and Edit 57.5 down
// to -37.5, 5 apart; Delete starts at -110 and ends at -190, 10 above the card's edge.
constexpr float kRolloutPlayY = 110;
constexpr float kRolloutEditY = 10;
// Delete stands apart at the bottom, smaller than the others.
constexpr Vec2 kRolloutDeletePos{0, -150};
constexpr Vec2 kRolloutDeleteSize{170, 80};

constexpr float kAddButtonEdge = 150;

// The 190 is one face of 160 with 15 on each side. A change to kEmoteButtonEdge has to be carried
// over here and to kEmoteListSize by hand.
constexpr Vec2 kEmoteMenuSize{190, 520};  // one face wide plus a margin
constexpr Vec2 kEmoteListSize{190, 500};
// At this scale the 190 x 520 card measures 1.14 x 3.12 world units.
constexpr float kEmoteMenuScale = 0.006f;  // canvas units to world units beside the character
constexpr int kEmoteMenuOrder = 5;
constexpr float kEmoteSpacing = 10;
constexpr float kEmoteButtonEdge = 160;
constexpr Vec2 kEmoteFaceSize{130, 130};

// Room for the button to own its size: a fixed rect and layout minimum of `size`.
void FixSize(SceneObject& root, Vec2 size) {
  root.AddComponent<ui::RectTransform>()->sizeDelta = size;
  // The minimum keeps a layout group in the bar from squeezing the button below `size` when the
  // row gets crowded.
  auto* le = root.AddComponent<ui::LayoutElement>();
  le->minWidth = size.x;
  le->minHeight = size.y;
}
}  // namespace

// One asset button of the bar: background, icon (first child, the part that shrinks at the
// ends of the bar), click sound, pop-in, limits.
Template AssetButtonTemplate() {
  return Template{"editor_asset_button", [](SceneObject& root) {
                    auto* rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = {kAssetButtonEdge, kAssetButtonEdge};
                    // Everything visible hangs under Inner while the root carries the layout size,
                    // so Inner can shrink and the button still takes its full 170 in the row. Keep
                    // it the first child.
                    SceneObject* inner = Engine::Get().CreateObject("Inner", &root);
                    auto* irt = inner->AddComponent<ui::RectTransform>();
                    irt->Stretch();
                    auto* bg = inner->AddComponent<ui::Image>();
                    bg->sprite = ui::UiSprites::RoundedRect();
                    bg->type = ui::Image::Type::Sliced;
                    bg->color = theme::kAssetButton;
                    ui::Image* icon = ui::Build::Image(inner, "Icon", nullptr, Color::white(), {0, 0}, kAssetIconSize);
                    icon->preserveAspect = true;
                    // Presses pass through the icon to the background, which is the button's
                    // target graphic.
                    icon->raycastTarget = false;
                    auto* btn = root.AddComponent<ui::Button>();
                    btn->targetGraphic = bg;
                    root.AddComponent<ButtonEX>()->m_usesTimer = false;
                    auto* le = root.AddComponent<ui::LayoutElement>();
                    le->minWidth = kAssetButtonEdge;
                    le->minHeight = kAssetButtonEdge;
                    root.AddComponent<AssetBarScaleElement>();
                    auto* add = root.AddComponent<UI_AssetAddButton>();
                    // The icon was built without a sprite; this component receives the slot to put
                    // one in.
                    add->m_iconSlot = icon;
                    add->m_button = btn;
                    menu_ui::sounds::GiveClickSound(root);
                  }};
}

Template SceneButtonTemplate() {
  return Template{"editor_scene_button", [](SceneObject& root) {
                    FixSize(root, kSceneButtonSize);
                    // Built before the picture so that the picture covers its middle and just the
                    // rim is seen. It is handed over below as borderMask.
                    SceneObject* border = ui::Build::Node(&root, "Border", {0, 0}, kSceneBorderSize);
                    auto* bimg = border->AddComponent<ui::Image>();
                    bimg->sprite = ui::UiSprites::Frame();
                    bimg->type = ui::Image::Type::Sliced;
                    bimg->color = theme::kEditorAccent;
                    bimg->raycastTarget = false;
                    ui::Image* pic = ui::Build::Image(&root, "Picture", ui::UiSprites::RoundedRect(), Color::white(),
                                                      {0, 0}, kScenePictureSize);
                    auto* btn = root.AddComponent<ui::Button>();
                    btn->targetGraphic = pic;
                    root.AddComponent<ButtonEX>()->m_usesTimer = false;
                    root.AddComponent<Animator>(AnimatorControllers::Get("editor_scene_button"));
                    auto* s = root.AddComponent<UI_SequenceSelectionButton>();
                    s->btn = btn;
                    s->image = pic;
                    s->borderMask = border;
                    // As a child of the scene button the menu travels with it along the bar. It
                    // hangs outside the root's rect, and the layout minimum set above doesn't
                    // count it, so the row stays 150 high.
                    SceneObject* menu = ui::Build::Node(&root, "Rollout", kRolloutPos, kRolloutSize);
                    theme::Card(menu, "Card", theme::kEditorPanel, {0, 0}, kRolloutSize);
                    auto* ro = menu->AddComponent<UI_SequenceSelectionRollout>();
                    // The three buttons are parented to the menu, not to the root, so they slide
                    // together with the card.
                    ro->m_playback = Btn(menu, "Play", theme::Icon::kPlay, "Editor_ScenePlay", {0, kRolloutPlayY},
                                         kRolloutButtonSize, theme::kEditorGo, theme::kTinyButtonFont);
                    ro->m_edit = Btn(menu, "Edit", theme::Icon::kEdit, "Editor_SceneEdit", {0, kRolloutEditY},
                                     kRolloutButtonSize, theme::kAction, theme::kTinyButtonFont);
                    ro->m_delete = Btn(menu, "Delete", {theme::Icon::kDelete, theme::ButtonRole::kDestructive},
                                       "Editor_SceneDelete", kRolloutDeletePos, kRolloutDeleteSize, theme::kEditorStop,
                                       theme::kTinyButtonFont);
                    // A second animator, apart from the one on the root: the menu can roll in or
                    // out whatever state the scene button's own animation is in.
                    menu->AddComponent<Animator>(AnimatorControllers::Get("editor_slide"));
                    ro->m_anim = menu->GetComponent<Animator>();
                    s->m_rollout = ro;
                    menu_ui::sounds::GiveClickSound(root);
                  }};
}

Template AddButtonTemplate() {
  return Template{"editor_add_scene_button", [](SceneObject& root) {
                    // The edge of 150 equals the height of a scene button, so both line up in one
                    // row.
                    FixSize(root, {kAddButtonEdge, kAddButtonEdge});
                    auto* img = root.AddComponent<ui::Image>();
                    img->sprite = ui::UiSprites::RoundedRect();
                    img->type = ui::Image::Type::Sliced;
                    img->color = theme::kEditorGo;
                    theme::Decorate(root.AddComponent<ui::Button>(), theme::Icon::kAdd);
                    root.AddComponent<ButtonEX>();
                    root.AddComponent<UI_SequenceAddButton>();
                    menu_ui::sounds::GiveClickSound(root);
                  }};
}

// The face chooser: a world-space card beside the character with a row of faces.
Template EmoteMenuTemplate() {
  return Template{"editor_emote_menu", [](SceneObject& root) {
                    auto* c = root.AddComponent<ui::Canvas>();
                    c->renderMode = ui::RenderMode::WorldSpace;
                    c->sortingOrder = kEmoteMenuOrder;
                    // The canvas may already have brought a RectTransform along; it is reused
                    // then, and one is added only when there is none.
                    auto* rt = root.GetComponent<ui::RectTransform>();
                    if (!rt) rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = kEmoteMenuSize;
                    root.transform().setLocalScale({kEmoteMenuScale, kEmoteMenuScale, kEmoteMenuScale});
                    theme::Card(&root, "Card", theme::kEditorPanel, {0, 0}, kEmoteMenuSize);
                    // The list starts empty. Each face added takes 160 plus 10 of spacing or top
                    // padding, so three reach 510 down from the list's top, exactly the card's
                    // lower edge.
                    SceneObject* content = ui::Build::Node(&root, "Content", {0, 0}, kEmoteListSize);
                    auto* v = content->AddComponent<ui::VerticalLayoutGroup>();
                    v->spacing = kEmoteSpacing;
                    v->padding.top = static_cast<int>(kEmoteSpacing);
                    v->childAlignment = ui::TextAnchor::UpperCenter;
                    // With expansion off, a few faces stay packed at the top instead of spreading
                    // over the spare height. With size control off, the group places the faces but
                    // leaves their size alone.
                    v->childForceExpandHeight = false;
                    v->childControlHeight = false;
                    v->childControlWidth = false;
                  }};
}

Template EmoteButtonTemplate() {
  return Template{"editor_emote_button", [](SceneObject& root) {
                    auto* rt = root.AddComponent<ui::RectTransform>();
                    // The menu's layout group doesn't control child sizes, so this rect alone
                    // decides the face button's size and no LayoutElement is needed.
                    rt->sizeDelta = {kEmoteButtonEdge, kEmoteButtonEdge};
                    auto* img = root.AddComponent<ui::Image>();
                    img->sprite = ui::UiSprites::Knob();
                    img->color = Color::white();
                    root.AddComponent<ui::Button>();
                    root.AddComponent<ButtonEX>()->m_usesTimer = false;
                    ui::Image* icon = ui::Build::Image(&root, "Face", nullptr, Color::white(), {0, 0}, kEmoteFaceSize);
                    icon->preserveAspect = true;
                    // Taps must land on the round knob behind the face, since that image belongs
                    // to the button's own object.
                    icon->raycastTarget = false;
                    root.AddComponent<UI_EmoteButton>()->m_icon = icon;
                    menu_ui::sounds::GiveClickSound(root);
                  }};
}

}  // namespace editor_ui::panels
