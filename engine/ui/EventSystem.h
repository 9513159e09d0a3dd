#pragma once
// Pointer events for the UI.
//
// Each frame (in the engine's input phase, before any Update) the event system hit-tests
// every touch, or the mouse when no finger is down, against the canvases and delivers
// enter/exit, down/up/click, begin-drag/drag/end-drag/drop and scroll to the components
// that implement the handler interfaces below. A handler is looked up from the hit object
// upwards, so a drag that a button does not take goes to the scroll view around it.
//
// Pointer ids: touches use their finger id (the first finger is 0); the mouse buttons are
// −1 (left), −2 (right), −3 (middle).
#include <string>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

struct PointerEventData {
  int pointerId = 0;
  Vec2 position;       // screen pixels, y up
  Vec2 delta;          // since the previous frame
  Vec2 pressPosition;  // where the press began
  Vec2 scrollDelta;
  Ref<SceneObject> pointerEnter;
  Ref<SceneObject> pointerPress;     // the object that got pointer-down (or takes the click)
  Ref<SceneObject> rawPointerPress;  // the object hit at the press
  Ref<SceneObject> lastPress;
  Ref<SceneObject> pointerDrag;  // the object that takes the drag
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<SceneObject>> hovered;
  const Camera* pressEventCamera = nullptr;
  const Camera* enterEventCamera = nullptr;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  float clickTime = -1;
  bool used = false;
  void Use() { used = true; }
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData&) = 0;
};
struct IDropHandler {
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData&) = 0;
};
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData&) = 0;
};
struct ISelectHandler {
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
struct IDeselectHandler {
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
// Called every frame on the selected object (text editing).
struct IUpdateSelectedHandler {
  virtual ~IUpdateSelectedHandler() = default;
  virtual void OnUpdateSelected() = 0;
};

namespace ExecuteEvents {
// Calls the handler on every active, enabled component of `o` that has it; true if any.
template <class H, class F>
bool Execute(SceneObject* o, F&& call) {
  if (!o || !o->activeInHierarchy()) return false;
  bool any = false;
  std::vector<H*> hs;
  for (auto& c : o->components())
    if (auto* h = dynamic_cast<H*>(c.get()); h && c->enabled()) hs.push_back(h);
  for (H* h : hs) {
    call(*h);
    any = true;
  }
  return any;
}
// The nearest object from `o` upwards with an active handler of type H.
template <class H>
SceneObject* GetEventHandler(SceneObject* o) {
  for (SceneObject* p = o; p; p = p->parent()) {
    if (!p->activeInHierarchy()) continue;
    for (auto& c : p->components())
      if (dynamic_cast<H*>(c.get()) && c->enabled()) return p;
  }
  return nullptr;
}
// Execute on the nearest handler upwards; returns the object that handled it.
template <class H, class F>
SceneObject* ExecuteHierarchy(SceneObject* o, F&& call) {
  SceneObject* h = GetEventHandler<H>(o);
  if (h) Execute<H>(h, call);
  return h;
}
}  // namespace ExecuteEvents

class EventSystem : public Singleton<EventSystem> {
 public:
  // Pixels a pointer moves before a press becomes a drag.
  int pixelDragThreshold = 10;
  // Seconds within which a second click on the same object counts as a double click.
  float doubleClickTime = 0.3f;

  static EventSystem* current() { return instance(); }

  // Whether the pointer with that id is over a UI object (touch 0, mouse −1).
  bool IsPointerOverGameObject(int pointerId = -1) const;
  // The app's "over UI" rule: touch 0 or mouse −1 over UI, or any object selected.
  bool IsPointerOverUI() const;

  SceneObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(SceneObject* o);

  // The pointer's data while it is known (touches: from press to release).
  const PointerEventData* GetPointer(int pointerId) const;

  // Runs one frame of pointer processing (the engine does this in its input phase).
  void Process();
  // Every raycast target under a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vec2 screen) const { return ui::RaycastAll(screen); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  PointerEventData& pointer(int id, bool& created);
  void removePointer(int id);
  void processPress(PointerEventData& p, bool pressed, bool released, bool isTouch);
  void processMove(PointerEventData& p);
  void processDrag(PointerEventData& p);
  void enterExit(PointerEventData& p, SceneObject* newEnter);
  void raycastInto(PointerEventData& p);

  std::vector<std::unique_ptr<PointerEventData>> pointers_;
  Ref<SceneObject> selected_;
  bool selecting_ = false;
  Vec2 lastMouse_{0, 0};
  bool mouseSeen_ = false;
};

// Installs the per-frame processing (once); the event system calls it when enabled.
void InstallEventProcessing();

}  // namespace engine::ui
