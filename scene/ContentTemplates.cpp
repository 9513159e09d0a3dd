/*
 * Turns catalogue JSON into engine templates that build characters, props, effects and background
 * overlays. An asset entry is read once into a spec, with its pictures and textures loaded, and
 * the registered lambda keeps that spec and builds a fresh object tree from it for an instance.
 * Numbers are clamped as they are read, so the building code works on bounded values without
 * checking them again. The shared templates (spawn puff, entry and exit sounds, out-of-bounds
 * triggers) are registered just before the assets. The overlay hook and the shared clips live in
 * function-local statics that the templates consult while building, not at registration.
 */
#include "scene/ContentTemplates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "diagnostics/Debug.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioDecode.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SortingGroup.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Paths.h"
#include "engine/render/Drawables.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/DragToMove.h"
#include "recording/DragToRotate.h"
#include "recording/DragToScale.h"
#include "recording/Motion_Handler.h"
#include "recording/Motion_Limb.h"
#include "recording/SpawnableAsset.h"
#include "scene/HeadEmoteDisplay.h"
#include "scene/SceneEffectComponents.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using nlohmann::json;

namespace {
constexpr int kEffectOrder = 3;  // effects draw over characters and props

// A missing, non-numeric or non-finite value gives the fallback, while a finite one out of range
// is pulled to the nearest limit: a radius of 50 read with limits 0.05 to 20 becomes 20. The
// fallback itself is not clamped. A container that is not an object has no keys to find, so it
// gives the fallback too.
float num(const json& j, const char* key, float fallback, float lo = -1e4f, float hi = 1e4f) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  const float v = it->get<float>();
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Both components must be finite numbers in an array of exactly two; one bad component discards
// the pair, so a value never mixes read and fallback parts. Components are limited to -100..100,
// but the fallback is returned as given.
Vec2 vec2(const json& j, const char* key, Vec2 fallback = {}) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
    return fallback;
  Vec2 v{(*it)[0].get<float>(), (*it)[1].get<float>()};
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return fallback;
  return {std::clamp(v.x, -100.0f, 100.0f), std::clamp(v.y, -100.0f, 100.0f)};
}

// Missing and non-string fields both read as empty, which the callers take as "none"; safeRelative
// refuses an empty path, so the picture or texture ends up null.
std::string str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A boolean field; anything else (or a container that is not an object) reads as false.
bool flag(const json& j, const char* key) {
  if (!j.is_object()) return false;
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// Returns a reference into j, or to one static empty object, so the result must not outlive j.
// Callers can loop over the result or test empty() without first checking that the key exists.
// Scalars count as absent.
const json& sub(const json& j, const char* key) {
  static const json empty = json::object();
  auto it = j.find(key);
  return it != j.end() && (it->is_object() || it->is_array()) ? *it : empty;
}

// "#rrggbb"; white for anything else.
engine::Color color(const std::string& hex, float alpha = 1) {
  if (hex.size() != 7 || hex[0] != '#') return {1, 1, 1, alpha};
  unsigned v = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = hex[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    // One bad digit turns the whole colour white rather than leaving a half-read value.
    if (d < 0) return {1, 1, 1, alpha};
    v = v * 16 + static_cast<unsigned>(d);
  }
  // "#ff8000" gives v = 0xff8000, which splits into 255, 128 and 0, so about (1, 0.502, 0).
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, alpha};
}

// Asset paths stay inside the assets directory.
bool safeRelative(const std::string& rel) {
  // Paths use forward slashes only. The ".." test compares whole path parts, so "art/a..b.png"
  // passes while "art/../b.png" is refused.
  if (rel.empty() || rel.size() > 512 || rel.front() == '/' || rel.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(rel))
    if (part == "..") return false;
  return true;
}

// A refused path gives null without a load attempt. readSpec rejects an entry whose body is null;
// the other pictures may stay null.
engine::SpritePtr sprite(const std::string& rel) {
  return safeRelative(rel) ? engine::Textures::LoadSprite(rel) : nullptr;
}

engine::TexturePtr texture(const std::string& rel) { return safeRelative(rel) ? engine::Textures::Load(rel) : nullptr; }

// The audio loader is given a full path, so the assets directory is joined here, after the
// relative path has been checked.
engine::AudioClipPtr clip(const std::string& rel) {
  return safeRelative(rel) ? engine::LoadAudioFile(engine::Paths::AssetsDir() / rel) : nullptr;
}

// build passes small z offsets to layer the pieces: outlines, limbs and trails get positive ones,
// while the head, parts, hearts and explosion get negative ones.
SceneObject* child(SceneObject& parent, const std::string& name, Vec2 local, float z = 0) {
  SceneObject* c = engine::Engine::Get().CreateObject(name, &parent);
  c->transform().setLocalPosition({local.x, local.y, z});
  return c;
}

