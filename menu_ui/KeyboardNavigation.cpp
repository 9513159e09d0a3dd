#include "menu_ui/KeyboardNavigation.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/UiBuild.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/theme/Theme.h"
#include "startup/webview/PageView.h"

using namespace engine;

namespace {
// Buttons that answer Escape, most cautious first: a popup's way out, then a screen's.
constexpr std::array<std::string_view, 5> kPopupBackNames{"Cancel", "No", "Close", "Back", "OK"};
constexpr std::array<std::string_view, 6> kScreenBackNames{"BackButton", "Back",       "StopButton",
                                                           "Stop",       "HomeButton", "Home"};

// Sibling indices from the root: a later path is drawn over an earlier one.
std::vector<int> DrawPath(const SceneObject& o) {
  std::vector<int> path;
  for (const Transform* t = &o.transform(); t; t = t->parent()) path.push_back(t->GetSiblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

bool IsFullScreen(const SceneObject& o) {
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance())
    for (auto& s : h->m_Screens)
      if (s.get() == &o) return true;
  return false;
}

// A popup that takes the keys: open, shown and covering what is under it (a dim panel of its
// own or a blocker first child).
bool IsModalPopup(const UI_SwitchableScreen& s) {
  const SceneObject& o = s.object();
  if (!s.m_isOpen || !o.activeInHierarchy() || IsFullScreen(o)) return false;
  if (o.GetComponent<ui::Image>()) return true;
  const Transform* blocker = o.transform().Find("Blocker");
  return blocker && blocker->object().activeInHierarchy();
}

bool Visible(ui::Button& b) {
  if (!b.object().activeInHierarchy() || !b.IsInteractable()) return false;
  for (const Transform* t = &b.transform(); t; t = t->parent())
    if (auto* g = t->object().GetComponent<ui::CanvasGroup>(); g && (g->alpha <= 0.01f || !g->blocksRaycasts))
      return false;
  auto* rt = b.GetComponent<ui::RectTransform>();
  if (!rt) return false;
  Vec3 c[4];
  rt->GetWorldCorners(c);
  return std::fabs(c[2].x - c[0].x) >= 1 && std::fabs(c[2].y - c[0].y) >= 1;
}

Vec2 CentreOf(ui::Button& b) {
  Vec3 c[4];
  b.GetComponent<ui::RectTransform>()->GetWorldCorners(c);
  return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

bool AnyTextFieldFocused() {
  for (auto* f : Engine::Get().FindObjectsOfType<ui::InputField>())
    if (f->isFocused()) return true;
  return false;
}

bool PointerPressed() {
  for (int b = 0; b < 3; ++b)
    if (Input::GetMouseButtonDown(b)) return true;
  for (const Touch& t : Input::touches())
    if (t.phase == TouchPhase::Began) return true;
  return false;
}

bool ShiftHeld() { return Input::GetKey("Left Shift") || Input::GetKey("Right Shift"); }

template <std::size_t N>
ui::Button* FindNamed(SceneObject* scope, const std::array<std::string_view, N>& names) {
  if (!scope) return nullptr;
  auto buttons = scope->GetComponentsInChildren<ui::Button>();
  for (std::string_view name : names)
    for (ui::Button* b : buttons)
      if (b->object().name() == name && Visible(*b)) return b;
  return nullptr;
}
}  // namespace

SceneObject* KeyboardNavigation::Scope() const {
  UI_SwitchableScreen* top = nullptr;
  std::vector<int> topPath;
  for (UI_SwitchableScreen* s : Engine::Get().FindObjectsOfType<UI_SwitchableScreen>()) {
    if (!IsModalPopup(*s)) continue;
    std::vector<int> path = DrawPath(s->object());
    if (!top || path > topPath) {
      top = s;
      topPath = std::move(path);
    }
  }
  if (top) return &top->object();
  UI_ScreenHandler* h = UI_ScreenHandler::instance();
  return h ? h->currentScreen() : nullptr;
}

std::vector<ui::Button*> KeyboardNavigation::Candidates() const {
  std::vector<ui::Button*> out;
  SceneObject* scope = Scope();
  if (!scope) return out;
  for (ui::Button* b : scope->GetComponentsInChildren<ui::Button>())
    if (Visible(*b)) out.push_back(b);
  // Reading order on the screen: rows from the top (half a small button apart), then left to right.
  constexpr float kRowTolerance = 20;
  std::vector<std::pair<Vec2, ui::Button*>> placed;
  for (ui::Button* b : out) placed.emplace_back(CentreOf(*b), b);
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    if (std::fabs(a.first.y - b.first.y) > kRowTolerance) return a.first.y > b.first.y;
    return a.first.x < b.first.x;
  });
  out.clear();
  for (auto& p : placed) out.push_back(p.second);
  return out;
}

