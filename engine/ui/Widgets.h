#pragma once
// Selectables: buttons, toggles and scrollbars with colour-tint or sprite-swap looks.
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.0f;
};

struct SpriteState {
  SpritePtr highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

// Trigger names an Animator on the selectable's object gets for each look.
struct AnimationTriggers {
  std::string normalTrigger = "Normal";
  std::string highlightedTrigger = "Highlighted";
  std::string pressedTrigger = "Pressed";
  std::string selectedTrigger = "Selected";
  std::string disabledTrigger = "Disabled";
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None, ColorTint, SpriteSwap, Animation };
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  AnimationTriggers animationTriggers;
  Ref<Graphic> targetGraphic;  // defaults to the Graphic on the same object
  // Whether a press selects this object (the event system's current selection).
  bool selectOnPress = true;

  bool interactable() const { return interactable_; }
  // Turning it off drops the pressed look; off then on shows the normal look again.
  void setInteractable(bool on);
  // Interactable here and in every canvas group above.
  bool IsInteractable() const;
  State currentState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 protected:
  void applyState(bool instant = false);
  Graphic* graphic() const;
  bool interactable_ = true;
  bool pointerInside_ = false, pointerDown_ = false, hasSelection_ = false;
  SpritePtr normalSprite_;
  bool spriteCaptured_ = false;
  State shown_ = State::Normal;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // What a click does (tests, keyboard submit).
  void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // the check mark, shown while on
  Ref<ToggleGroup> group;
  Event<bool> onValueChanged;
  bool isOn() const { return isOn_; }
  void setIsOn(bool on) { set(on, true); }
  void SetIsOnWithoutNotify(bool on) { set(on, false); }
  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;

 private:
  friend class ToggleGroup;
  void set(bool on, bool notify);
  bool isOn_ = true;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
};

class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float size = 0.2f;      // handle length as a part of the track
  int numberOfSteps = 0;  // 0: continuous
  Event<float> onValueChanged;

  float value() const { return value_; }
  void setValue(float v) { set(v, true); }
  void SetValueWithoutNotify(float v) { set(v, false); }
  bool vertical() const { return direction == Direction::BottomToTop || direction == Direction::TopToBottom; }
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void LateUpdate() override;

 private:
  void set(float v, bool notify);
  void moveTo(Vec2 screen, const Camera* cam, bool keepGrab);
  float value_ = 0;
  Vec2 grabOffset_{};
};

}  // namespace engine::ui
