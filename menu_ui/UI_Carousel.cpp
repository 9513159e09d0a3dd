/*
 * Pages a row of equally wide panels by moving their parent sideways. OnEnable rebuilds the page
 * list, and calculateListSizes turns it into one resting x per page, where later moves look up
 * their goal. Arrows, indicators and drags meet in snapToPoint, which reads currentIndexValue to
 * show or hide the arrows, so the index has to be set before it is called. In Arabic the direction
 * component reverses the pages and has the table rebuilt.
 */
#include "menu_ui/UI_Carousel.h"

#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedLayout.h"

using namespace engine;

void UI_Carousel::OnEnable() {
  m_values.clear();
  if (m_PanelScroll) {
    for (auto& c : m_PanelScroll->children()) m_values.emplace_back(c.get());
  }
  valueCount = static_cast<int>(m_values.size());
  calculateListSizes();
  changeActiveButton();
  CheckButtons();
}

void UI_Carousel::calculateListSizes() {
  paddingLeft = paddingRight = 0;
  if (m_PanelScroll) {
    if (auto* g = m_PanelScroll->GetComponent<ui::LayoutGroup>()) {
      paddingLeft = g->padding.left;
      paddingRight = g->padding.right;
    }
  }
  // The first page's width stands for all pages. With paddingLeft 20 and width 100 the table reads
  // 70, 170, 270, or -30, -130, -230 when zeroToPositive is off.
  calcValueLength = valueCount > 0 && m_values[0] ? ui::RectOf(*m_values[0]).size().x : 0;
  positionArray.assign(static_cast<size_t>(valueCount), 0);
  const float w = calcValueLength;
  for (int i = 0; i < valueCount; ++i) {
    positionArray[static_cast<size_t>(i)] = zeroToPositive ? paddingLeft + w / 2 + w * i : paddingLeft - w / 2 - w * i;
  }
}

float UI_Carousel::panelX() const { return m_PanelScroll ? m_PanelScroll->transform().localPosition().x : 0; }

void UI_Carousel::setPanelX(float x) {
  if (!m_PanelScroll) return;
  Vec3 p = m_PanelScroll->transform().localPosition();
  p.x = x;
  m_PanelScroll->transform().setLocalPosition(p);
}

void UI_Carousel::checkPosition() {
  // One page leaves nothing to choose between; it stays where it is.
  if (valueCount < 2) return;
  const float w = calcValueLength;
  if (panelLength == 0) panelLength = w * valueCount + paddingLeft + paddingRight;
  currentScrollPosition = panelX();
  const float x = currentScrollPosition;
  const auto pos = [&](int i) { return positionArray[static_cast<size_t>(i)]; };
  const int last = valueCount - 1;
  int match = -1;
  // Neighbouring ranges share a border, and the later page wins there. With zeroToPositive off and
  // a table of -50, -150, -250 at width 100, page 1 covers -200 to -100, so a panel left at -120
  // goes to -150.
  for (int a = 0; a < valueCount; ++a) {
    bool hit = false;
    if (zeroToPositive) {
      if (a == 0 && x <= pos(1)) hit = true;
      if (a == last && x >= pos(last)) hit = true;
      if (a < last && pos(a) <= x && x <= pos(a + 1)) hit = true;
    } else {
      if (a == 0 && x >= pos(1) + w / 2) hit = true;
      if (a == last && x <= pos(last) + w / 2) hit = true;
      if (a < last && pos(a + 1) + w / 2 <= x && x <= pos(a) + w / 2) hit = true;
    }
    if (hit) match = a;
  }
  if (match < 0) return;
  currentIndexValue = match;
  snapToPoint(pos(match));
  changeActiveButton();
}

void UI_Carousel::snapToPoint(float point) {
  // Stopping the old slide keeps two routines from moving the panel at once.
  StopRoutine(m_lerp);
  m_lerp = StartRoutine(Lerp(panelX(), point, snapTime));
  if (currentIndexValue == 0) {
    ToggleButton(m_leftButton.get(), false);
    ToggleButton(m_rightButton.get(), true);
  } else {
    ToggleButton(m_leftButton.get(), true);
    // The end is recognised by the index stored in the last indicator; without indicators the
    // right arrow stays on.
    const bool lastIndicator =
        !m_carouselButtons.empty() && m_carouselButtons.back() && m_carouselButtons.back()->index == currentIndexValue;
    ToggleButton(m_rightButton.get(), !lastIndicator);
  }
}

