/*
 * Runs the asset bar at the bottom of the editor, from choosing a category to placing an asset on
 * the stage. Filter picks the assets of a tab, Populate replaces the buttons, and the SpawnList
 * routine creates them and slides the bar into place. Each UI_AssetAddButton places its asset on a
 * click, or makes a picture that follows the pointer and is placed where it is dropped. Both ways
 * end in SpawnItem and SceneObjectHandler. Spawn and despawn events make every button check the
 * limits again, and the tutorial can narrow what is usable.
 */
#include "editor_ui/UI_GSBottomBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "input/Pointer.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/ButtonEX.h"
#include "recording/SceneObjectHandler.h"
#include "recording/SpawnableAsset.h"
#include "scene/MoveBoundary.h"
#include "scene/ObjectUtils.h"
#include "scene/SceneEffectComponents.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"

namespace {
const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr float kThresholdFrameRate = 60;  // frames a second the drag threshold is counted in

// Eased blend from a to b that starts and ends slowly. For t in 0 to 1 the weight is t * t * (3 -
// 2t), so t = 0.5 gives 0.25 * 2 = 0.5, the midpoint.
float smooth(float a, float b, float t) { return a + (b - a) * t * t * (3 - 2 * t); }

void playEffect(engine::SceneObject& o) {
  if (auto* fx = o.GetComponent<ButtonEX>()) fx->Play();
}
}  // namespace

// ---- asset button --------------------------------------------------------------------

void UI_AssetAddButton::Initialise() {
  m_scale = transform().localScale();
  if (!m_button) m_button = GetComponent<engine::ui::Button>();
  // Initialise can run again for a new m_object; the flag keeps the event and click listeners from
  // being added twice. It is set only after the click listener below.
  if (!initialised_) {
    spawnSub_ = SpawnableAsset::e_spawn.Add([this] { CheckValidity(); });
    despawnSub_ = SpawnableAsset::e_despawn.Add([this] { CheckValidity(); });
  }
  if (m_object) {
    if (m_iconSlot) m_iconSlot->sprite = m_object->m_icon;
    // The button is 75 wider than its icon at least: an icon width of 125 asks for 200.
    if (auto* le = GetComponent<engine::ui::LayoutElement>()) le->minWidth = m_object->m_iconWidth + 75;
  }
  if (object().activeInHierarchy()) c_anim = StartRoutine(ScaleIn());
  if (m_button && !initialised_) clickSub_ = m_button->onClick.Add([this] { SpawnItem(); });
  initialised_ = true;
  m_boundaryCanvas = engine::Engine::Get().FindObjectOfType<MoveBoundary>();
  if (m_boundaryCanvas) {
    engine::Vec3 bl, tr;
    if (m_boundaryCanvas->WorldCorners(bl, tr)) bottomBoundaryHeight = bl.y;
  }
  CheckValidity();
}

void UI_AssetAddButton::OnDestroy() {
  // Both events are static and would otherwise keep calling a destroyed button. The dragged
  // picture hangs under another parent, so it does not go with the button and is destroyed
  // separately.
  SpawnableAsset::e_spawn.Remove(spawnSub_);
  SpawnableAsset::e_despawn.Remove(despawnSub_);
  if (m_button) m_button->onClick.Remove(clickSub_);
  if (m_draggable) engine::Engine::Get().Destroy(m_draggable.get());
}

