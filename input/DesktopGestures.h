#pragma once
// What fingers do on a touch screen, for a desktop without one. On the asset under the
// pointer: the mouse wheel, or a touchpad's pinch, scales it as a pinch does; a right-button
// drag, or a left drag begun with Shift held, turns it about its centre as a twist does (a
// part that turns under one finger turns as under one finger, within its limits). Both reach
// the same channel operations and limits as the fingers, so a scene made either way records,
// plays back and films alike. Delete or Backspace bins the asset whose face chooser is open.
// Lives on the pointer's object.
#include "engine/core/Object.h"

class DragToRotate;
class Pointer;

class DesktopGestures : public engine::Component {
 public:
  // Scale change per wheel notch, in the units of a pinch's deltaScale.
  static constexpr float kScalePerNotch = 0.1f;
  // Scale change per unit of a touchpad pinch's distance change (a fraction of the pad).
  static constexpr float kScalePerPinch = 3.0f;

  // A left drag that turns: the pointer must not also move the asset.
  bool ownsLeftButton() const { return turn_.active && turn_.button == 0; }
  bool turning() const { return turn_.active; }

  void Update() override;
  void OnDisable() override;

 private:
  struct Turn {
    bool active = false;
    int button = 0;
    bool released = false;  // the release frame still belongs to the turn
    engine::Ref<DragToRotate> channel;
    float previousAngle = 0;
  };

  void scaleStep(Pointer& pointer);
  void beginTurn(Pointer& pointer, int button);
  void turnStep(Pointer& pointer);
  void endTurn(Pointer& pointer);
  void binStep(Pointer& pointer);

  Turn turn_;
};