// The sprite may be null: the head's renderers are created without a picture and handed to
// HeadEmoteDisplay.
engine::SpriteRenderer* addSprite(SceneObject& o, const engine::SpritePtr& s, int order) {
  auto* r = o.AddComponent<engine::SpriteRenderer>();
  r->sprite = s;
  r->sortingOrder = order;
  return r;
}

// Gives an empty template for an unknown name instead of failing. build calls it for each new
// instance, so a template registered after the asset is still found, as long as it exists by the
// time the asset is built.
engine::Template findTemplate(const std::string& name) {
  const engine::Template* t = engine::Engine::Get().FindTemplate(name);
  return t ? *t : engine::Template{};
}

// Everything an entry's builder needs, read once at registration.
struct LimbSpec {
  engine::SpritePtr picture;
  // The joint sits at "at" on the asset's root, and the picture is placed at "hang" relative to
  // that joint.
  Vec2 at, hang;
  int order = 1;
  bool flip = false;
  engine::FloatCurve curve;
  // readSpec limits min to 0..180 and max to 180..360, so min can never exceed max.
  int32_t min = 20, max = 340;
};

struct PartSpec {
  std::string name;
  engine::SpritePtr picture;
  // "at" places the joint; "offset" shifts both its collider and its picture away from the joint.
  Vec2 at, offset;
  int order = 1;
  float radius = 0.5f, positiveLimit = 0, negativeLimit = 0;
};

struct ParticleSpec {
  engine::TexturePtr texture;
  float rate = 10, lifeMin = 1, lifeMax = 1, speedMin = 1, speedMax = 1, sizeMin = 0.2f, sizeMax = 0.2f;
  float spread = 25, gravity = 0, sizeEnd = 1, shapeRadius = 0;
  bool fade = false;
  engine::Color tint = engine::Color::white();
  Vec2 direction{0, 1}, at;
  // Number of emitters side by side that share this one spec, and its rate, between them.
  int row = 1;
};

// One spec is shared by all instances of its template, so build takes it as const; anything that
// varies per instance belongs on the components. The has... flags, heartCount above 0 and
// explosion say which optional blocks the entry had.
struct AssetSpec {
  std::string kind;
  engine::SpritePtr body, outline;
  float radius = 1;
  std::vector<std::string> channels;
  bool rotateMultiTouch = false;
  std::string particles, entrySound, exitSound;
  bool hasHead = false;
  Vec2 headAt;
  int headOrder = 2;
  std::vector<LimbSpec> limbs;
  std::vector<PartSpec> parts;
  std::vector<ParticleSpec> loops;
  bool hasTrail = false;
  engine::Color trailColor;
  float trailColorWidth = 0.5f, trailWhiteWidth = 0.7f, trailTime = 0.5f;
  engine::SpritePtr heart;
  int heartCount = 0;
  float heartInterval = 0.4f;
  bool explosion = false;
  float explosionInterval = 2.5f;
  engine::TexturePtr flash, smoke, spark;
};

// Reads [time, value] pairs, skipping malformed ones. Without an array the curve has no keys at
// all, whereas an array with no usable pair gives the single key (0, 1).
engine::FloatCurve curveOf(const json& j) {
  engine::FloatCurve c;
  if (!j.is_array()) return c;
  for (const auto& k : j) {
    if (c.keys.size() >= 16) break;
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) continue;
    const float t = k[0].get<float>(), v = k[1].get<float>();
    if (!std::isfinite(t) || !std::isfinite(v)) continue;
    // With [[0,1],[0.5,2],[0.5,3],[1,20]] the second key at 0.5 is dropped and the last value is
    // clamped, leaving (0,1), (0.5,2), (1,10).
    if (!c.keys.empty() && t <= c.keys.back().time) continue;  // keys must rise in time
    c.keys.push_back({t, std::clamp(v, -10.0f, 10.0f)});
  }
  if (c.keys.empty()) c.keys.push_back({0, 1});
  return c;
}

ParticleSpec particleOf(const json& j) {
  ParticleSpec p;
  p.texture = texture(str(j, "texture"));
  p.rate = num(j, "rate", 10, 0, 500);
  const Vec2 life = vec2(j, "lifetime", {1, 1}), speed = vec2(j, "speed", {1, 1}), size = vec2(j, "size", {0.2f, 0.2f});
  p.lifeMin = std::max(0.05f, life.x);
  p.lifeMax = std::clamp(life.y, p.lifeMin, 20.0f);
  p.speedMin = speed.x;
  p.speedMax = speed.y;
  p.sizeMin = std::max(0.01f, size.x);
  p.sizeMax = std::clamp(size.y, p.sizeMin, 10.0f);
  p.spread = num(j, "spread", 25, 0, 180);
  p.gravity = num(j, "gravity", 0, -5, 5);
  p.sizeEnd = num(j, "sizeEnd", 1, 0, 10);
  p.shapeRadius = num(j, "shapeRadius", 0, 0, 50);
  p.fade = flag(j, "fade");
  p.tint = color(str(j, "color"));
  p.direction = vec2(j, "direction", {0, 1});
  p.at = vec2(j, "at");
  // The cast drops fractions, so 2.9 becomes 2. The lower limit of 1 matters because configure
  // divides the rate by row.
  p.row = static_cast<int>(num(j, "row", 1, 1, 16));
  return p;
}