// Decides whether one more asset of this type fits. The counts are compared with "less than", so
// with a limit of 6 the button turns grey once six are on stage. With no asset, handler or config
// the button keeps its state.
void UI_AssetAddButton::CheckValidity() {
  SceneObjectHandler* h = SceneObjectHandler::instance();
  Config* cfg = Config::instance();
  if (!m_object || !h || !cfg) return;
  const bool low = StartupQuality::m_lowQuality;
  auto apply = [this](bool ok) { SetUsable(ok); };
  if (m_object->m_type == assetType::character) {
    // Low quality allows two characters fewer, so 6 becomes 4. This branch returns before the
    // tutorial check, so characters stay available during the tutorial.
    const int limit = low ? cfg->m_maxCharacters - 2 : cfg->m_maxCharacters;
    apply(h->m_characterCount < limit);
    return;
  }
  // Until the tutorial's drag step is done only characters can be added: a button made
  // meanwhile (a tab of props, say) starts grey too.
  const auto& s = UI_GameScreenHandler::s_services;
  // Steps 0, 1 and 2 block everything but characters; a negative step or 3 and above does not.
  if (s.tutorialStep && s.tutorialStep() >= 0 && s.tutorialStep() < 3) {
    apply(false);
    return;
  }
  switch (m_object->m_type) {
    // Low quality halves the limit with whole-number division, so 9 becomes 4. Full-screen effects
    // below have the same limit at either quality.
    case assetType::prop: apply(h->m_propCount < (low ? cfg->m_maxProps / 2 : cfg->m_maxProps)); break;
    case assetType::effect: apply(h->m_effectCount < (low ? cfg->m_maxEffects / 2 : cfg->m_maxEffects)); break;
    case assetType::fullscreenEffect: apply(h->m_fulleffectCount < cfg->m_maxFullScreenEffects); break;
    default: break;
  }
}

void UI_AssetAddButton::SetUsable(bool ok) {
  usable_ = ok;
  if (m_button) m_button->setInteractable(ok);
  if (m_iconSlot) m_iconSlot->color = ok ? engine::Color::white() : kGrey;
}

void UI_AssetAddButton::SpawnItem() {
  // A press that turned into a drag must not also place an asset through the button's click.
  if (isDragging) return;
  SpawnItem(engine::Vec3{0, 0, 0});
  // Keeps OnPointerExit from starting a drag after the click has already placed the asset; Update
  // clears it on release.
  hasSpawned = true;
}

void UI_AssetAddButton::SpawnItem(engine::Vec3 startpos) {
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!m_object || !h) return;
  const engine::Template* t = m_object->Template();
  if (!t) {
    engine::Log::Warning("Asset button: no template " + m_object->m_template);
    return;
  }
  const float off = Config::instance() ? Config::instance()->m_spawnOffset : 1.0f;
  // A random sideways shift spreads out repeated taps. With an offset of 1 and a start at x = 3,
  // the asset lands between 2 and 4.
  const float dx = ObjectUtils::RandomRange(-off, off);
  engine::SceneObject* o = ObjectUtils::SpawnAssetDefaultOffset(*t);
  if (!o) return;
  o->transform().setPosition({startpos.x + dx, startpos.y, 10});
  if (auto* a = o->GetComponent<SpawnableAsset>()) {
    // The asset gets its id and catalogue entry before the handler is given it.
    a->Initialise(m_object->m_id, m_object, true);
    h->AddAsset(a);
  }
  o->setName(o->name() + std::to_string(ObjectUtils::RandomInt(100, 201)));
  lastSpawned = o;
  if (auto* bar = GetComponentInParent<UI_GSBottomBar>()) bar->AnimFilterOut();
}

// Remembers that the press began on a usable button; leaving the button without such a press
// starts no drag.
void UI_AssetAddButton::OnPointerDown(engine::ui::PointerEventData&) {
  if (m_button && m_button->IsInteractable()) pointerIsDown = true;
}

float UI_AssetAddButton::buttonTopScreenY() {
  auto* rt = GetComponent<engine::ui::RectTransform>();
  if (!rt) return 0;
  engine::Affine2D a;
  // Without a usable rectangle the result is 0, the bottom of the screen, so any exit above that
  // counts as upwards.
  if (!rt->PixelAffine(a)) return 0;
  // Pixel rows run downwards; input positions count upwards.
  const engine::Rect r = rt->rect();
  // In a window 1080 high, a top edge on pixel row 900 becomes 180 in input coordinates.
  return static_cast<float>(engine::Screen::height()) - a.Apply({r.xMax(), r.yMax()}).y;
}

