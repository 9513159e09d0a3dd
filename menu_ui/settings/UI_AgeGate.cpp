/*
 * Asks for a birth date on three draggable wheels and holds back an action until that date is old
 * enough. OpenFor stores the action and opens the gate; enabling the gate fills the wheels and
 * sets its own year, month and day to match their first entries. A drag or a mouse notch settles a
 * wheel on one entry, then the wheel calls recalculate, which copies its value into the gate and
 * rebuilds the days after a month or year change. checkAgeIsOver tests the stored date and opens
 * the success or failure screen, and Continue runs the stored action.
 */
#include "menu_ui/settings/UI_AgeGate.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "diagnostics/Debug.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/MenuLinks.h"
#include "startup/Startup.h"
#include "startup/config/Config.h"

using namespace engine;

namespace age_gate {
namespace {
// An override for the time, empty until SetClock fills it. Setting an empty function brings the
// system clock back.
std::function<AgeGateClock()>& ClockSource() {
  static std::function<AgeGateClock()> clock;
  return clock;
}
}  // namespace

int DaysInMonth(int year, int month) {
  using namespace std::chrono;
  // Months count from 1; anything else gives 0 days. The calendar handles leap years: February has
  // 29 days in 2024 and 28 in 2023.
  if (month < 1 || month > 12) return 0;
  const year_month_day_last last =
      std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / std::chrono::last;
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Moves today back by minAge years and asks whether the birth lies before that moment. With minAge
// 13 on 10 May 2024 the limit is 10 May 2011: a birth on 9 May 2011 passes and one on 11 May 2011
// fails.
bool IsOldEnough(int year, int month, int day, const AgeGateClock& now, int minAge) {
  using namespace std::chrono;
  const year_month_day birth{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
  // A date that does not exist, such as 31 April, is never old enough.
  if (!birth.ok()) return false;
  year_month_day limit{std::chrono::year{now.year - minAge}, std::chrono::month{static_cast<unsigned>(now.month)},
                       std::chrono::day{static_cast<unsigned>(now.day)}};
  // Whole years back from 29 February land on the last day of February.
  if (!limit.ok()) limit = year_month_day{limit.year() / limit.month() / last};
  const auto b = sys_days{birth}, l = sys_days{limit};
  if (b != l) return b < l;
  // Same day: midnight is before any later time of that day.
  return now.hour > 0 || now.minute > 0 || now.second > 0;
}

AgeGateClock Now() {
  if (ClockSource()) return ClockSource()();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The C library counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void SetClock(std::function<AgeGateClock()> clock) { ClockSource() = std::move(clock); }
}  // namespace age_gate

// ---- a wheel -----------------------------------------------------------------------------

namespace {
ui::Text* TextOf(SceneObject* entry) {
  if (!entry) return nullptr;
  if (auto* t = entry->GetComponent<ui::Text>()) return t;
  return entry->GetComponentInChildren<ui::Text>(true);
}
}  // namespace

// The first entry stands for all of them, so entries must share one height. An empty wheel gives
// 0.
float UI_ScrollSelector::entryHeight() const {
  if (m_values.empty() || !m_values[0]) return 0;
  return ui::RectOf(*m_values[0]).size().y;
}

float UI_ScrollSelector::topMargin() const {
  auto* g = m_PanelScroll ? m_PanelScroll->GetComponent<ui::LayoutGroup>() : nullptr;
  return g ? g->padding.top : 0;
}

float UI_ScrollSelector::bottomMargin() const {
  auto* g = m_PanelScroll ? m_PanelScroll->GetComponent<ui::LayoutGroup>() : nullptr;
  return g ? g->padding.bottom : 0;
}

// The panel position that brings the middle of an entry to the selection point. With entries 100
// high and a top margin of 50, index 2 gives 100 * 2.5 + 50 = 300.
float UI_ScrollSelector::PointOf(int index) const {
  return entryHeight() * (static_cast<float>(index) + 0.5f) + topMargin();
}

float UI_ScrollSelector::panelPosition() const {
  return m_PanelScroll ? ui::RectOf(*m_PanelScroll).anchoredPosition.y : 0;
}

void UI_ScrollSelector::setPanelPosition(float y) {
  if (!m_PanelScroll) return;
  ui::RectOf(*m_PanelScroll).anchoredPosition.y = y;
}

int UI_ScrollSelector::getIntValue() const {
  int v = 0;
  const char* b = currentStringValue.data();
  // Text that does not start with a number leaves v at 0.
  std::from_chars(b, b + currentStringValue.size(), v);
  return v;
}

void UI_ScrollSelector::setValueTo(int index) {
  // An index outside the list leaves the held value as it was.
  if (index < 0 || index >= static_cast<int>(m_values.size())) return;
  auto* t = TextOf(m_values[static_cast<size_t>(index)].get());
  currentStringValue = t ? t->text : std::string();
}

void UI_ScrollSelector::repopulateValuesList() {
  m_values.clear();
  if (!m_PanelScroll) return;
  // Entries on their way out (destroyed at the end of the frame) are already switched off.
  for (auto& c : m_PanelScroll->children())
    if (c->activeSelf()) m_values.emplace_back(c.get());
}

void UI_ScrollSelector::measure() {
  panelHeight = entryHeight() * static_cast<float>(m_values.size()) + topMargin() + bottomMargin();
  if (m_PanelScroll) ui::RectOf(*m_PanelScroll).sizeDelta.y = panelHeight;
}

void UI_ScrollSelector::refresh() {
  // Wheels the gate has just filled keep their entries; only an empty one collects them from the
  // panel's children.
  if (m_values.empty()) repopulateValuesList();
  measure();
  move(PointOf(0), 40);
  // The wheel shows its first entry, and that is what it holds.
  currentIndexValue = 0;
  setValueTo(0);
}

void UI_ScrollSelector::checkPosition() {
  const int n = static_cast<int>(m_values.size());
  if (n == 0) return;
  const float h = entryHeight();
  if (panelHeight == 0) panelHeight = h * static_cast<float>(n) + topMargin() + bottomMargin();
  currentScrollPosition = panelPosition();
  const float p = currentScrollPosition;
  // Entry k owns the stretch from b(k) to b(k + 1). With three entries 100 high and a top margin
  // of 50 these are 50 to 150, 150 to 250 and 250 to 350. A position of 150 touches the first two
  // and gives index 1; 20 still gives index 0 and 500 gives index 2, because the end entries also
  // take what lies beyond them.
  const auto b = [&](int k) { return h * static_cast<float>(k) + topMargin(); };
  int match = -1;
  for (int k = 0; k < n; ++k) {
    bool hit = b(k) <= p && p <= b(k + 1);
    if (k == 0 && p <= b(1)) hit = true;
    if (k == n - 1 && p >= b(n - 1)) hit = true;
    if (hit) match = k;  // the later of two wins
  }
  if (match < 0) return;
  currentIndexValue = match;
  setValueTo(match);
  snapToPoint(h * 0.5f + b(match));
  // Told last, because the gate reads the index and text set just above.
  if (m_myAgeGate) m_myAgeGate->recalculate(myType);
}

void UI_ScrollSelector::snapToPoint(float point) {
  Debug::LogSpam("Snapping to POINT: " + std::to_string(point));
  move(point, snapTime);
}

// The index and value change at once while the panel is still moving. The gate is not told here,
// so recalculate can call this without being called back.
void UI_ScrollSelector::snapToIndex(int index) {
  const int n = static_cast<int>(m_values.size());
  if (n == 0) return;
  index = std::clamp(index, 0, n - 1);
  const float point = PointOf(index);
  Debug::LogSpam("Snapping to point in SNAPTOINDEX: " + std::to_string(point));
  currentIndexValue = index;
  setValueTo(index);
  move(point, snapTime);
}

void UI_ScrollSelector::move(float to, int frames) {
  // Two running moves would both write the panel position, so the earlier one ends first.
  StopRoutine(m_lerp);
  if (!object().activeInHierarchy() || frames <= 0) {
    setPanelPosition(to);
    return;
  }
  m_lerp = StartRoutine(Lerp(panelPosition(), to, frames));
}

// Spreads the move over a number of frames, not seconds. From 0 to 100 in 4 frames it shows 0, 25,
// 50 and 75, then lands exactly on 100.
Routine UI_ScrollSelector::Lerp(float from, float to, int frames) {
  for (int a = 0; a < frames; ++a) {
    setPanelPosition(from + (to - from) * static_cast<float>(a) / static_cast<float>(frames));
    Wait w = NextFrame();
    co_await w;
  }
  setPanelPosition(to);
}

bool UI_ScrollSelector::follow(const ui::PointerEventData& e) {
  auto* parent = m_PanelScroll ? ui::RectOf(*m_PanelScroll).parentRect() : nullptr;
  Vec2 now, press;
  // Both points are measured in the parent's space, which stays put while the panel moves under
  // the finger.
  if (!parent || !parent->ScreenPointToLocal(e.position, now, e.pressEventCamera) ||
      !parent->ScreenPointToLocal(e.pressPosition, press, e.pressEventCamera))
    return false;
  // The panel follows the finger from where it was pressed (the few pixels before a press
  // becomes a drag count too); pulled up, later entries come to the middle.
  const float top = PointOf(0) - entryHeight();
  const float bottom = PointOf(std::max(0, static_cast<int>(m_values.size()) - 1)) + entryHeight();
  // The panel may be pulled one entry past either end. With three entries 100 high and no margin,
  // the centres run from 50 to 250 and the drag from -50 to 350.
  setPanelPosition(std::clamp(dragStart_ + (now.y - press.y), top, bottom));
  return true;
}

void UI_ScrollSelector::OnBeginDrag(ui::PointerEventData&) {
  // A snap still running would pull the panel away from the finger and spoil the start position
  // read below.
  StopRoutine(m_lerp);
  dragging_ = true;
  dragStart_ = panelPosition();
}

void UI_ScrollSelector::OnDrag(ui::PointerEventData& e) {
  if (dragging_) follow(e);
}

void UI_ScrollSelector::OnEndDrag(ui::PointerEventData& e) {
  if (!dragging_) return;
  // Takes in the release point before the nearest entry is chosen.
  follow(e);
  dragging_ = false;
  checkPosition();
}

void UI_ScrollSelector::Step(int by) {
  if (m_values.empty() || by == 0) return;
  // Counts from the chosen index, not the panel position, so quick notches add up during a snap.
  // At either end the index stays where it is.
  snapToIndex(currentIndexValue + by);
  if (m_myAgeGate) m_myAgeGate->recalculate(myType);
}

void UI_ScrollSelector::OnScroll(ui::PointerEventData& e) {
  // A mouse wheel turns the wheel one entry a notch; up shows the entry before.
  if (e.scrollDelta.y != 0) Step(e.scrollDelta.y > 0 ? -1 : 1);
}

// ---- the gate ----------------------------------------------------------------------------

void UI_AgeGate::OnEnable() {
  if (Startup::s_ageGatePassed()) return;
  localisation();
  calendarObject = true;
  // The date checked is the one the wheels show: each wheel starts on its first entry,
  // 1 January of this year.
  currentYear = age_gate::Now().year;
  currentMonth = 1;
  currentDay = 1;
  // Needs currentYear, since the length of February depends on it.
  repopulateDays(currentMonth);
  repopulateMonths();
  initializeYears();
  // Comes after the lists are filled, because refresh measures them. It does not report to the
  // gate, so the date set above must match the first entries by itself.
  for (auto* w : {daySelector.get(), monthSelector.get(), yearSelector.get()})
    if (w) w->refresh();
}

void UI_AgeGate::localisation() {
  const LanguageId lang = LocalisationManager::CurrentLanguage();
  switch (lang) {
    case LanguageId::Arabic:
    case LanguageId::Hungarian:
    case LanguageId::Swedish: myDateType = dateType::YYMMDD; break;
    case LanguageId::English: myDateType = dateType::MMDDYY; break;
    default: myDateType = dateType::DDMMYY; break;
  }
  UI_ScrollSelector* order[3] = {daySelector.get(), monthSelector.get(), yearSelector.get()};
  if (myDateType == dateType::YYMMDD) {
    order[0] = yearSelector.get();
    order[1] = monthSelector.get();
    order[2] = daySelector.get();
  } else if (myDateType == dateType::MMDDYY) {
    order[0] = monthSelector.get();
    order[1] = daySelector.get();
    order[2] = yearSelector.get();
  }
  if (!order[0] || !order[1] || !order[2]) return;
  // Right-to-left readers meet the first wheel on the right.
  if (auto* row = order[0]->object().parent() ? order[0]->object().parent()->GetComponent<ui::HorizontalLayoutGroup>()
                                              : nullptr)
    row->reverseArrangement = lang == LanguageId::Arabic || lang == LanguageId::Hebrew;
  // Siblings keep their places among the row's other children.
  int first =
      std::min({order[0]->object().transform().GetSiblingIndex(), order[1]->object().transform().GetSiblingIndex(),
                order[2]->object().transform().GetSiblingIndex()});
  // Places are filled from the lowest up, so a later move does not disturb a wheel already placed.
  // With day, month and year at 2, 3 and 4, month-first order moves month to 2, which pushes day
  // to 3 and leaves year at 4.
  for (int i = 0; i < 3; ++i) {
    auto& t = order[i]->object().transform();
    if (t.GetSiblingIndex() != first + i) t.SetSiblingIndex(first + i);
  }
}

// Replaces a wheel's entries with count numbers starting at first. Years use a step of -1, so they
// run 2024, 2023, 2022 and so on.
void UI_AgeGate::fillEntries(UI_ScrollSelector* wheel, int first, int count, int step) {
  if (!wheel || !wheel->m_PanelScroll) return;
  SceneObject* panel = wheel->m_PanelScroll.get();
  std::vector<SceneObject*> old;
  // The children are copied out first, so the loop below does not depend on the panel's list while
  // entries are being removed.
  for (auto& c : panel->children()) old.push_back(c.get());
  for (auto* o : old) {
    o->SetActive(false);
    Engine::Get().Destroy(o);
  }
  wheel->m_values.clear();
  if (!dayEntryTemplate) return;
  for (int i = 0; i < count; ++i) {
    SceneObject* e = Engine::Get().Instantiate(dayEntryTemplate, panel);
    e->transform().setLocalScale({1, 1, 1});
    if (auto* t = TextOf(e)) {
      t->text = std::to_string(first + step * i);
      t->SetDirty();
    }
    wheel->m_values.emplace_back(e);
  }
  // Zero marks the height as unmeasured until measure or checkPosition works it out again.
  wheel->panelHeight = 0;
}

void UI_AgeGate::repopulateDays(int month) {
  fillEntries(daySelector.get(), 1, age_gate::DaysInMonth(currentYear, month), 1);
}

void UI_AgeGate::repopulateMonths() {
  // Month entries are the panel's own children, collected and not created.
  if (monthSelector) monthSelector->repopulateValuesList();
}

void UI_AgeGate::initializeYears() { repopulateYears(); }

void UI_AgeGate::repopulateYears() { fillEntries(yearSelector.get(), age_gate::Now().year, numberOfYears, -1); }

void UI_AgeGate::recalculate(selectorType type) {
  switch (type) {
    case selectorType::Year:
      if (yearSelector) currentYear = yearSelector->getIntValue();
      break;
    case selectorType::Month:
      // Taken from the place in the list, so the month's text need not be a number.
      if (monthSelector) currentMonth = monthSelector->getIndexValue() + 1;
      break;
    case selectorType::Day:
      if (daySelector) currentDay = daySelector->getIntValue();
      // A new day changes neither the month nor the year, so nothing is rebuilt.
      return;
    default: Debug::LogError("recalculate: unknown wheel"); return;
  }
  // A new month or year can have fewer days: rebuild them and keep the day inside.
  if (!daySelector) return;
  const int keep = daySelector->getIndexValue();
  repopulateDays(currentMonth);
  const int days = age_gate::DaysInMonth(currentYear, currentMonth);
  daySelector->measure();
  // Going from 31 January to February 2023 leaves 28 days, so the day becomes 28 and the wheel
  // moves to index 27. A day that still fits keeps its index and the panel stays where it is.
  if (currentDay > days) {
    currentDay = days;
    daySelector->snapToIndex(days - 1);
  } else {
    daySelector->currentIndexValue = std::min(keep, days - 1);
    daySelector->setValueTo(daySelector->currentIndexValue);
  }
}

void UI_AgeGate::checkAgeIsOver() {
  const int minAge = Config::instance() ? Config::instance()->m_minAge : 0;
  if (mySwitchableScreen) mySwitchableScreen->SetActive(false);
  if (age_gate::IsOldEnough(currentYear, currentMonth, currentDay, age_gate::Now(), minAge)) {
    Startup::setAgeGateState(true);
    if (successScreen) menu_ui::menu::Open(successScreen.get());
  } else {
    // After a failure the waiting action is dropped, so a later Continue has nothing to run.
    then_ = nullptr;
    if (failureScreen) menu_ui::menu::Open(failureScreen.get());
  }
}

// Runs the action straight away once the gate has been passed; otherwise keeps it, replacing one
// already waiting.
void UI_AgeGate::OpenFor(std::function<void()> then) {
  if (Startup::s_ageGatePassed()) {
    if (then) then();
    return;
  }
  then_ = std::move(then);
  SceneObject* gate = mySwitchableScreen ? mySwitchableScreen.get() : &object();
  menu_ui::menu::Open(gate);
}

void UI_AgeGate::Continue() {
  if (successScreen) menu_ui::menu::Close(successScreen.get());
  // Taken out and cleared before the call, so it runs once and an action that calls OpenFor again
  // does not have its new request wiped.
  auto then = std::move(then_);
  then_ = nullptr;
  if (then) then();
}

void UI_AgeGate::Cancel() {
  then_ = nullptr;
  menu_ui::menu::Close(mySwitchableScreen ? mySwitchableScreen.get() : &object());
}