// Fails only for an unknown kind or a body picture that cannot be loaded; other bad fields fall
// back to defaults. On failure s may be partly filled, so the caller has to discard it.
bool readSpec(const json& b, AssetSpec& s) {
  s.kind = str(b, "kind");
  if (s.kind != "character" && s.kind != "prop" && s.kind != "effect") return false;
  s.body = sprite(str(b, "body"));
  if (!s.body) return false;
  s.outline = sprite(str(b, "outline"));
  s.radius = num(b, "radius", 1, 0.05f, 20);
  // Takes the first three strings without checking them. An unknown name still uses up one of the
  // three places and is ignored later by addChannel.
  for (const auto& c : sub(b, "channels"))
    if (c.is_string() && s.channels.size() < 3) s.channels.push_back(c.get<std::string>());
  s.rotateMultiTouch = flag(sub(b, "rotate"), "usesMultiTouch");
  s.particles = str(b, "particles");
  s.entrySound = str(b, "entrySound");
  s.exitSound = str(b, "exitSound");
  // An empty block counts as absent: "head": {} gives no head, while a block with any content gets
  // one, with defaults for what it leaves out.
  if (const json& h = sub(b, "head"); !h.empty()) {
    s.hasHead = true;
    s.headAt = vec2(h, "at");
    s.headOrder = static_cast<int>(num(h, "order", 2, -100, 100));
  }
  for (const auto& l : sub(b, "limbs")) {
    // An element that is not an object ends the list here instead of being skipped, so limbs after
    // it are not read. The parts and particle loops below behave the same way.
    if (s.limbs.size() >= scene::content_templates::kMaxLimbs || !l.is_object()) break;
    LimbSpec ls;
    ls.picture = sprite(str(l, "picture"));
    ls.at = vec2(l, "at");
    ls.hang = vec2(l, "hang");
    ls.order = static_cast<int>(num(l, "order", 1, -100, 100));
    ls.flip = flag(l, "flip");
    ls.curve = curveOf(sub(l, "curve"));
    ls.min = static_cast<int32_t>(num(l, "min", 20, 0, 180));
    ls.max = static_cast<int32_t>(num(l, "max", 340, 180, 360));
    s.limbs.push_back(std::move(ls));
  }
  for (const auto& p : sub(b, "parts")) {
    if (s.parts.size() >= scene::content_templates::kMaxParts || !p.is_object()) break;
    PartSpec ps;
    ps.name = str(p, "name");
    ps.picture = sprite(str(p, "picture"));
    ps.at = vec2(p, "at");
    ps.offset = vec2(p, "offset");
    ps.order = static_cast<int>(num(p, "order", 1, -100, 100));
    ps.radius = num(p, "radius", 0.5f, 0.05f, 20);
    ps.positiveLimit = num(p, "positiveLimit", 0, 0, 360);
    ps.negativeLimit = num(p, "negativeLimit", 0, 0, 360);
    s.parts.push_back(std::move(ps));
  }
  for (const auto& p : sub(b, "particlesLoop")) {
    if (s.loops.size() >= scene::content_templates::kMaxParticleSystems || !p.is_object()) break;
    s.loops.push_back(particleOf(p));
  }
  if (const json& t = sub(b, "trail"); !t.empty()) {
    s.hasTrail = true;
    s.trailColor = color(str(t, "color"));
    s.trailColorWidth = num(t, "colorWidth", 0.5f, 0, 10);
    s.trailWhiteWidth = num(t, "whiteWidth", 0.7f, 0, 10);
    s.trailTime = num(t, "time", 0.5f, 0.05f, 5);
  }
  if (const json& h = sub(b, "hearts"); !h.empty()) {
    s.heart = sprite(str(h, "picture"));
    // The count is at least 1 once a hearts block is present, so a heartCount of 0 in build means
    // there was none.
    s.heartCount = static_cast<int>(num(h, "count", 3, 1, 8));
    s.heartInterval = num(h, "interval", 0.4f, 0.05f, 10);
  }
  if (const json& e = sub(b, "explosion"); !e.empty()) {
    s.explosion = true;
    // The lower limit also keeps the event time positive, since repeatingEvent fires 0.01 s before
    // the interval ends.
    s.explosionInterval = num(e, "interval", 2.5f, 0.5f, 30);
    s.flash = texture(str(e, "flash"));
    s.smoke = texture(str(e, "smoke"));
    s.spark = texture(str(e, "spark"));
  }
  return true;
}