void UI_AssetAddButton::OnPointerExit(engine::ui::PointerEventData& e) {
  if (!m_button || !m_button->IsInteractable() || !pointerIsDown || hasSpawned) return;
  // The threshold is how far the bar slides in one frame at 60 frames a second, in canvas
  // units: the drift of a slow slanted pull stays below it, a fling does not. The bar's
  // velocity is per second, so the test holds at any frame rate and window size.
  const float threshold = Config::instance() ? Config::instance()->m_minDragThreshold : 20.0f;
  // With a threshold of 20, a bar moving at 1500 a second gives 25 and is taken as scrolling,
  // while 900 gives 15 and still allows a drag.
  if (m_scroll && std::fabs(m_scroll->velocity().x) / kThresholdFrameRate >= threshold) return;
  // Only leaving over the top edge pulls an asset out; leaving sideways or downwards does not.
  if (e.position.y > buttonTopScreenY()) SpawnDraggable();
}

void UI_AssetAddButton::SpawnDraggable() {
  if (isDragging || m_draggable) return;
  // Set before the checks below, so even if no picture can be made the click that ends this press
  // places nothing.
  isDragging = true;
  if (m_button) {
    m_button->setInteractable(false);
    m_button->setInteractable(true);
  }
  playEffect(object());
  engine::SceneObject* parent = dragParent.get();
  if (!parent) {
    if (auto* gs = UI_GameScreenHandler::instance()) parent = &gs->object();
  }
  if (!dragTemplate || !parent) return;
  engine::SceneObject* copy = engine::Engine::Get().Instantiate(dragTemplate, parent);
  if (!copy) return;
  copy->setName("draggable");
  if (auto* b = copy->GetComponent<engine::ui::Button>()) b->setInteractable(false);
  // The copy is a picture only: no second spawner, no limits of its own.
  if (auto* own = copy->GetComponent<UI_AssetAddButton>()) engine::Engine::Get().Destroy(own);
  auto* ad = copy->AddComponent<AutoDestruct>();
  ad->timeout = 6;
  if (auto* rt = copy->GetComponent<engine::ui::RectTransform>()) {
    // The picture is twice the button's size: 100 by 80 becomes 200 by 160.
    if (auto* mine = GetComponent<engine::ui::RectTransform>()) rt->sizeDelta = mine->size() * 2.0f;
  }
  if (m_object) {
    for (auto* img : copy->GetComponentsInChildren<engine::ui::Image>(true)) {
      if (img->object().name() == "Icon") img->sprite = m_object->m_icon;
    }
  }
  m_draggable = copy;
  // Placed at once, so the copy does not wait for the next Update to reach the pointer.
  if (Pointer* p = Pointer::instance()) placeDraggable(p->m_mousePosition);
}

void UI_AssetAddButton::placeDraggable(engine::Vec3 world) {
  // Stored before any early return, because Update and DestroyDragable judge the drop by this
  // position even if the picture could not be moved.
  dragWorld_ = world;
  engine::Camera* cam = engine::Camera::main();
  auto* rt = m_draggable ? m_draggable->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!cam || !rt || !rt->parentRect()) return;
  const engine::Vec3 s = cam->WorldToScreenPoint(world);
  engine::Vec2 local;
  if (rt->parentRect()->ScreenPointToLocal(s.xy(), local)) {
    const engine::Rect pr = rt->parentRect()->rect();
    rt->anchorMin = {0.5f, 0.5f};
    rt->anchorMax = {0.5f, 0.5f};
    // With both anchors at the middle, the position counts from the parent's centre: a local point
    // of (300, 200) and a centre of (50, 0) give (250, 200).
    rt->anchoredPosition = local - pr.center();
  }
}

void UI_AssetAddButton::setScrollBlocked(bool blocked) {
  if (m_scroll) m_scroll->horizontal = !blocked;
}

