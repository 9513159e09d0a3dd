#pragma once
// The one barrier between a child and the outside world: a grown-up turns three wheels (day,
// month, year) to a birth date, and only a date at least Config.m_minAge years back lets
// them on. The pass is remembered (Startup.setAgeGateState), so it is asked once.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"

class UI_AgeGate;

// A calendar date and a time of day, local time.
struct AgeGateClock {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

namespace age_gate {
// Days in `month` (1-12) of `year`, Gregorian.
int DaysInMonth(int year, int month);
// Whether a birth at midnight on the date (year, month, day) lies before `now` less
// `minAge` years (29 February less whole years falls on 28 February in other years).
bool IsOldEnough(int year, int month, int day, const AgeGateClock& now, int minAge);
// Now, in local time; tests replace the clock (an empty one restores the real one).
AgeGateClock Now();
void SetClock(std::function<AgeGateClock()> clock);
}  // namespace age_gate

enum class selectorType { Year = 0, Month = 1, Day = 2 };

// One wheel: a vertical panel of entries moved by drags; a drag ends on the entry nearest
// the middle, which snaps there and tells the age gate.
class UI_ScrollSelector : public engine::Component,
                          public engine::ui::IBeginDragHandler,
                          public engine::ui::IDragHandler,
                          public engine::ui::IEndDragHandler,
                          public engine::ui::IScrollHandler {
 public:
  std::vector<engine::Ref<engine::SceneObject>> m_values;
  engine::Ref<engine::SceneObject> m_PanelScroll;
  engine::Ref<UI_AgeGate> m_myAgeGate;
  selectorType myType = selectorType::Day;
  int snapTime = 8;
  float panelHeight = 0;
  float currentScrollPosition = 0;
  std::string currentStringValue;
  int currentIndexValue = 0;
  engine::RoutineHandle m_lerp;

  void checkPosition();
  void refresh();
  void snapToPoint(float point);
  void snapToIndex(int index);
  std::string getStringValue() const { return currentStringValue; }
  int getIntValue() const;
  int getIndexValue() const { return currentIndexValue; }
  void setValueTo(int index);
  void repopulateValuesList();

  // Turns the wheel `by` entries (the mouse wheel, a tap on the entry above or below, a key).
  void Step(int by);
  // Where entry `index` stands centred (the panel's height then).
  float PointOf(int index) const;
  float panelPosition() const;
  // Sizes the panel to its entries (panelHeight).
  void measure();

  void OnBeginDrag(engine::ui::PointerEventData& e) override;
  void OnDrag(engine::ui::PointerEventData& e) override;
  void OnEndDrag(engine::ui::PointerEventData& e) override;
  void OnScroll(engine::ui::PointerEventData& e) override;

 private:
  float entryHeight() const;
  float topMargin() const;
  float bottomMargin() const;
  void setPanelPosition(float y);
  void move(float to, int frames);
  engine::Routine Lerp(float from, float to, int frames);
  bool follow(const engine::ui::PointerEventData& e);
  bool dragging_ = false;
  float dragStart_ = 0;
};

class UI_AgeGate : public engine::Component {
 public:
  enum class dateType { DDMMYY = 0, MMDDYY = 1, YYMMDD = 2 };

  engine::Ref<engine::SceneObject> manager;
  engine::Ref<UI_ScrollSelector> daySelector, monthSelector, yearSelector;
  engine::Ref<engine::SceneObject> mySwitchableScreen, successScreen, failureScreen;
  int numberOfYears = 100;
  engine::Template dayEntryTemplate;
  bool calendarObject = false;  // the Gregorian calendar is made (a flag: the maths is in age_gate)
  int currentDay = 1, currentMonth = 1, currentYear = 1970;
  dateType myDateType = dateType::DDMMYY;

  void OnEnable() override;
  void checkAgeIsOver();
  void recalculate(selectorType type);
  void repopulateDays(int month);
  void repopulateMonths();
  void initializeYears();
  void repopulateYears();
  void localisation();

  // Opens the gate and runs `then` once a grown-up has passed it (at once when passed
  // before). A failure or a close drops it.
  void OpenFor(std::function<void()> then);
  // The success screen's button: closes it and goes on to what the gate was opened for.
  void Continue();
  // Closes the gate without a check (its close button).
  void Cancel();

 private:
  void fillEntries(UI_ScrollSelector* wheel, int first, int count, int step);
  std::function<void()> then_;
};