void configure(engine::ParticleSystem& ps, const ParticleSpec& p) {
  ps.looping = true;
  ps.playOnAwake = true;
  ps.duration = 1;
  // The rate is for the whole row: 40 with a row of 4 gives each emitter 10, so widening a row
  // does not add particles.
  ps.rateOverTime = p.rate / static_cast<float>(p.row);
  ps.startLifetimeMin = p.lifeMin;
  ps.startLifetimeMax = p.lifeMax;
  ps.startSpeedMin = p.speedMin;
  ps.startSpeedMax = p.speedMax;
  ps.startSizeMin = p.sizeMin;
  ps.startSizeMax = p.sizeMax;
  ps.startColor = p.tint;
  ps.gravityModifier = p.gravity;
  ps.direction = {p.direction.x, p.direction.y, 0};
  ps.spreadAngle = p.spread;
  ps.shapeRadius = p.shapeRadius;
  ps.sizeOverLifetimeEnd = p.sizeEnd;
  if (p.fade) ps.colorOverLifetime = engine::Gradient::TwoColors(engine::Color::white(), {1, 1, 1, 0});
  ps.texture = p.texture;
  // The cap applies to each emitter, not to the row. A rate of 100 with a lifetime of 5 s would
  // call for 500 live particles and is held at 400.
  ps.maxParticles = 400;
}

// Sets up a one-shot puff that emits all its particles at time 0. It does not start by itself:
// something must play it, or the caller must set playOnAwake. Speed and size are upper bounds, so
// speed 4 and size 0.45 give 2 to 4 and 0.27 to 0.45.
engine::ParticleSystem* burst(SceneObject& o, const engine::TexturePtr& tex, int count, float speed, float size,
                              int order) {
  auto* ps = o.AddComponent<engine::ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = false;
  ps->rateOverTime = 0;
  ps->bursts = {{0, count}};
  ps->duration = 0.2f;
  ps->startSpeedMin = speed * 0.5f;
  ps->startSpeedMax = speed;
  ps->startSizeMin = size * 0.6f;
  ps->startSizeMax = size;
  ps->startLifetimeMin = 0.4f;
  ps->startLifetimeMax = 0.8f;
  ps->spreadAngle = 180;
  ps->sizeOverLifetimeEnd = 0.3f;
  ps->colorOverLifetime = engine::Gradient::TwoColors(engine::Color::white(), {1, 1, 1, 0});
  ps->texture = tex;
  ps->sortingOrder = order;
  return ps;
}

// An unrecognised kind adds nothing. multiTouch matters only for "rotate".
void addChannel(SceneObject& o, const std::string& kind, bool multiTouch) {
  if (kind == "move") {
    o.AddComponent<DragToMove>();
  } else if (kind == "rotate") {
    o.AddComponent<DragToRotate>()->usesMultiTouch = multiTouch;
  } else if (kind == "scale") {
    o.AddComponent<DragToScale>();
  }
}

// A looping clip on the effect's root that raises `method` every `interval` seconds.
// Children named in `pulse` beat in turn, one per interval.
engine::ControllerPtr repeatingEvent(const std::string& name, const std::string& method, float interval, int times,
                                     const std::vector<std::string>& pulse = {}) {
  auto clipData = std::make_shared<engine::AnimationClip>(name);
  const float L = interval * static_cast<float>(times);
  clipData->Loop(true).Length(L);
  // Each event falls just before the end of its interval, which keeps the last one inside the
  // clip. An interval of 0.4 repeated 3 times gives a length of 1.2 and events at 0.39, 0.79 and
  // 1.19.
  for (int i = 0; i < times; ++i) clipData->Event(interval * static_cast<float>(i + 1) - 0.01f, method);
  for (size_t k = 0; k < pulse.size(); ++k) {
    const float t0 = interval * static_cast<float>(k);  // when the event brings heart k forward
    std::vector<engine::Keyframe> keys{
        {0, 1}, {t0, 1}, {std::min(L, t0 + interval * 0.4f), 1.3f}, {std::min(L, t0 + interval), 1}, {L, 1}};
    // Key times must rise strictly, and the first and last hearts produce equal times. With
    // interval 0.4 and 3 hearts, heart 0 has two keys at 0 and keeps one, leaving times 0, 0.16,
    // 0.4 and 1.2; heart 1 keeps all five: 0, 0.4, 0.56, 0.8 and 1.2.
    std::vector<engine::Keyframe> sorted;
    for (const auto& key : keys)
      if (sorted.empty() || key.time > sorted.back().time) sorted.push_back(key);
    // The curves find their targets by name, so the strings in pulse must match the names of the
    // children exactly.
    for (const char* axis : {"localScale.x", "localScale.y"}) clipData->Curve(pulse[k], axis, sorted);
  }
  auto c = std::make_shared<engine::AnimatorController>(name);
  c->AddState("Loop", clipData);
  return c;
}