void UI_AssetAddButton::Update() {
  const bool released = engine::Input::GetMouseButtonUp(0);
  // The press flags are reset on every release, whether or not a picture is being dragged, so the
  // next press starts fresh.
  if (released) {
    pointerIsDown = false;
    isDragging = false;
    hasSpawned = false;
  }
  if (!m_draggable) return;
  Pointer* p = Pointer::instance();
  if (p) placeDraggable(p->m_mousePosition);
  // Below the boundary's lower edge the icon turns grey and the bar may scroll; above it the icon
  // is white and scrolling is locked, so the drag does not move the bar as well.
  const bool below = m_boundaryCanvas && dragWorld_.y < m_boundaryCanvas->corners[0].y;
  for (auto* img : m_draggable->GetComponentsInChildren<engine::ui::Image>(true)) {
    if (img->object().name() == "Icon") img->color = below ? kGrey : engine::Color::white();
  }
  setScrollBlocked(!below);
  if (released) {
    // The bar is unlocked here before the drop is handled, and Update then returns because the
    // drag is over.
    setScrollBlocked(false);
    DestroyDragable();
    return;
  }
  const float maxY = Config::instance() ? static_cast<float>(Config::instance()->m_maxYHeight) : 6.0f;
  auto* rt = GetComponent<engine::ui::RectTransform>();
  engine::Affine2D a;
  if (rt && rt->PixelAffine(a)) {
    const float buttonY = static_cast<float>(engine::Screen::height()) - a.Apply(rt->rect().center()).y;
    // Bringing the pointer back to the button ends the drag early. With the button's centre at 90
    // and a margin of 6, this happens below 96. It takes the same path as a drop, so the boundary
    // test still decides whether anything is placed.
    if (engine::Input::mousePosition().y < buttonY + maxY) DestroyDragable();
  }
}

// Ends a drag by placing the asset if the last position lies strictly inside the boundary, then
// removes the picture and unlocks the bar. A drop on the edge itself places nothing.
void UI_AssetAddButton::DestroyDragable() {
  if (!m_draggable || !m_boundaryCanvas) return;
  engine::Vec3 bl, tr;
  // The corners are read again at the drop, not taken from Initialise, so the test uses where the
  // boundary is now.
  if (m_boundaryCanvas->WorldCorners(bl, tr)) {
    bottomBoundaryHeight = bl.y;
    const engine::Vec3 d = dragWorld_;
    if (d.x > bl.x && d.x < tr.x && d.y > bl.y && d.y < tr.y) SpawnItem(d);
  }
  if (auto* bar = GetComponentInParent<UI_GSBottomBar>()) bar->SetBinAnim(false);
  engine::Engine::Get().Destroy(m_draggable.get());
  m_draggable.reset();
  setScrollBlocked(false);
  playEffect(object());
}

// ---- bin -----------------------------------------------------------------------------

void UI_GSBinDragHandler::OnEnable() {
  if (!m_anim) m_anim = GetComponent<engine::Animator>();
  if (m_bg) color_ = m_bg->color;
}

void UI_GSBinDragHandler::OnPointerEnter(engine::ui::PointerEventData&) {
  // Reaching the bin with the pointer is enough to delete; no release is waited for. The bin then
  // goes back to its small state.
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->DeleteAsset();
  SetBin(false);
}

void UI_GSBinDragHandler::SetBin(bool bin) {
  if (m_anim) m_anim->SetBool(kIsBig, bin);
}

// ---- scaling -------------------------------------------------------------------------

void AssetBarScaleElement::scale(engine::Vec3 left, engine::Vec3 right, float modifier) {
  // Only the first child is scaled. The element's own transform stays as it is, so the position
  // measured here is not changed by the result.
  engine::Transform* child = transform().childCount() > 0 ? transform().GetChild(0) : nullptr;
  if (!child) return;
  const float p = transform().position().x;
  float d = 0;
  if (p < left.x)
    d = left.x - p;
  else if (p > right.x)
    d = p - right.x;
  else {
    child->setLocalScale({1, 1, 1});
    return;
  }
  // The icon shrinks with its distance beyond the left or right mark: a distance of 2 with a
  // modifier of 0.2 gives 0.6. It never goes below minScale, and between the marks it is full
  // size.
  const float s = std::clamp(1 - d * modifier, minScale, 1.0f);
  child->setLocalScale({s, s, s});
}