SceneObject* KeyboardNavigation::Ring() {
  if (ring_ && !ring_->destroyPending()) return ring_.get();
  SceneObject* o = Engine::Get().CreateObject("FocusRing");
  o->AddComponent<ui::RectTransform>();
  // Four bars make the outline: it stays as thick as the theme says at any button size.
  struct Edge {
    const char* name;
    Vec2 anchorMin, anchorMax, size;
  };
  const float w = theme::kFocusRingWidth;
  const Edge edges[] = {{"Top", {0, 1}, {1, 1}, {0, w}},
                        {"Bottom", {0, 0}, {1, 0}, {0, w}},
                        {"Left", {0, 0}, {0, 1}, {w, 0}},
                        {"Right", {1, 0}, {1, 1}, {w, 0}}};
  for (const Edge& e : edges) {
    ui::Image* bar = ui::Build::Image(o, e.name, nullptr, theme::kFocusRing, {0, 0}, e.size);
    bar->raycastTarget = false;
    auto& rt = ui::RectOf(bar->object());
    rt.anchorMin = e.anchorMin;
    rt.anchorMax = e.anchorMax;
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    rt.sizeDelta = e.size;
  }
  o->SetActive(false);
  ring_ = o;
  return o;
}

namespace {
// A focused button in a scrolling list comes into view, as a pointer user would scroll it.
void ScrollIntoView(ui::Button& b) {
  auto* sr = b.GetComponentInParent<ui::ScrollRect>();
  if (!sr || !sr->content) return;
  auto* view = sr->viewport ? sr->viewport.get() : sr->GetComponent<ui::RectTransform>();
  auto* rt = b.GetComponent<ui::RectTransform>();
  if (!view || !rt) return;
  Vec3 v[4], c[4], k[4];
  view->GetWorldCorners(v);
  rt->GetWorldCorners(c);
  sr->content->GetWorldCorners(k);
  const Rect content = sr->content->rect();
  const float sx = content.width > 0 ? (k[2].x - k[0].x) / content.width : 0;
  const float sy = content.height > 0 ? (k[2].y - k[0].y) / content.height : 0;
  Vec2 shift{};
  if (sr->horizontal && sx > 0) {
    if (c[0].x < v[0].x) shift.x = (v[0].x - c[0].x) / sx;
    if (c[2].x > v[2].x) shift.x = (v[2].x - c[2].x) / sx;
  }
  if (sr->vertical && sy > 0) {
    if (c[0].y < v[0].y) shift.y = (v[0].y - c[0].y) / sy;
    if (c[2].y > v[2].y) shift.y = (v[2].y - c[2].y) / sy;
  }
  if (shift.x == 0 && shift.y == 0) return;
  sr->StopMovement();
  sr->content->anchoredPosition = sr->content->anchoredPosition + shift;
}
}  // namespace

void KeyboardNavigation::Focus(ui::Button* b) {
  focused_ = b;
  SceneObject* ring = Ring();
  if (!b) {
    ring->SetActive(false);
    return;
  }
  ScrollIntoView(*b);
  // The ring rides on the button: it follows the button's animations and goes with it.
  ring->transform().SetParent(&b->transform(), false);
  auto& rt = ui::RectOf(*ring);
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.pivot = {0.5f, 0.5f};
  rt.anchoredPosition = {0, 0};
  // Inside a scrolling list the strip clips anything outside its entries: the ring goes inside.
  const float out = b->GetComponentInParent<ui::ScrollRect>() ? -theme::kFocusRingWidth : theme::kFocusRingOutset;
  rt.sizeDelta = {2 * out, 2 * out};
  ring->transform().SetAsLastSibling();
  ring->SetActive(true);
}