// Runs for every instance on a fresh root. Optional pieces are added only when the spec has them,
// and pointers between components are set here because the components are created here.
void build(SceneObject& root, const AssetSpec& s) {
  addSprite(root, s.body, 0);
  // Each asset draws as one piece, above or below a neighbour as a whole; effects over the rest.
  root.AddComponent<engine::SortingGroup>()->sortingOrder = s.kind == "effect" ? kEffectOrder : 0;
  root.AddComponent<engine::CircleCollider>(s.radius);
  auto* asset = root.AddComponent<SpawnableAsset>();
  asset->m_particles = findTemplate(s.particles);
  asset->m_entrySound = findTemplate(s.entrySound);
  asset->m_exitSound = findTemplate(s.exitSound);
  for (const auto& c : s.channels) addChannel(root, c, s.rotateMultiTouch);
  // Only characters get a motion handler, although limbs are built for any kind that lists them.
  if (s.kind == "character") root.AddComponent<Motion_Handler>();
  if (s.outline) {
    SceneObject* o = child(root, "Outline", {}, 0.01f);
    // The outline starts hidden, at an order below the body's 0, and is listed in m_outlines so
    // that the asset can reach it.
    addSprite(*o, s.outline, -2)->setEnabled(false);
    asset->m_outlines.emplace_back(o);
  }
  if (s.hasHead) {
    SceneObject* head = child(root, "Head", s.headAt, -0.01f);
    auto* face = head->AddComponent<HeadEmoteDisplay>();
    // The renderer starts without a picture; the display component keeps the pointer to it.
    face->head = addSprite(*head, nullptr, s.headOrder);
    SceneObject* ho = child(*head, "HeadOutline", {}, 0.01f);
    auto* hr = addSprite(*ho, nullptr, -2);
    hr->setEnabled(false);
    // The head's outline is known to two components: the face display holds its renderer and the
    // asset lists its object among the outlines. Removing or replacing it means updating both.
    face->headOutline = hr;
    asset->m_outlines.emplace_back(ho);
  }
  for (size_t i = 0; i < s.limbs.size(); ++i) {
    const LimbSpec& l = s.limbs[i];
    SceneObject* joint = child(root, "Limb" + std::to_string(i), l.at, 0.005f);
    auto* limb = joint->AddComponent<Motion_Limb>();
    limb->m_xCurve = l.curve;
    limb->min = l.min;
    limb->max = l.max;
    // The picture is a child of the joint, so whatever moves or turns the joint swings the picture
    // about the joint's position rather than about its own centre.
    SceneObject* pic = child(*joint, "Picture", l.hang);
    addSprite(*pic, l.picture, l.order)->flipX = l.flip;
  }
  for (const PartSpec& p : s.parts) {
    // Parts without a name all become "Part", so they cannot be told apart by name.
    SceneObject* joint = child(root, p.name.empty() ? "Part" : p.name, p.at, -0.02f);
    joint->AddComponent<engine::CircleCollider>(p.radius, p.offset);
    auto* rot = joint->AddComponent<DragToRotate>();
    // Points the rotation at this joint; the "rotate" channel on the root leaves m_parent unset.
    rot->m_parent = joint;
    rot->positiveRotationLimit = p.positiveLimit;
    rot->negativeRotationLimit = p.negativeLimit;
    // Uses the same offset as the collider, so the touch area stays on the picture.
    SceneObject* pic = child(*joint, "Picture", p.offset);
    addSprite(*pic, p.picture, p.order);
  }
  for (size_t i = 0; i < s.loops.size(); ++i) {
    const ParticleSpec& p = s.loops[i];
    for (int k = 0; k < p.row; ++k) {
      // A row of emitters spreads a full-screen effect over the stage's width.
      const float x = p.row > 1 ? p.at.x + (static_cast<float>(k) - (p.row - 1) * 0.5f) * p.shapeRadius * 2 : p.at.x;
      // Neighbouring emitters stand two shape radii apart, centred on at.x: a row of 4 with radius
      // 2 around 0 gives x = -6, -2, 2 and 6.
      SceneObject* e = child(root, "Particles" + std::to_string(i) + "_" + std::to_string(k), {x, p.at.y});
      auto* ps = e->AddComponent<engine::ParticleSystem>();
      configure(*ps, p);
      // Seeds are fixed, so every instance of an asset gets the same ones. Loop 0 uses 17, 24, 31
      // and so on, and loop 1 starts at 48. With at most 16 emitters in a row, no two emitters of
      // one asset share a seed.
      ps->randomSeed = static_cast<uint32_t>(17 + i * 31 + static_cast<size_t>(k) * 7);
      ps->sortingOrder = kEffectOrder;
    }
  }
  if (s.hasTrail) {
    auto* trails = root.AddComponent<CharacterTrails>();
    auto makeTrail = [&](const char* name, engine::Color c, float width) {
      SceneObject* o = child(root, name, {0, 0.2f}, 0.05f);
      auto* t = o->AddComponent<engine::TrailRenderer>();
      t->time = s.trailTime;
      t->startWidth = 1;
      t->endWidth = 0;
      t->widthMultiplier = width;
      // Fades to the same colour at zero alpha, so the tail keeps its hue as it vanishes.
      t->colorGradient = engine::Gradient::TwoColors(c, {c.r, c.g, c.b, 0});
      return t;
    };
    trails->colorTrail = makeTrail("ColorTrail", s.trailColor, s.trailColorWidth);
    trails->whiteTrail = makeTrail("WhiteTrail", engine::Color::white(), s.trailWhiteWidth);
    // The widths are stored twice: on the renderers as their starting multiplier, and here for
    // CharacterTrails. Change both together.
    trails->colorMultiplier = s.trailColorWidth;
    trails->whiteMultiplier = s.trailWhiteWidth;
  }
  if (s.heartCount > 0) {
    auto* hearts = root.AddComponent<HeartEffect>();
    std::vector<std::string> names;
    for (int i = 0; i < s.heartCount; ++i) {
      names.push_back("Heart" + std::to_string(i));
      // The step is a third of a turn in radians. Heart 0 lands at (0.7, 0.6), heart 1 near
      // (-0.35, 1.03) and heart 2 near (-0.35, 0.17).
      const float a = static_cast<float>(i) * 2.0944f;
      SceneObject* h =
          child(root, "Heart" + std::to_string(i), {0.7f * std::cos(a), 0.6f + 0.5f * std::sin(a)}, -0.03f);
      addSprite(*h, s.heart, 2);
      hearts->heartList.emplace_back(h);
    }
    // The event is raised on the root, where HeartEffect also sits, and names carries the same
    // strings the hearts were created with, so the pulse curves find them.
    root.AddComponent<engine::Animator>(
        repeatingEvent("hearts", "shiftHeartsForward", s.heartInterval, s.heartCount, names));
  }
  if (s.explosion) {
    SceneObject* ex = child(root, "Explosion", {0, 0}, -0.05f);
    auto* explosion = ex->AddComponent<Explosion>();
    SceneObject* flash = child(*ex, "Flash", {});
    burst(*flash, s.flash, 4, 1.0f, 1.6f, 4);
    SceneObject* smoke = child(*ex, "Smoke", {});
    burst(*smoke, s.smoke, 10, 2.5f, 0.9f, 3);
    SceneObject* spark = child(*ex, "Sparks", {});
    burst(*spark, s.spark, 16, 5.0f, 0.4f, 5);
    // The list holds the objects, not their particle systems. All three bursts are left idle when
    // built, so nothing shows until they are played.
    explosion->particleSystemsList = {flash, smoke, spark};
    // The animator sits on the root while Explosion sits on a child, so this component on the root
    // holds the link to that child.
    root.AddComponent<CallExplosionFromParent>()->explosionParticles = ex;
    root.AddComponent<engine::Animator>(repeatingEvent("explosion", "Explode", s.explosionInterval, 1));
  }
}