void AssetBarScaler::scaleAllAssets() {
  if (auto& s = UI_GameScreenHandler::s_services; s.endTutorialStep) s.endTutorialStep("intTutMoreItems");
  if (!m_bar || !leftPosition || !rightPosition || !m_bar->m_spawnedItems) return;
  // Works on a copy of the references, and skips entries whose object is gone.
  scaled = *m_bar->m_spawnedItems;
  for (auto& o : scaled) {
    if (!o) continue;
    if (auto* e = o->GetComponent<AssetBarScaleElement>())
      e->scale(leftPosition->transform().position(), rightPosition->transform().position(), scaleModifier);
  }
}

// ---- bar -----------------------------------------------------------------------------

void UI_GSBottomBar::Start() {
  // The recording icon is hidden at every Start, while the listeners below are added only once.
  ToggleRecording(false);
  if (hasInitialisedButtons) return;
  hasInitialisedButtons = true;
  if (m_binButton) m_binButton->onClick.Add([this] { DeleteAsset(); });
  if (m_completeButton) m_completeButton->onClick.Add([this] { UpdateCompleteButton(); });
  if (m_filterButton) m_filterButton->onClick.Add([this] { ShowFilterMenu(); });
}

void UI_GSBottomBar::newGameSettings() {
  ToggleCompleteButton(true);
  ToggleAssetList(true);
  ToggleBin(false);
  AnimFilterOut();
}

void UI_GSBottomBar::Initialise(UI_GameScreenHandler* handler, LoadType type) {
  m_loadType = type;
  newGameSettings();
  m_isShown = true;
  m_handler = handler;
  // No tab has the number -1, so all tabs are drawn as unselected.
  HighlightAsset(-1);
}

void UI_GSBottomBar::Update() {
  UI_GameScreenHandler* gs = m_handler.get();
  SceneObjectHandler* h = SceneObjectHandler::instance();
  // No list yet (the first story since start) counts as an empty stage.
  if (!gs || gs->m_phase != currentPhase::objects || !h || !m_completeButton) return;
  const auto& s = UI_GameScreenHandler::s_services;
  const bool held = s.tutorialHoldsUser && s.tutorialHoldsUser();
  // The complete button needs at least one asset on stage and a tutorial that is not holding the
  // user. Outside the objects phase this method leaves the button alone.
  const bool ok = !h->SpawnedAssets().empty() && !held;
  m_completeButton->setInteractable(ok);
  // A speed of 0 freezes the button's animation while it cannot be used.
  if (auto* a = m_completeButton->GetComponent<engine::Animator>()) a->setSpeed(ok ? 1.0f : 0.0f);
}

// Sets the buttons directly, without looking at the limits. The next spawn or despawn makes each
// button decide for itself again through CheckValidity.
void UI_GSBottomBar::SetNonCharactersUsable(bool on) {
  for (UI_AssetAddButton* b : Buttons())
    if (b->m_object && b->m_object->m_type != assetType::character) b->SetUsable(on);
}

std::vector<std::shared_ptr<SceneAssetObject>> UI_GSBottomBar::GetAssetsOfType(assetType type) const {
  std::vector<std::shared_ptr<SceneAssetObject>> out;
  SceneObjectHandler* h = SceneObjectHandler::instance();
  if (!h || !h->m_currentList) return out;
  for (auto& a : h->m_currentList->m_objects)
    if (a && a->m_type == type) out.push_back(a);
  return out;
}

void UI_GSBottomBar::Filter(int type) {
  switch (static_cast<assetType>(type)) {
    case assetType::prop:
    case assetType::character: Populate(GetAssetsOfType(static_cast<assetType>(type))); break;
    case assetType::effect: {
      // The effects tab shows both kinds in one list, ordinary effects first and full-screen ones
      // after them.
      auto list = GetAssetsOfType(assetType::effect);
      auto full = GetAssetsOfType(assetType::fullscreenEffect);
      list.insert(list.end(), full.begin(), full.end());
      Populate(list);
      break;
    }
    case assetType::other:
      // This tab fills no list: it opens the background screen and resets the bar, so the asset
      // buttons already there stay.
      if (m_handler) m_handler->ShowBackgroundScreen();
      newGameSettings();
      break;
    default: break;
  }
  AnimFilterOut();
  HighlightAsset(type);
}

