/*
 * Keeps the register of assets on the live stage and the editor's current selection. Spawning and
 * registering are separate steps: SpawnAssetByID only creates the object, and the caller
 * initialises it and then calls AddAsset. Removal goes through DeleteAsset for one asset or
 * ClearGame for all, and both leave the counters to the asset's own despawn code, which reaches
 * them through CounterFor.
 */
#include "recording/SceneObjectHandler.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "recording/AssetPointer.h"
#include "recording/SpawnableAsset.h"
#include "scene/ObjectUtils.h"

std::shared_ptr<SceneAssetObject> SceneObjectHandler::GetAssetByID(int32_t id) {
  if (m_currentList) {
    for (const auto& e : m_currentList->m_objects)
      if (e && e->m_id == id) return e;
  }
  Debug::LogError("No object found!");
  return nullptr;
}

engine::SceneObject* SceneObjectHandler::SpawnAssetByID(int32_t id) {
  auto entry = GetAssetByID(id);
  // GetAssetByID has already logged the miss.
  if (!entry) return nullptr;
  const engine::Template* t = entry->Template();
  if (!t) {
    Debug::LogError("No object found!");
    return nullptr;
  }
  return ObjectUtils::SpawnAssetDefaultOffset(*t);
}

void SceneObjectHandler::AddAsset(SpawnableAsset* asset) {
  if (!m_spawnedAssets) m_spawnedAssets = std::make_unique<std::vector<engine::Ref<SpawnableAsset>>>();
  m_spawnedAssets->emplace_back(asset);
}

void SceneObjectHandler::SelectObject(engine::SceneObject* obj) {
  // An empty current selection leaves the remembered previous one alone.
  if (m_currentSelection) m_previousSelection = m_currentSelection;
  m_currentSelection = obj;
  if (obj) {
    if (auto* asset = obj->GetComponent<SpawnableAsset>()) asset->PlayInteractSound();
  }
  if (binAnim) binAnim(true);
}

void SceneObjectHandler::DeselectObject() {
  m_previousSelection = m_currentSelection;
  m_currentSelection.reset();
  if (binAnim) binAnim(false);
}

void SceneObjectHandler::removeFromSpawned(SpawnableAsset* asset) {
  if (!m_spawnedAssets) return;
  auto& v = *m_spawnedAssets;
  v.erase(
      std::remove_if(v.begin(), v.end(), [asset](const engine::Ref<SpawnableAsset>& r) { return r.get() == asset; }),
      v.end());
}

void SceneObjectHandler::DeleteAsset() {
  engine::SceneObject* sel = m_currentSelection.get();
  if (!sel) return;
  if (auto* asset = sel->GetComponent<SpawnableAsset>()) {
    // Taken off the list before it despawns, so handlers of the despawn event no longer find it in
    // SpawnedAssets.
    removeFromSpawned(asset);
    asset->DeSpawnAsset();
  }
  DeselectObject();
  if (AssetPointer* p = AssetPointer::current()) p->PlayDeleteAsset();
}

// Leaves the selection as it is, unlike the overload without an argument.
void SceneObjectHandler::DeleteAsset(engine::SceneObject* obj) {
  if (!obj) return;
  if (auto* asset = obj->GetComponent<SpawnableAsset>()) {
    removeFromSpawned(asset);
    asset->DeSpawnAsset();
  }
}

void SceneObjectHandler::ClearGame() {
  if (!m_spawnedAssets) return;
  if (m_spawnedAssets->empty()) return;
  // The list is moved out and replaced before any asset despawns, so code run by a despawn event
  // can add or remove assets without breaking this loop.
  auto assets = std::move(*m_spawnedAssets);
  m_spawnedAssets = std::make_unique<std::vector<engine::Ref<SpawnableAsset>>>();
  for (auto& r : assets)
    if (SpawnableAsset* a = r.get()) a->DeSpawnAssetQuick();
}

// The pointer leads straight to the member, so the caller's += changes the handler's own count.
int32_t* SceneObjectHandler::CounterFor(assetType t) {
  switch (t) {
    case assetType::prop: return &m_propCount;
    case assetType::character: return &m_characterCount;
    case assetType::effect: return &m_effectCount;
    case assetType::fullscreenEffect: return &m_fulleffectCount;
    case assetType::other: return nullptr;
  }
  return nullptr;
}

std::vector<SpawnableAsset*> SceneObjectHandler::SpawnedAssets() const {
  std::vector<SpawnableAsset*> out;
  if (m_spawnedAssets)
    for (const auto& r : *m_spawnedAssets)
      if (SpawnableAsset* a = r.get()) out.push_back(a);
  return out;
}
