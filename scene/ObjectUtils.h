#pragma once
// Making copies of templates in the scene. Every copy starts with the identity rotation.
#include "engine/core/Engine.h"

namespace ObjectUtils {

engine::SceneObject* SpawnAsset(const engine::Template& t);
engine::SceneObject* SpawnAsset(const engine::Template& t, engine::Vec3 position);
// At (r, 0, 10), r uniform in [-Config.m_spawnOffset, +Config.m_spawnOffset].
engine::SceneObject* SpawnAssetDefaultOffset(const engine::Template& t);
engine::SceneObject* SpawnAsset(const engine::Template& t, engine::SceneObject& parent);
// At the parent's world position, as its child keeping that world position.
engine::SceneObject* SpawnAndParent(const engine::Template& t, engine::SceneObject& parent);
// At the parent's world position, then parented keeping the local position (interface items).
engine::SceneObject* SpawnAndParentUI(const engine::Template& t, engine::SceneObject& parent);

// Uniform in [lo, hi]; the one random source of the scene code, seedable for tests.
float RandomRange(float lo, float hi);
int RandomInt(int loInclusive, int hiExclusive);
void SeedRandom(unsigned seed);

}  // namespace ObjectUtils
