#pragma once
// The gesture hub: once per frame it turns the engine's touches (with no finger down, the left
// mouse button as finger 0) into the reusable
// per-finger records and hands them to every registered recognizer.
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "input/gestures/GKAbstractGestureRecognizer.h"
#include "input/gestures/GKTouch.h"

class GestureKit : public engine::Component {
 public:
  static constexpr int maxTouchesToProcess = 2;

  GestureKit();
  ~GestureKit() override;

  // The hub; finds the scene's one or makes a surviving object "GestureKit" for it.
  static GestureKit* instance();
  static void addGestureRecognizer(std::shared_ptr<GKAbstractGestureRecognizer> recognizer);
  static void removeGestureRecognizer(const std::shared_ptr<GKAbstractGestureRecognizer>& recognizer);
  static void removeAllGestureRecognizers();
  // The hub if one exists already; never creates one (for teardown paths).
  static GestureKit* current();
  // Removes without the diagnostic when absent; the recognizer is reset.
  void removeRecognizer(const std::shared_ptr<GKAbstractGestureRecognizer>& recognizer);

  // For components owning a recognizer: makes and registers it once however often the
  // component is enabled (a second one would fire again for the same gesture), with
  // onRecognized on its recognized event.
  template <class R, class F>
  static void attachOnce(std::shared_ptr<R>& recognizer, engine::EventId& handler, F&& onRecognized) {
    if (recognizer) return;
    recognizer = std::make_shared<R>();
    handler = recognizer->gestureRecognizedEvent.Add(std::forward<F>(onRecognized));
    addGestureRecognizer(recognizer);
  }
  // The component's end: a destroyed owner's recognizer would otherwise stay registered.
  template <class R>
  static void detach(const std::shared_ptr<R>& recognizer, engine::EventId handler) {
    if (!recognizer) return;
    recognizer->gestureRecognizedEvent.Remove(handler);
    if (GestureKit* hub = current()) hub->removeRecognizer(recognizer);
  }

  const std::vector<std::shared_ptr<GKAbstractGestureRecognizer>>& recognizers() const { return _gestureRecognizers; }
  const GKTouch& cachedTouch(int fingerId) const { return *_touchCache[fingerId]; }

  void Awake() override;
  void Update() override;
  void OnApplicationQuit() override;

 private:
  void addLostTouchesToLiveTouchesList();
  // The left mouse button as finger 0 while no finger is down, so a click is a tap.
  void addMouseTouch();

  struct MouseTouch {
    bool live = false;
    engine::Vec2 position;
    double lastChange = 0;
  };
  MouseTouch mouse_;
  std::vector<std::shared_ptr<GKAbstractGestureRecognizer>> _gestureRecognizers;
  std::array<std::unique_ptr<GKTouch>, maxTouchesToProcess> _touchCache;
  GKTouchList _liveTouches;
  bool _shouldCheckForLostTouches = false;
};
