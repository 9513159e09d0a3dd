#include "recording/AssetPointer.h"

#include "engine/core/Engine.h"

AssetPointer::d_holder AssetPointer::e_deselected;

AssetPointer* AssetPointer::current() {
  // Cached like engine::Singleton: looked up again only once the cached one is destroyed.
  static engine::Ref<engine::Component> cache;
  if (engine::Component* c = cache.get()) return dynamic_cast<AssetPointer*>(c);
  AssetPointer* found = engine::Engine::Get().FindObjectOfType<AssetPointer>(false);
  cache = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(found));
  return found;
}
