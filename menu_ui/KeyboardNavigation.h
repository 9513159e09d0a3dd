#pragma once
// The keyboard's way through the screens: Escape takes the shown screen's back action (an
// open popup is answered first), Tab / Shift+Tab and the arrow keys move a focus ring over
// the buttons of the shown screen or of the topmost popup, Enter or Space presses the
// focused button. The ring is ours, not the event system's selection (a selected UI object
// keeps the pointer off the stage); any mouse press or touch puts it away. While a text
// field has focus its keys are its own.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Ui.h"

class UI_SwitchableScreen;

class KeyboardNavigation : public engine::Component {
 public:
  // What the screens around do with keys no button answers. Each returns whether it acted.
  struct Hooks {
    std::function<bool()> dismiss;  // Escape, before any back button: closes what floats on the stage
    std::function<bool()> back;     // Escape when the shown screen has no back button showing
    std::function<bool()> space;    // Space with no focused button (the record step)
  };
  Hooks hooks;

  void Update() override;
  void OnDestroy() override;

  // The buttons Tab walks, in reading order (top row first, then left to right).
  std::vector<engine::ui::Button*> Candidates() const;
  // Where keys go: the topmost open popup, else the shown screen (may be null).
  engine::SceneObject* Scope() const;
  engine::ui::Button* focused() const { return focused_.get(); }
  engine::SceneObject* ring() const { return ring_.get(); }
  void ClearFocus();
  void Focus(engine::ui::Button* b);
  // Escape's action; true when something answered it.
  bool Back();

 private:
  // Tab steps over whole lists; the arrows also walk inside the list in focus.
  void Move(int step, bool wholeLists);
  bool PressFocused();
  engine::SceneObject* Ring();
  engine::Ref<engine::ui::Button> focused_;
  engine::Ref<engine::SceneObject> ring_;
};