void UI_GSBottomBar::ShowFilterMenu() {
  if (m_filterShown)
    AnimFilterOut();
  else
    AnimFilterIn();
}

// "isOut" follows m_filterShown; each call only acts when the state differs. Out puts the
// menu away (isOut false), In brings it out (isOut true).
void UI_GSBottomBar::AnimFilterOut() {
  if (!m_filterShown) return;
  m_filterShown = false;
  if (m_filterPopup) m_filterPopup->SetBool("isOut", false);
}

void UI_GSBottomBar::AnimFilterIn() {
  if (m_filterShown) return;
  m_filterShown = true;
  if (m_filterPopup) m_filterPopup->SetBool("isOut", true);
}

// Marks the tab whose number equals type and draws the rest in the unselected colour. A number
// that no tab carries, such as 3 or -1, leaves none marked.
void UI_GSBottomBar::HighlightAsset(int type) {
  struct Tab {
    int type;
    engine::ui::Image* img;
    engine::SpritePtr normal, active;
  };
  const Tab tabs[] = {{0, m_props.get(), m_propsSprite, m_propsSpriteActive},
                      {1, m_characters.get(), m_charactersSprite, m_charactersSpriteActive},
                      {2, m_effects.get(), m_effectsSprite, m_effectsSpriteActive},
                      {4, m_backgrounds.get(), m_backgroundsSprite, m_backgroundsSpriteActive}};
  for (const Tab& t : tabs) {
    if (!t.img) continue;
    const bool on = t.type == type;
    t.img->color = on ? engine::Color::white() : m_unselectedColor;
    // If the sprite for the new state is missing the old one stays, and only the colour shows the
    // selection.
    if (on ? t.active : t.normal) t.img->sprite = on ? t.active : t.normal;
  }
}

void UI_GSBottomBar::Populate(const std::vector<std::shared_ptr<SceneAssetObject>>& list) {
  ClearList();
  m_spawnedItems.emplace();
  // A slide still running from the last list would go on moving the same scroll view, so it is
  // stopped before the new one starts.
  StopRoutine(populateAnim);
  populateAnim = StartRoutine(SpawnList(list));
}

// Takes the list by value because the routine goes on after Populate returns, when the caller's
// list may be gone. It relies on Populate having created m_spawnedItems.
engine::Routine UI_GSBottomBar::SpawnList(std::vector<std::shared_ptr<SceneAssetObject>> list) {
  const bool rtl = LocalisationManager::CurrentLanguage() == LanguageId::Arabic;
  // For Arabic the order is reversed and the bar comes to rest at its right end, so the first
  // entry is still the first one seen.
  if (rtl) std::reverse(list.begin(), list.end());
  if (m_buttonTemplate && m_holder) {
    for (auto& a : list) {
      // An entry whose template is missing could never be placed.
      if (!a || !a->Template()) continue;
      engine::SceneObject* o = engine::Engine::Get().Instantiate(m_buttonTemplate, m_holder.get());
      if (!o) continue;
      m_spawnedItems->push_back(o);
      if (auto* b = o->GetComponent<UI_AssetAddButton>()) {
        b->m_scroll = m_bottomScroll;
        // The fields must be set before Initialise, which reads m_object for the icon, the width
        // and the limits.
        b->m_object = a;
        b->dragTemplate = m_buttonTemplate;
        b->Initialise();
      }
    }
  }
  // The bar slides a short way into its resting position: from 0.3 to 0, or from 0.7 to 1 for
  // right-to-left.
  const float start = rtl ? 0.7f : 0.3f, end = rtl ? 1.0f : 0.0f;
  auto* scroll = m_bottomScroll.get();
  if (!scroll) co_return;
  scroll->setHorizontalNormalizedPosition(start);
  // Counted in frames, not seconds, so the slide takes longer at a lower frame rate. Zero or less
  // jumps straight to the end.
  const int n = Config::instance() ? static_cast<int>(Config::instance()->m_autoScrollTime) : 80;
  if (n <= 0) {
    scroll->setHorizontalNormalizedPosition(end);
    co_return;
  }
  for (int i = 0; i < n; ++i) {
    // Checked again in each round, because the scroll view can be destroyed while the routine
    // waits for the next frame.
    if (!m_bottomScroll) co_return;
    // With 80 steps from 0.3 to 0, step 40 has a weight of 0.5 and gives 0.15.
    m_bottomScroll->setHorizontalNormalizedPosition(smooth(start, end, static_cast<float>(i) / n));
    // The last step only reaches 79/80 of the way, so the exact end position is set here.
    if (i + 1 >= n) {
      m_bottomScroll->setHorizontalNormalizedPosition(end);
      co_return;
    }
    engine::Wait w = engine::EndOfFrame();
    co_await w;
  }
}

