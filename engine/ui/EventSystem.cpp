/*
 * Turns mouse and touch state into handler calls on UI objects, once a frame from a callback in
 * the input phase. Process finds or creates a record for each finger or mouse button, stores its
 * position and topmost hit, then runs the press, move and drag steps on it. The hit must be
 * refreshed first, since press and move choose their targets from it. What a press stores in the
 * record (press object, drag object, click eligibility) decides what later frames send.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine::ui {

using namespace ExecuteEvents;

// The static flag keeps a second enable from adding a second callback, which would process input
// twice a frame. The callback looks up the current event system each time, so it also serves one
// created later.
void InstallEventProcessing() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Engine::Get().AddSystem(SystemPhase::Input, [] {
    EventSystem* es = EventSystem::current();
    if (es && es->isActiveAndEnabled()) es->Process();
  });
}

void EventSystem::OnEnable() { InstallEventProcessing(); }
void EventSystem::OnDisable() {
  for (auto& p : pointers_) enterExit(*p, nullptr);
  pointers_.clear();
}

PointerEventData& EventSystem::pointer(int id, bool& created) {
  for (auto& p : pointers_)
    if (p->pointerId == id) {
      created = false;
      return *p;
    }
  created = true;
  // Records are held by unique_ptr, so a reference returned here stays good when the vector grows
  // for another pointer.
  pointers_.push_back(std::make_unique<PointerEventData>());
  pointers_.back()->pointerId = id;
  return *pointers_.back();
}

void EventSystem::removePointer(int id) {
  std::erase_if(pointers_, [id](const std::unique_ptr<PointerEventData>& p) { return p->pointerId == id; });
}

const PointerEventData* EventSystem::GetPointer(int id) const {
  for (auto& p : pointers_)
    if (p->pointerId == id) return p.get();
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int id) const {
  const PointerEventData* p = GetPointer(id);
  return p && p->pointerEnter;
}

bool EventSystem::IsPointerOverUI() const {
  return IsPointerOverGameObject(0) || IsPointerOverGameObject(-1) || currentSelectedGameObject() != nullptr;
}

void EventSystem::SetSelectedGameObject(SceneObject* o) {
  if (selecting_) return;  // a select handler selecting again would recurse
  if (selected_.get() == o) return;
  selecting_ = true;
  SceneObject* old = selected_.get();
  // The selection changes before the callbacks, so both handlers already see the new one. Requests
  // made inside them are dropped, not queued. Either object may be null, in which case Execute
  // does nothing.
  selected_ = Ref<SceneObject>(o);
  Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  Execute<ISelectHandler>(o, [](ISelectHandler& h) { h.OnSelect(); });
  selecting_ = false;
}

void EventSystem::raycastInto(PointerEventData& p) {
  auto hits = ui::RaycastAll(p.position);
  p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

namespace {
// Nearest object that is an ancestor of both, counting each object as its own ancestor; null if
// either is null or they share none.
SceneObject* commonRoot(SceneObject* a, SceneObject* b) {
  if (!a || !b) return nullptr;
  for (SceneObject* x = a; x; x = x->parent())
    for (SceneObject* y = b; y; y = y->parent())
      if (x == y) return x;
  return nullptr;
}
}  // namespace

void EventSystem::enterExit(PointerEventData& p, SceneObject* newEnter) {
  if (!newEnter || !p.pointerEnter) {
    auto hovered = p.hovered;
    for (auto& h : hovered) Execute<IPointerExitHandler>(h.get(), [&](IPointerExitHandler& x) { x.OnPointerExit(p); });
    p.hovered.clear();
    if (!newEnter) {
      p.pointerEnter.reset();
      return;
    }
  }
  if (p.pointerEnter.get() == newEnter) return;
  // Objects from the common ancestor upwards stay hovered and hear nothing: moving between two
  // children of a button, one child exits, the other enters, and the button gets neither call.
  // With no old target the root is null and the whole chain is entered.
  SceneObject* root = commonRoot(p.pointerEnter.get(), newEnter);
  if (SceneObject* old = p.pointerEnter.get()) {
    for (SceneObject* t = old; t && t != root; t = t->parent()) {
      Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(p); });
      std::erase_if(p.hovered, [t](const Ref<SceneObject>& r) { return r.get() == t || !r; });
    }
  }
  p.pointerEnter = Ref<SceneObject>(newEnter);
  for (SceneObject* t = newEnter; t && t != root; t = t->parent()) {
    Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(p); });
    p.hovered.push_back(Ref<SceneObject>(t));
  }
}

void EventSystem::processPress(PointerEventData& p, bool pressed, bool released, bool isTouch) {
  SceneObject* over = p.pointerCurrentRaycast.gameObject;
  if (pressed) {
    p.eligibleForClick = true;
    // A zero delta makes processDrag return early in the press frame, so a drag starts on a later
    // frame at the earliest.
    p.delta = {};
    p.dragging = false;
    p.useDragThreshold = true;
    p.pressPosition = p.position;
    p.pointerPressRaycast = p.pointerCurrentRaycast;
    p.pressEventCamera = p.pointerCurrentRaycast.camera;
    // Pressing anything but the selected object (or nothing) drops the selection.
    if (GetEventHandler<ISelectHandler>(over) != selected_.get()) SetSelectedGameObject(nullptr);
    // Enter is sent before down, even for a finger that lands without having hovered.
    if (p.pointerEnter.get() != over) enterExit(p, over);
    SceneObject* newPressed =
        ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    // An object that only handles clicks still becomes the press target, or the release could not
    // match it.
    if (!newPressed) newPressed = GetEventHandler<IPointerClickHandler>(over);
    float now = Time::unscaledTime();
    // clickTime still holds the previous press, so the window runs from press to press: with 0.3,
    // presses at 1.0 and 1.2 on one object give clickCount 2, and one at 1.6 starts again at 1.
    if (newPressed && newPressed == p.lastPress.get() && now - p.clickTime < doubleClickTime)
      ++p.clickCount;
    else
      p.clickCount = 1;
    p.clickTime = now;
    p.pointerPress = Ref<SceneObject>(newPressed);
    p.lastPress = Ref<SceneObject>(newPressed);
    p.rawPointerPress = Ref<SceneObject>(over);
    p.pointerDrag = Ref<SceneObject>(GetEventHandler<IDragHandler>(over));
    // useDragThreshold was set to true above, so a handler that clears it here affects this press
    // only.
    if (p.pointerDrag)
      Execute<IInitializePotentialDragHandler>(
          p.pointerDrag.get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
  }
  if (released) {
    // Up goes to the object that was pressed, wherever the pointer is now; a click also needs the
    // release to be over the same click handler.
    Execute<IPointerUpHandler>(p.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    SceneObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
    if (p.pointerPress && p.pointerPress.get() == clickHandler && p.eligibleForClick) {
      Execute<IPointerClickHandler>(p.pointerPress.get(), [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    } else if (p.pointerDrag && p.dragging) {
      ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(p); });
    }
    p.eligibleForClick = false;
    p.pointerPress.reset();
    p.rawPointerPress.reset();
    if (p.pointerDrag && p.dragging)
      Execute<IEndDragHandler>(p.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.dragging = false;
    p.pointerDrag.reset();
    if (isTouch) {
      enterExit(p, nullptr);
    } else if (over != p.pointerEnter.get()) {
      enterExit(p, over);
    }
  }
}

void EventSystem::processMove(PointerEventData& p) { enterExit(p, p.pointerCurrentRaycast.gameObject); }

void EventSystem::processDrag(PointerEventData& p) {
  if (!p.IsPointerMoving() || !p.pointerDrag) return;
  if (!p.dragging) {
    Vec2 d = p.pressPosition - p.position;
    float t = static_cast<float>(pixelDragThreshold);
    // Squared lengths avoid a square root. With a threshold of 10, a move of (6, 8) gives 36 + 64
    // = 100 and starts the drag.
    if (!p.useDragThreshold || d.x * d.x + d.y * d.y >= t * t) {
      Execute<IBeginDragHandler>(p.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
      p.dragging = true;
    }
  }
  if (p.dragging && p.pointerDrag) {
    // When another object takes the drag, such as a scroll view around a button, the pressed one
    // gets its up now and loses the click. If both are the same object, a click stays possible on
    // release.
    if (p.pointerPress.get() != p.pointerDrag.get()) {
      Execute<IPointerUpHandler>(p.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
      p.eligibleForClick = false;
      p.pointerPress.reset();
      p.rawPointerPress.reset();
    }
    Execute<IDragHandler>(p.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(p); });
  }
}

void EventSystem::Process() {
  Vec2 mp = Input::mousePosition();
  bool anyButton = Input::GetMouseButton(0) || Input::GetMouseButton(1) || Input::GetMouseButton(2) ||
                   Input::GetMouseButtonUp(0) || Input::GetMouseButtonUp(1) || Input::GetMouseButtonUp(2);
  Vec2 wheel = Input::mouseScrollDelta();
  bool fingers = Input::touchCount() > 0;
  if (!fingers) {
    if (!(mp == lastMouse_) || anyButton || wheel.x != 0 || wheel.y != 0) mouseSeen_ = true;
    lastMouse_ = mp;
  }
  // Hit tests need this frame's layout; without any pointer there is nothing to test.
  if (fingers || mouseSeen_) Canvas::UpdateAll();
  if (Input::touchCount() > 0) {
    std::vector<Touch> touches = Input::touches();
    for (const Touch& t : touches) {
      bool created = false;
      PointerEventData& p = pointer(t.fingerId, created);
      p.delta = created ? Vec2{} : t.position - p.position;
      p.position = t.position;
      bool pressed = t.phase == TouchPhase::Began;
      bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      if (created && !pressed && !released) pressed = true;  // a finger we never saw begin
      raycastInto(p);
      processPress(p, pressed, released, true);
      // On release processPress has already ended the drag and cleared the hover, so a move here
      // would enter the object again.
      if (!released) {
        processMove(p);
        processDrag(p);
      } else {
        removePointer(t.fingerId);
      }
    }
  } else {
    if (mouseSeen_) {
      for (int b = 0; b < 3; ++b) {
        int id = -1 - b;
        bool created = false;
        if (b > 0 && !Input::GetMouseButton(b) && !Input::GetMouseButtonUp(b) && !GetPointer(id)) continue;
        PointerEventData& p = pointer(id, created);
        p.delta = created ? Vec2{} : mp - p.position;
        p.position = mp;
        raycastInto(p);
        processPress(p, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        if (b == 0) {
          processMove(p);
          if (wheel.x != 0 || wheel.y != 0) {
            p.scrollDelta = wheel;
            ExecuteHierarchy<IScrollHandler>(p.pointerCurrentRaycast.gameObject,
                                             [&](IScrollHandler& h) { h.OnScroll(p); });
          }
        }
        processDrag(p);
      }
    }
  }
  // Runs after the pointer events, so an object selected this frame is updated this frame, and it
  // runs without any pointer too.
  Execute<IUpdateSelectedHandler>(selected_.get(), [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
}

}  // namespace engine::ui