void KeyboardNavigation::ClearFocus() {
  focused_.reset();
  if (ring_ && !ring_->destroyPending()) ring_->SetActive(false);
}

namespace {
ui::ScrollRect* ListOf(ui::Button* b) { return b ? b->GetComponentInParent<ui::ScrollRect>() : nullptr; }
}  // namespace

void KeyboardNavigation::Move(int step, bool wholeLists) {
  auto list = Candidates();
  ui::Button* focused = focused_.get();
  ui::ScrollRect* inList = ListOf(focused);
  if (wholeLists) {
    // Tab treats a scrolling list as one stop (the entry in focus, else its first one): a
    // long strip of pictures does not stand between the keyboard and Next.
    std::vector<ui::ScrollRect*> seen;
    std::erase_if(list, [&](ui::Button* b) {
      ui::ScrollRect* sr = ListOf(b);
      if (!sr) return false;
      if (sr == inList) return b != focused;
      if (std::find(seen.begin(), seen.end(), sr) != seen.end()) return true;
      seen.push_back(sr);
      return false;
    });
  } else if (inList) {
    // The arrows walk a list in its own order, whatever its scroll position.
    std::vector<ui::Button*> entries;
    for (ui::Button* b : list)
      if (ListOf(b) == inList) entries.push_back(b);
    std::stable_sort(entries.begin(), entries.end(), [](ui::Button* a, ui::Button* b) {
      return a->transform().GetSiblingIndex() < b->transform().GetSiblingIndex();
    });
    auto at = std::find(entries.begin(), entries.end(), focused);
    if (at != entries.end()) {
      const auto i = (at - entries.begin()) + step;
      if (i >= 0 && i < static_cast<long>(entries.size())) Focus(entries[static_cast<size_t>(i)]);
      return;
    }
  }
  if (list.empty()) {
    ClearFocus();
    return;
  }
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), focused);
  int i = 0;
  if (it == list.end())
    i = step > 0 ? 0 : n - 1;
  else
    i = ((static_cast<int>(it - list.begin()) + step) % n + n) % n;
  Focus(list[static_cast<size_t>(i)]);
}

bool KeyboardNavigation::PressFocused() {
  ui::Button* b = focused_.get();
  if (!b || !Visible(*b)) return false;
  b->Press();
  return true;
}

bool KeyboardNavigation::Back() {
  if (hooks.dismiss && hooks.dismiss()) return true;
  SceneObject* scope = Scope();
  const bool popup = scope && !IsFullScreen(*scope);
  ui::Button* b = popup ? FindNamed(scope, kPopupBackNames) : FindNamed(scope, kScreenBackNames);
  if (b) {
    b->Press();
    return true;
  }
  return hooks.back && hooks.back();
}

void KeyboardNavigation::Update() {
  if (PointerPressed()) ClearFocus();
  // A focused button that went away (its screen closed, it was hidden) takes the ring along.
  if (focused_ && !Visible(*focused_)) ClearFocus();
  if (AnyTextFieldFocused()) return;
  if (webview::PageView::AnyShown()) return;  // a page over the screens takes the keys itself
  if (Input::GetKeyDown("Escape")) {
    ClearFocus();
    Back();
    return;
  }
  if (Input::GetKeyDown("Tab")) {
    Move(ShiftHeld() ? -1 : 1, true);
    return;
  }
  if (Input::GetKeyDown("Right") || Input::GetKeyDown("Down")) {
    Move(1, false);
    return;
  }
  if (Input::GetKeyDown("Left") || Input::GetKeyDown("Up")) {
    Move(-1, false);
    return;
  }
  const bool enter = Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter");
  const bool space = Input::GetKeyDown("Space");
  if ((enter || space) && PressFocused()) return;
  if (space && hooks.space) hooks.space();
}

void KeyboardNavigation::OnDestroy() {
  if (ring_ && !ring_->destroyPending()) Engine::Get().Destroy(ring_.get());
}
