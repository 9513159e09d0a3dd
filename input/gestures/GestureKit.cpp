/*
 * Gathers the frame's touches into one list and hands it to the registered recognizers. Update
 * takes real fingers first, else the mouse as finger 0, else, once after the last touch, an Ended
 * for records that did not get one. The records are cached by finger id and reused, so pointers to
 * them stay good between frames. The static functions share one reference to the hub, which
 * instance() fills on demand and quitting clears.
 */
#include "input/gestures/GestureKit.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace {
engine::Ref<GestureKit>& instanceRef() {
  static engine::Ref<GestureKit> r;
  return r;
}
}  // namespace

GestureKit::GestureKit() {
  for (int i = 0; i < maxTouchesToProcess; ++i) _touchCache[i] = std::make_unique<GKTouch>(i);
  _liveTouches.reserve(maxTouchesToProcess);
}

GestureKit::~GestureKit() = default;

GestureKit* GestureKit::instance() {
  // The stored hub comes first, then one already in the scene, then a new one that outlives scene
  // changes.
  if (GestureKit* g = instanceRef().get()) return g;
  GestureKit* found = engine::Engine::Get().FindObjectOfType<GestureKit>(false);
  if (!found) {
    engine::SceneObject* o = engine::Engine::Get().CreateObject("GestureKit");
    found = o->AddComponent<GestureKit>();
    o->DontDestroyOnLoad();
  }
  instanceRef() = engine::Ref<GestureKit>(found);
  return found;
}

void GestureKit::Awake() {
  if (!instanceRef()) instanceRef() = engine::Ref<GestureKit>(this);
}

void GestureKit::OnApplicationQuit() {
  // A hub that is not the registered one leaves the reference alone. Once it is cleared, current()
  // returns null and timers stopped later skip the hub.
  if (instanceRef().get() == this) instanceRef().reset();
}

void GestureKit::addGestureRecognizer(std::shared_ptr<GKAbstractGestureRecognizer> recognizer) {
  if (!recognizer) return;
  instance()->_gestureRecognizers.push_back(std::move(recognizer));
}

void GestureKit::removeGestureRecognizer(const std::shared_ptr<GKAbstractGestureRecognizer>& recognizer) {
  auto& list = instance()->_gestureRecognizers;
  auto it = std::find(list.begin(), list.end(), recognizer);
  // A null argument ends here, since addGestureRecognizer lets none into the list; the reset below
  // relies on that.
  if (it == list.end()) {
    Debug::LogSpam("Trying to remove gesture recognizer that has not been added: " +
                   (recognizer ? recognizer->ToString() : std::string("null")));
    return;
  }
  // Drops the tracked touches, so that a recognizer added again later does not resume in
  // mid-gesture.
  recognizer->reset();
  list.erase(it);
}

GestureKit* GestureKit::current() { return instanceRef().get(); }

void GestureKit::removeRecognizer(const std::shared_ptr<GKAbstractGestureRecognizer>& recognizer) {
  // Works on this hub without creating one, and is silent if the recognizer is not listed.
  auto it = std::find(_gestureRecognizers.begin(), _gestureRecognizers.end(), recognizer);
  if (it == _gestureRecognizers.end()) return;
  recognizer->reset();
  _gestureRecognizers.erase(it);
}

void GestureKit::removeAllGestureRecognizers() { instance()->_gestureRecognizers.clear(); }

void GestureKit::Update() {
  const int count = engine::Input::touchCount();
  if (count > 0) {
    // A finger takes over from the mouse: the record is the finger's from now on.
    mouse_.live = false;
    _shouldCheckForLostTouches = true;
    const int n = std::min(count, maxTouchesToProcess);
    for (int i = 0; i < n; ++i) {
      // Records are picked by finger id, not by i; a finger whose id lies beyond the cache is left
      // out.
      const engine::Touch& t = engine::Input::GetTouch(i);
      if (t.fingerId >= 0 && t.fingerId < maxTouchesToProcess)
        _liveTouches.push_back(&_touchCache[t.fingerId]->populateWithTouch(t));
    }
  } else if (mouse_.live || engine::Input::GetMouseButtonDown(0)) {
    addMouseTouch();
  } else if (_shouldCheckForLostTouches) {
    addLostTouchesToLiveTouchesList();
    _shouldCheckForLostTouches = false;
  }
  if (_liveTouches.empty()) return;
  // Handlers may register or remove recognizers: iterate over this frame's list.
  const auto snapshot = _gestureRecognizers;
  // The copy's shared pointers keep a recognizer alive that a handler removes; it still gets its
  // turn this frame, while one added now waits for the next.
  for (const auto& r : snapshot) r->recognizeTouches(_liveTouches);
  _liveTouches.clear();
}

void GestureKit::addLostTouchesToLiveTouchesList() {
  for (auto& t : _touchCache) {
    if (t->phase != engine::TouchPhase::Ended) {
      Debug::LogSpam("found a touch that the engine did not end: " + t->ToString());
      // Also keeps the record from being found again; logged first, so that the text shows the old
      // phase.
      t->phase = engine::TouchPhase::Ended;
      _liveTouches.push_back(t.get());
    }
  }
}

void GestureKit::addMouseTouch() {
  const double now = engine::Time::unscaledTime();
  const engine::Vec2 at = engine::Input::mousePosition();
  engine::Touch t;
  t.fingerId = 0;
  t.position = at;
  // A press carries no delta, so the touch does not seem to jump from where the mouse was last
  // used.
  if (engine::Input::GetMouseButtonDown(0)) {
    t.phase = engine::TouchPhase::Began;
    mouse_ = {true, at, now};
  } else {
    t.deltaPosition = at - mouse_.position;
    // A button no longer held counts as released even without an up event this frame: a click
    // pressed and released within one frame gets Began now and Ended on the next.
    const bool released = engine::Input::GetMouseButtonUp(0) || !engine::Input::GetMouseButton(0);
    const bool moved = !(at == mouse_.position);
    t.phase = released ? engine::TouchPhase::Ended : moved ? engine::TouchPhase::Moved : engine::TouchPhase::Stationary;
    if (released || moved) {
      // Time since the last change, not the last frame: pressed at 1.0, still at 1.1 and moved at
      // 1.2 gives 0.2.
      t.deltaTime = static_cast<float>(now - mouse_.lastChange);
      mouse_.lastChange = now;
    }
    mouse_.position = at;
    mouse_.live = !released;
  }
  _shouldCheckForLostTouches = true;
  _liveTouches.push_back(&_touchCache[0]->populateWithTouch(t));
}
