/*
 * Places copies of templates in the scene and supplies the random numbers for it, all drawn from
 * one shared generator.
 */
#include "scene/ObjectUtils.h"

#include <random>

#include "startup/config/Config.h"

namespace {
// Created on first use with a random seed; SeedRandom makes the sequence repeatable from then on.
std::mt19937& rng() {
  static std::mt19937 r{std::random_device{}()};
  return r;
}
}  // namespace

namespace ObjectUtils {

float RandomRange(float lo, float hi) {
  // Written as a negation so that a NaN bound also returns lo, as an empty or reversed range does.
  if (!(hi > lo)) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(rng());
}

int RandomInt(int lo, int hi) {
  // `hi` is exclusive, so (3, 4) can only give 3 and returns it without advancing the generator.
  if (hi <= lo + 1) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(rng());
}

void SeedRandom(unsigned seed) { rng().seed(seed); }

engine::SceneObject* SpawnAsset(const engine::Template& t) { return SpawnAsset(t, engine::Vec3{}); }

engine::SceneObject* SpawnAsset(const engine::Template& t, engine::Vec3 position) {
  return engine::Engine::Get().Instantiate(t, position, engine::Quat::identity());
}

engine::SceneObject* SpawnAssetDefaultOffset(const engine::Template& t) {
  const Config* c = Config::instance();
  const float offset = c ? c->m_spawnOffset : 1.0f;
  // Both draws advance the shared generator; dropping the second would change later values for a
  // given seed.
  const float r = RandomRange(-offset, offset);
  (void)RandomRange(-offset, offset);  // drawn and not used, as the placement always did
  return SpawnAsset(t, engine::Vec3{r, 0, 10});
}

engine::SceneObject* SpawnAsset(const engine::Template& t, engine::SceneObject& parent) {
  return SpawnAsset(t, parent.transform().position());
}

engine::SceneObject* SpawnAndParent(const engine::Template& t, engine::SceneObject& parent) {
  engine::SceneObject* o = SpawnAsset(t, parent.transform().position());
  if (o) o->transform().SetParent(&parent.transform(), true);
  return o;
}

engine::SceneObject* SpawnAndParentUI(const engine::Template& t, engine::SceneObject& parent) {
  engine::SceneObject* o = SpawnAsset(t, parent.transform().position());
  // The world position becomes the local one: under an unrotated, unscaled parent at x = 5 the
  // copy ends up at x = 10.
  if (o) o->transform().SetParent(&parent.transform(), false);
  return o;
}

}  // namespace ObjectUtils