// From 50 to 150 in 10 frames the panel stands at 50, 60 and so on up to 140, and the line after
// the loop puts it on 150 exactly. With 0 frames it goes there without waiting.
Routine UI_Carousel::Lerp(float from, float to, int frames) {
  for (int a = 0; a < frames; ++a) {
    setPanelX(from + (to - from) * static_cast<float>(a) / static_cast<float>(frames));
    Wait w = NextFrame();
    co_await w;
  }
  setPanelX(to);
}

void UI_Carousel::goTo(int index) {
  currentIndexValue = index;
  if (index >= 0 && index < static_cast<int>(positionArray.size()))
    snapToPoint(positionArray[static_cast<size_t>(index)]);
  changeActiveButton();
}

void UI_Carousel::shiftLeft() {
  if (currentIndexValue > 0) goTo(currentIndexValue - 1);
}
void UI_Carousel::shiftRight() {
  if (currentIndexValue < valueCount - 1) goTo(currentIndexValue + 1);
}
void UI_Carousel::shiftToIndex(int index) {
  if (index != currentIndexValue && index >= 0 && index < valueCount) goTo(index);
}

void UI_Carousel::changeActiveButton() {
  if (static_cast<int>(m_carouselButtons.size()) != valueCount) return;
  for (int i = 0; i < valueCount; ++i) {
    if (auto* b = m_carouselButtons[static_cast<size_t>(i)].get()) b->setIsActive(i == currentIndexValue);
  }
}

void UI_Carousel::CheckButtons() {
  if (currentIndexValue == 0) {
    ToggleButton(m_leftButton.get(), false);
    ToggleButton(m_rightButton.get(), true);
  }
  if (!m_carouselButtons.empty() && m_carouselButtons.back() && m_carouselButtons.back()->index == currentIndexValue) {
    ToggleButton(m_leftButton.get(), true);
    ToggleButton(m_rightButton.get(), false);
  }
}

void UI_Carousel::ToggleButton(SceneObject* btn, bool enabled) {
  if (btn) btn->SetActive(enabled);
}

void UI_CarouselButton::Start() {
  // A repeated Start must not add a second click handler.
  if (wired_) return;
  wired_ = true;
  if (auto* b = GetComponent<ui::Button>()) b->onClick.Add([this] { changeCarouselPage(); });
}

void UI_CarouselButton::changeCarouselPage() {
  if (myCarousel) myCarousel->shiftToIndex(index);
}

void UI_CarouselButton::setIsActive(bool value) {
  isActive = value;
  const float s = value ? activeSize : normalSize;
  ui::RectOf(object()).sizeDelta = {s, s};
}

void UI_CarouselDirection::OnEnable() {
  // The listener is added once and kept while the object is disabled. OnDestroy has to remove it
  // because it captures this.
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { ApplyLanguage(); });
  ApplyLanguage();
}

void UI_CarouselDirection::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void UI_CarouselDirection::ApplyLanguage() {
  UI_Carousel* c = m_carousel.get();
  if (!c || !c->m_PanelScroll) return;
  const bool arabic = LocalisationManager::CurrentLanguage() == LanguageId::Arabic;
  // Without this test a second call in the same language would turn the pages back.
  if (arabic == m_isReversed) return;
  m_isReversed = arabic;
  // The pages trade places at once; the page table follows and the carousel goes to the
  // first page in reading order.
  ReverseChildren(c->m_PanelScroll->transform());
  // The page table holds the old order until this runs. Pages A, B, C now stand as C, B, A, so
  // Arabic goes to index 2 to show A.
  c->OnEnable();
  // At once: a slide would stop half-way if the screen is left before it ends.
  const int slide = c->snapTime;
  c->snapTime = 0;
  c->shiftToIndex(arabic ? c->valueCount - 1 : 0);
  // Lerp took its frame count by value, so restoring snapTime does not slow the jump.
  c->snapTime = slide;
}