// Empty until SetOverlayRootHook is called, so users must test it before calling it.
std::function<void(SceneObject&)>& overlayRootHook() {
  static std::function<void(SceneObject&)> hook;
  return hook;
}

// Filled by RegisterShared and read by key when a sound template is built. A lookup with an
// unknown key would insert a null clip.
std::map<std::string, engine::AudioClipPtr>& sharedClips() {
  static std::map<std::string, engine::AudioClipPtr> clips;
  return clips;
}

}  // namespace

namespace scene::content_templates {

// Also affects overlays that are already registered, because they ask for the hook when they are
// built. An empty function switches it off.
void SetOverlayRootHook(std::function<void(engine::SceneObject&)> hook) { overlayRootHook() = std::move(hook); }

// Runs on every successful catalogue parse, so a second catalogue loads the clips again and
// registers these templates again.
void RegisterShared() {
  auto& e = engine::Engine::Get();
  auto& clips = sharedClips();
  clips["entry"] = clip("sounds/fx/entry.wav");
  clips["exit"] = clip("sounds/fx/exit.wav");
  engine::TexturePtr spark = texture("art/effects/particles/spark.png");
  engine::TexturePtr star = texture("art/effects/particles/star.png");
  // The puff of a spawn and a despawn; removes itself once it has faded.
  e.RegisterTemplate({kSpawnParticles, [spark, star](SceneObject& root) {
                        // The root's burst waits to be played, while the stars below start on
                        // their own.
                        auto* ps = burst(root, spark, 14, 4.0f, 0.45f, 6);
                        ps->randomSeed = 5;
                        SceneObject* stars = engine::Engine::Get().CreateObject("Stars", &root);
                        burst(*stars, star, 6, 3.0f, 0.35f, 6)->playOnAwake = true;
                        // Outlasts the particles, which are emitted at once and live at most 0.8
                        // s.
                        root.AddComponent<AutoDestruct>()->timeout = 1.5f;
                      }});
  // Plays the asset's intro sound (or this pop) and later its interaction sounds: it lives
  // as long as the asset.
  e.RegisterTemplate({kEntrySound, [](SceneObject& root) {
                        auto* src = root.AddComponent<engine::AudioSource>();
                        // Without a UI_Audio instance the source simply keeps its default output.
                        if (UI_Audio* audio = UI_Audio::instance()) src->setOutputAudioMixerGroup(audio->m_mixer);
                        src->setClip(sharedClips()["entry"]);
                        src->setVolume(0.8f);
                      }});
  e.RegisterTemplate({kOutOfBounds, [](SceneObject& root) {
                        BuildOutOfBoundsTriggers(root, {-8, -4.5f, 10}, {8, 4.5f, 10});
                      }});
  e.RegisterTemplate({kExitSound, [](SceneObject& root) {
                        auto* src = root.AddComponent<engine::AudioSource>();
                        if (UI_Audio* audio = UI_Audio::instance()) src->setOutputAudioMixerGroup(audio->m_mixer);
                        src->setClip(sharedClips()["exit"]);
                        src->setVolume(0.8f);
                        // The entry sound has no such timer; this one removes itself, so the
                        // timeout also bounds how long the exit clip can play.
                        root.AddComponent<AutoDestruct>()->timeout = 2.0f;
                      }});
}

// Returns the names it registered, in catalogue order; a name used by two entries appears twice.
// An unreadable catalogue returns before RegisterShared, so the shared templates are not
// registered either.
std::vector<std::string> RegisterFromJson(const std::string& text, const std::string& origin) {
  std::vector<std::string> names;
  // With exceptions turned off, a syntax error yields a discarded value, which the next line tests
  // first.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("assets") || !root["assets"].is_array()) {
    Debug::Log("asset templates: catalogue unreadable: " + origin);
    return names;
  }
  RegisterShared();
  size_t index = 0;
  for (const auto& entry : root["assets"]) {
    // Counts skipped entries too, so the number in the log is the entry's position in the file.
    const size_t id = index++;
    if (id >= 1000) break;
    // An entry without build data is passed over silently; one whose build data is unusable is
    // logged below.
    if (!entry.is_object() || !entry.contains("build")) continue;
    const std::string name = str(entry, "template");
    auto assetSpec = std::make_shared<AssetSpec>();
    if (name.empty() || !entry["build"].is_object() || !readSpec(entry["build"], *assetSpec)) {
      Debug::Log("asset templates: entry " + std::to_string(id) + " has no usable build data: " + origin);
      continue;
    }
    // The lambda shares ownership of the spec, so pictures and textures stay loaded for as long as
    // the template is registered and are not read again per instance.
    engine::Engine::Get().RegisterTemplate({name, [assetSpec](SceneObject& r) { build(r, *assetSpec); }});
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> RegisterFromFile(const std::filesystem::path& catalogue) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(catalogue, ec);
  std::string content;
  // The size is checked before reading, so an oversized file is never pulled into memory. The
  // error_code overload reports a missing file here instead of throwing.
  if (ec || size > kMaxFileBytes || !engine::Paths::ReadFile(catalogue, content)) {
    Debug::Log("asset templates: catalogue missing or too large: " + catalogue.string());
    return {};
  }
  return RegisterFromJson(content, catalogue.string());
}

// Any problem with the file gives an empty list without a log line, unlike RegisterFromFile.
std::vector<std::string> RegisterOverlays(const std::filesystem::path& backgrounds) {
  std::vector<std::string> names;
  std::string content;
  std::error_code ec;
  const auto size = std::filesystem::file_size(backgrounds, ec);
  if (ec || size > kMaxFileBytes || !engine::Paths::ReadFile(backgrounds, content)) return names;
  json root = json::parse(content, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("backgrounds") || !root["backgrounds"].is_array())
    return names;
  // Intro grows the overlay in, Outro shrinks it away; the overlay's handler fires them.
  auto controller = std::make_shared<engine::AnimatorController>("bg_overlay");
  controller->AddTrigger("Intro").AddTrigger("Outro");
  auto intro = std::make_shared<engine::AnimationClip>("overlay_intro");
  auto outro = std::make_shared<engine::AnimationClip>("overlay_outro");
  for (const char* axis : {"localScale.x", "localScale.y"}) {
    // Overshoots to 1.05 at 0.4 s and settles at full size at 0.5 s.
    intro->Curve("", axis, {{0, 0}, {0.4f, 1.05f}, {0.5f, 1}});
    outro->Curve("", axis, {{0, 1}, {0.3f, 0}});
  }
  controller->AddState("Hidden");
  controller->AddState("Intro", intro).AddTransition("Shown").ExitTime(1);
  controller->AddState("Shown");
  auto& outroState = controller->AddState("Outro", outro);
  outroState.AddTransition("Gone").ExitTime(1);
  // The overlay removes itself once its outro has played (the hook lives with the backgrounds).
  if (engine::StateBehaviours::IsRegistered("BGRemover")) outroState.AddBehaviour(std::string("BGRemover"));
  controller->AddState("Gone");
  // These leave from any state, so an Outro can cut a running Intro short instead of waiting for
  // Shown.
  controller->AddAnyStateTransition("Intro").When("Intro");
  controller->AddAnyStateTransition("Outro").When("Outro");
  // All overlays use this one controller, kept alive by the lambdas that capture it, so a change
  // to it affects every overlay.
  engine::ControllerPtr shared = controller;
  for (const auto& bg : root["backgrounds"]) {
    if (!bg.is_object() || names.size() >= 64) continue;
    const std::string name = str(bg, "overlay");
    engine::SpritePtr pic = sprite(str(bg, "overlayPicture"));
    // An overlay needs both a name and a loadable picture; a background missing either is skipped
    // silently and does not count towards the 64.
    if (name.empty() || !pic) continue;
    engine::Engine::Get().RegisterTemplate(
        {name, [pic, shared](SceneObject& r) {
           // The hook runs after the animator is added and before the pieces exist, so it sees a
           // root without children from this builder.
           r.AddComponent<engine::Animator>(shared);
           if (overlayRootHook()) overlayRootHook()(r);
           // Pieces drifting over the stage.
           for (int i = 0; i < 6; ++i) {
             // The six pieces step from x = -7 to 7 in strides of 2.8, while y cycles through 2.5,
             // 1.2 and -0.1.
             SceneObject* o = engine::Engine::Get().CreateObject("Piece" + std::to_string(i), &r);
             o->transform().setLocalPosition(
                 {-7.0f + 2.8f * static_cast<float>(i), 2.5f - 1.3f * static_cast<float>(i % 3), 9});
             addSprite(*o, pic, -5);
             auto* a = o->AddComponent<engine::Animator>([] {
               auto c = std::make_shared<engine::AnimatorController>("overlay_piece");
               auto drift = std::make_shared<engine::AnimationClip>("drift");
               drift->Loop(true).Length(4);
               // Starts and ends on the same value, so the 4 s loop repeats without a jump.
               drift->Curve("", "localPosition.y", {{0, 0}, {2, 0.4f}, {4, 0}});
               c->AddState("Drift", drift);
               return engine::ControllerPtr(c);
             }());
             (void)a;
           }
         }});
    names.push_back(name);
  }
  return names;
}

// Overlay names follow the asset names. A failure in one file leaves the other's templates
// registered.
std::vector<std::string> RegisterDefault() {
  auto names = RegisterFromFile(engine::Paths::AssetsDir() / "catalogue" / "assets.json");
  auto overlays = RegisterOverlays(engine::Paths::AssetsDir() / "catalogue" / "backgrounds.json");
  names.insert(names.end(), overlays.begin(), overlays.end());
  return names;
}

// Frames the rectangle from bl (lower left) to tr (upper right) with four boxes whose inner faces
// lie margin outside its edges. For -8..8 by -4.5..4.5 with thickness 2 and margin 1, off is 2:
// the left box is centred at x = -10 and spans -11 to -9. Its height is 9 + 2 * 3 = 15, reaching y
// = -7.5, the outer face of the bottom box, so the corners have no gaps.
void BuildOutOfBoundsTriggers(SceneObject& parent, Vec3 bl, Vec3 tr, float thickness, float margin) {
  const float w = tr.x - bl.x, h = tr.y - bl.y;
  const float cx = (bl.x + tr.x) / 2, cy = (bl.y + tr.y) / 2, z = (bl.z + tr.z) / 2;
  struct Side {
    const char* name;
    Vec3 at;
    Vec2 size;
  };
  const float off = margin + thickness / 2;
  const Side sides[] = {
      {"OutOfBoundsLeft", {bl.x - off, cy, z}, {thickness, h + 2 * (margin + thickness)}},
      {"OutOfBoundsRight", {tr.x + off, cy, z}, {thickness, h + 2 * (margin + thickness)}},
      {"OutOfBoundsBottom", {cx, bl.y - off, z}, {w + 2 * (margin + thickness), thickness}},
      {"OutOfBoundsTop", {cx, tr.y + off, z}, {w + 2 * (margin + thickness), thickness}},
  };
  for (const Side& s : sides) {
    SceneObject* o = engine::Engine::Get().CreateObject(s.name, &parent);
    // Sets the world position, so the corners passed in are world coordinates even when the parent
    // is not at the origin.
    o->transform().setPosition(s.at);
    auto* box = o->AddComponent<engine::BoxCollider>(s.size);
    box->setTrigger(true);
    o->AddComponent<OutOfBounds>();
  }
}

}  // namespace scene::content_templates
