/*
 * Builds the test cast in code as engine templates, each a function that adds pictures, colliders
 * and drag components to the root object it is given. assetRoot lays the base that fox, owl, ball
 * and stars share, and face adds a head whose display finds its emote pictures through the
 * SpawnableAsset above it. The sparkle and sound templates are looked up by name while an asset is
 * being built, so they must be registered by then or its effect fields are left untouched.
 */
#include "tests/support/cast/TestAssets.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Drawables.h"
#include "input/Pointer.h"
#include "recording/DragToMove.h"
#include "recording/DragToRotate.h"
#include "recording/DragToScale.h"
#include "recording/SpawnableAsset.h"

using engine::SceneObject;

namespace {

// `art` is a bare name: "fox_body" loads art/test/fox_body.png. Outlines use order -1, bodies 0,
// heads 1 and the wing 2.
engine::SpriteRenderer* addSprite(SceneObject& o, const char* art, int order) {
  auto* r = o.AddComponent<engine::SpriteRenderer>();
  r->sprite = engine::Textures::LoadSprite(std::string("art/test/") + art + ".png");
  r->sortingOrder = order;
  return r;
}

SceneObject* child(SceneObject& parent, const char* name, engine::Vec3 local) {
  SceneObject* c = engine::Engine::Get().CreateObject(name, &parent);
  c->transform().setLocalPosition(local);
  return c;
}

// Root of every test asset: body picture, a collider to pick and bound it, the asset
// component with its effect templates and an outline.
SpawnableAsset* assetRoot(SceneObject& root, const char* body, const char* outline, float radius) {
  addSprite(root, body, 0);
  root.AddComponent<engine::CircleCollider>(radius);
  auto* asset = root.AddComponent<SpawnableAsset>();
  if (const auto* t = engine::Engine::Get().FindTemplate("test_sparkle")) asset->m_particles = *t;
  if (const auto* t = engine::Engine::Get().FindTemplate("test_sound_source")) {
    asset->m_entrySound = *t;
    asset->m_exitSound = *t;
  }
  SceneObject* o = child(root, "Outline", {0, 0, 0.01f});
  // Only the outline's renderer is switched off; its object stays in m_outlines, ready to be
  // shown.
  addSprite(*o, outline, -1)->setEnabled(false);
  asset->m_outlines.emplace_back(o);
  return asset;
}

void face(SceneObject& root, engine::Vec3 at) {
  SceneObject* head = child(root, "Head", at);
  auto* display = head->AddComponent<TestEmoteDisplay>();
  display->head = head->AddComponent<engine::SpriteRenderer>();
  display->head->sortingOrder = 1;
}

}  // namespace

void TestEmoteDisplay::ShowEmote(int32_t id) {
  // The id is stored before the checks, so CurrentEmote reports it even when no picture fits. With
  // three pictures, ids 0 to 2 change the face, while -1 or 3 only change `current`.
  current = id;
  auto* asset = object().GetComponentInParent<SpawnableAsset>();
  if (!head || !asset || !asset->m_data) return;
  const auto& pics = asset->m_data->m_emotes;
  if (id >= 0 && id < static_cast<int32_t>(pics.size())) head->sprite = pics[static_cast<size_t>(id)];
}

void TestEmoteDisplay::SpawnUI() {
  menuOpen = true;
  ++spawnCount;
}

void TestEmoteDisplay::OnEnable() {
  // A second subscription would overwrite sub_ and leave the first handler with no token to remove
  // it by.
  if (subscribed_) return;
  sub_ = Pointer::e_endholding.Add([this] { menuOpen = false; });
  subscribed_ = true;
}

// The handler captures `this`, so it must be removed before the display goes away.
void TestEmoteDisplay::OnDisable() {
  if (!subscribed_) return;
  Pointer::e_endholding.Remove(sub_);
  subscribed_ = false;
}

void RegisterTestAssets() {
  auto& e = engine::Engine::Get();
  e.RegisterTemplate({"test_sparkle", [](SceneObject& root) {
                        auto* ps = root.AddComponent<engine::ParticleSystem>();
                        // With no play on awake and a zero rate, particles come only from the
                        // burst entry, once the system is played.
                        ps->playOnAwake = false;
                        ps->rateOverTime = 0;
                        ps->bursts = {{0, 12}};
                        ps->texture = engine::Textures::Load("art/test/sparkle.png");
                      }});
  e.RegisterTemplate({"test_sound_source", [](SceneObject& root) { root.AddComponent<engine::AudioSource>(); }});

  // Fox: moves, turns with two fingers and pinches, all on the root.
  e.RegisterTemplate({"test_fox", [](SceneObject& root) {
                        assetRoot(root, "fox_body", "fox_outline", 1.0f);
                        root.AddComponent<DragToMove>();
                        auto* rot = root.AddComponent<DragToRotate>();
                        rot->usesMultiTouch = true;
                        root.AddComponent<DragToScale>();
                        face(root, {0, 0.6f, -0.01f});
                      }});
  // Owl: moves and pinches on the root; its wing turns by one-finger drag, up to 30 degrees.
  e.RegisterTemplate({"test_owl", [](SceneObject& root) {
                        assetRoot(root, "owl_body", "owl_outline", 1.0f);
                        root.AddComponent<DragToMove>();
                        root.AddComponent<DragToScale>();
                        // The wing's circle spans x from 0.8 to 1.6 and so overlaps the body's
                        // radius of 1.0; its z of -0.02 puts it in front of the body for a camera
                        // on the negative side.
                        SceneObject* wing = child(root, "Wing", {1.2f, 0, -0.02f});
                        addSprite(*wing, "owl_wing", 2);
                        wing->AddComponent<engine::CircleCollider>(0.4f);
                        auto* rot = wing->AddComponent<DragToRotate>();
                        // The rotation is aimed at the wing itself, so the root and the face keep
                        // their angle.
                        rot->m_parent = wing;
                        rot->positiveRotationLimit = 30;
                        rot->negativeRotationLimit = 0;
                        face(root, {0, 0.7f, -0.01f});
                      }});
  e.RegisterTemplate({"test_ball", [](SceneObject& root) {
                        assetRoot(root, "ball", "ball_outline", 0.6f);
                        root.AddComponent<DragToMove>();
                      }});
  e.RegisterTemplate({"test_stars", [](SceneObject& root) {
                        // The same picture serves as both body and outline.
                        assetRoot(root, "stars", "stars", 0.8f);
                        root.AddComponent<DragToMove>();
                        root.AddComponent<DragToScale>();
                      }});
}
