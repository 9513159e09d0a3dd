#pragma once
// A horizontal paging carousel: drags end on the nearest page, arrows and indicator
// buttons page it, each move slides the panel over a few frames.
#include <vector>

#include "engine/core/Event.h"

#include "engine/core/Object.h"

namespace engine::ui {
class Button;
}
class UI_CarouselButton;

class UI_Carousel : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> m_PanelScroll;
  std::vector<engine::Ref<engine::SceneObject>> m_values;
  bool zeroToPositive = true;
  std::vector<engine::Ref<UI_CarouselButton>> m_carouselButtons;
  engine::Ref<engine::SceneObject> m_leftButton, m_rightButton;
  int snapTime = 10;
  int valueCount = 0;
  float paddingLeft = 0, paddingRight = 0;
  float calcValueLength = 0;
  float panelLength = 0;
  std::vector<float> positionArray;
  float currentScrollPosition = 0;
  int currentIndexValue = 0;
  engine::RoutineHandle m_lerp;

  void OnEnable() override;
  void checkPosition();
  void shiftLeft();
  void shiftRight();
  void shiftToIndex(int index);
  void snapToPoint(float point);
  void calculateListSizes();
  void changeActiveButton();
  void CheckButtons();
  void ToggleButton(engine::SceneObject* btn, bool enabled);

 private:
  void goTo(int index);
  engine::Routine Lerp(float from, float to, int frames);
  float panelX() const;
  void setPanelX(float x);
};

class UI_CarouselButton : public engine::Component {
 public:
  engine::Ref<UI_Carousel> myCarousel;
  int index = 0;
  float normalSize = 60;
  float activeSize = 80;
  bool isActive = false;

  void Start() override;
  void changeCarouselPage();
  void setIsActive(bool value);

 private:
  bool wired_ = false;
};

// Turns the carousel's reading direction with the language: in Arabic the pages run from
// the right, the first one shown at the right end and the next ones to its left.
class UI_CarouselDirection : public engine::Component {
 public:
  engine::Ref<UI_Carousel> m_carousel;
  bool m_isReversed = false;

  void OnEnable() override;
  void OnDestroy() override;
  void ApplyLanguage();

 private:
  engine::EventId listener_ = 0;
};