void UI_GSBottomBar::ClearList() {
  if (!m_spawnedItems) return;
  for (auto& o : *m_spawnedItems)
    if (o) engine::Engine::Get().Destroy(o.get());
  // Leaves no list at all, which Buttons and scaleAllAssets treat as nothing to do.
  m_spawnedItems.reset();
}

// Leaves out objects already marked for destruction, so callers do not change buttons that are
// about to go.
std::vector<UI_AssetAddButton*> UI_GSBottomBar::Buttons() const {
  std::vector<UI_AssetAddButton*> out;
  if (!m_spawnedItems) return out;
  for (auto& o : *m_spawnedItems)
    if (o && !o->destroyPending())
      if (auto* b = o->GetComponent<UI_AssetAddButton>()) out.push_back(b);
  return out;
}

void UI_GSBottomBar::ToggleCompleteButton(bool b) {
  if (m_completeButton) m_completeButton->object().SetActive(b);
}
void UI_GSBottomBar::ToggleBin(bool b) {
  if (m_binButton) m_binButton->object().SetActive(b);
}
void UI_GSBottomBar::ToggleFilter(bool b) {
  if (m_filterButton) m_filterButton->object().SetActive(b);
}
void UI_GSBottomBar::ToggleAssetList(bool b) {
  if (m_holder) m_holder->SetActive(b);
}
void UI_GSBottomBar::ToggleRecording(bool b) {
  if (m_recordingIcon) m_recordingIcon->SetActive(b);
}
void UI_GSBottomBar::ToggleBar(bool b) {
  // Hides the bar by transparency only; its objects stay active and keep updating.
  if (m_bar) m_bar->alpha = b ? 1.0f : 0.0f;
}
void UI_GSBottomBar::SetBinAnim(bool b) {
  if (m_binButton)
    if (auto* bin = m_binButton->GetComponent<UI_GSBinDragHandler>()) bin->SetBin(b);
}
void UI_GSBottomBar::DeleteAsset() {
  if (SceneObjectHandler* h = SceneObjectHandler::instance()) h->DeleteAsset();
}
void UI_GSBottomBar::UpdateCompleteButton() {
  // The tutorial step is ended before MoveToNext changes the phase, and the new-scene button is
  // checked after it.
  if (auto& s = UI_GameScreenHandler::s_services; s.endTutorialStep) s.endTutorialStep("intTutRecord");
  if (m_handler) m_handler->MoveToNext();
  CheckNewSceneButtonValidity();
}
void UI_GSBottomBar::EditButton() {
  if (m_handler) m_handler->Initialise(LoadType::newGame);
}
void UI_GSBottomBar::DeleteScene() {
  // Only leaves for the home panel; no scene is removed here.
  if (m_handler) m_handler->CloseAndSwitch(m_handler->m_homePanel.get());
}
void UI_GSBottomBar::ShareButton() {
  if (m_handler) m_handler->CloseAndSwitch(m_handler->m_namePanel.get());
}
