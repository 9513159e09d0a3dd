#pragma once
// What the placed assets, their channels and the scene object handler need from the pointer
// that drives them: which channels it holds, the selection outline, the delete feedback,
// the emote menu and the deselect broadcast. The pointer (input/) sits above the recorder
// and implements this; it is found among the live scene's active components, as a
// singleton is.
#include "engine/core/Event.h"

class InteractObject;

class AssetPointer {
 public:
  using d_holder = engine::Event<>;

  // Every placed asset subscribes its deselect operation; the pointer never raises it.
  static d_holder e_deselected;

  // The live scene's pointer; null when there is none.
  static AssetPointer* current();

  virtual ~AssetPointer() = default;

  // The channel the pointer is rotating or scaling now.
  virtual bool IsRotationTarget(const InteractObject* channel) const = 0;
  virtual bool IsScaleTarget(const InteractObject* channel) const = 0;
  virtual void ClearSelectionImage() = 0;
  virtual void PlayDeleteAsset() = 0;
  virtual bool m_hasEmoteUI() const = 0;
  virtual void CancelEmoteUI() = 0;
};
