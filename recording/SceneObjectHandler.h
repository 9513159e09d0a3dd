#pragma once
// Keeps track of the assets placed in the live scene: spawning by catalogue id, the
// current and previous selection, deleting, clearing, and the per-type counters.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Singleton.h"
#include "scene/SceneAssetLibrary.h"

class SpawnableAsset;

class SceneObjectHandler : public engine::Singleton<SceneObjectHandler> {
 public:
  std::shared_ptr<SceneAssetLibrary> m_currentList;
  engine::Ref<engine::SceneObject> m_currentSelection;
  engine::Ref<engine::SceneObject> m_previousSelection;
  // Absent until the first asset is added (ClearGame tells absent from empty).
  std::unique_ptr<std::vector<engine::Ref<SpawnableAsset>>> m_spawnedAssets;
  engine::Ref<engine::SceneObject> m_spawnArea;
  int32_t m_characterCount = 0;
  int32_t m_propCount = 0;
  int32_t m_effectCount = 0;
  int32_t m_fulleffectCount = 0;
  // The editor's asset bar, when the editor screen is there: its bin grows while an asset is
  // selected, and a drag on the stage hides its filter menu.
  std::function<void(bool big)> binAnim;
  std::function<void()> filterOut;

  // A copy of the entry's template at the default spawn position, not yet initialised
  // or registered; null (and "No object found!") for an unknown id.
  engine::SceneObject* SpawnAssetByID(int32_t id);
  std::shared_ptr<SceneAssetObject> GetAssetByID(int32_t id);
  void AddAsset(SpawnableAsset* asset);
  void SelectObject(engine::SceneObject* obj);
  void DeselectObject();
  void DeleteAsset();
  void DeleteAsset(engine::SceneObject* obj);
  void ClearGame();

  // The counter an asset of this type occupies; null for `other`.
  int32_t* CounterFor(assetType t);
  // Registered assets that still exist.
  std::vector<SpawnableAsset*> SpawnedAssets() const;

 private:
  void removeFromSpawned(SpawnableAsset* asset);
};
