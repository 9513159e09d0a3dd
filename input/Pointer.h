#pragma once
// Turns the primary pointer (first finger, or the left mouse button) into operations on the
// placed assets: select on press, drag, one-finger rotate, drop on release, emote menu on
// a tap, and closing that menu when a drag starts or the selection changes.
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "engine/physics/Physics.h"
#include "input/gestures/GKTapRecognizer.h"
#include "recording/AssetPointer.h"

class DragToMove;
class DragToRotate;
class DragToScale;
class EmoteDisplay;
namespace engine {
class ParticleSystem;
}

class Pointer : public engine::Singleton<Pointer>, public AssetPointer {
 public:
  using d_holder = engine::Event<>;

  engine::Ref<DragToMove> m_moveable;
  engine::Ref<DragToRotate> m_rotateable;
  engine::Ref<DragToScale> m_scaleable;
  engine::Vec3 m_offset{};
  engine::Ref<engine::SceneObject> m_background;  // scene: the background's collider object
  engine::Vec3 m_mousePosition{};
  engine::Ref<engine::ParticleSystem> m_assetDelete;  // scene: the delete effect
  engine::Ref<EmoteDisplay> m_currentEmote;
  std::shared_ptr<GKTapRecognizer> recognizer;
  float mouseDelta = 0;
  engine::Vec2 lastMousePosition{};

  static d_holder e_endholding;
  // e_deselected comes from AssetPointer: the placed assets subscribe to it there.

  bool m_hasEmoteUI() const override { return hasEmoteUI_; }
  bool m_isTouch() const { return isTouch_; }

  void CancelEmoteUI() override;
  void SpawnEmoteUI();
  void ClearSelectionImage() override;
  void SpawnSelectImage();
  void PlayDeleteAsset() override;
  bool IsRotationTarget(const InteractObject* channel) const override;
  bool IsScaleTarget(const InteractObject* channel) const override;
  void DoMove(engine::Vec3 pos);
  void DoRotate(engine::Vec3 pos);

  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void raise(engine::SceneObject* obj);
  void touchStep(engine::SceneObject* obj, engine::Vec3 p);
  void mouseStep(engine::SceneObject* obj, engine::Vec3 p);
  void startMove(engine::SceneObject* obj, engine::Vec3 p);
  void startRotate(engine::SceneObject* obj);
  void startScale(engine::SceneObject* obj);
  void cancelInput();
  void CheckForDeslection();
  // The UI event system reports pointer 0 (first touch) or -1 (left button) over an
  // element, or has a selected element; without an event system nothing is over UI.
  static bool pointerOverUI();

  float m_uiCancelDistance = 0.05f;
  engine::Vec2 dragStart_{};  // where the pointer pressed the asset being moved
  bool isTouch_ = false;
  bool hasEmoteUI_ = false;
  engine::EventId tapSub_ = 0;
};
