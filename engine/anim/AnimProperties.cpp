/*
 * Keeps two process-wide tables from a property name to the functions that write or read it on an
 * object. Vectors and colours are split at registration into one float entry per component, so a
 * caller can drive a single component by name. The first access to the tables adds the transform
 * entries and "active". The tables carry no lock, so registering must not overlap with lookups on
 * another thread.
 */
#include "engine/anim/AnimProperties.h"

#include <map>
#include <memory>

namespace engine::AnimProperties {

namespace {

struct Registry {
  // Node-based maps: pointers handed out stay valid.
  std::map<std::string, FloatProperty> floats;
  std::map<std::string, ReferenceProperty> references;
};

// Each setter reads the whole vector, changes one axis and writes it back: with localPosition at
// (1, 2, 3), setting "localPosition.y" to 5 writes (1, 5, 3).
void AddTransformVector(Registry& r, const std::string& base, Vec3 (Transform::*get)() const,
                        void (Transform::*set)(Vec3)) {
  static const char* axes[] = {"x", "y", "z"};
  for (int axis = 0; axis < 3; ++axis) {
    FloatProperty p;
    p.set = [=](SceneObject& o, float v) {
      Vec3 cur = (o.transform().*get)();
      (axis == 0 ? cur.x : axis == 1 ? cur.y : cur.z) = v;
      (o.transform().*set)(cur);
      return true;
    };
    p.get = [=](SceneObject& o) -> std::optional<float> {
      Vec3 cur = (o.transform().*get)();
      return axis == 0 ? cur.x : axis == 1 ? cur.y : cur.z;
    };
    r.floats[base + "." + axes[axis]] = std::move(p);
  }
}

Registry& registry() {
  static Registry* r = [] {
    // Never deleted, so pointers from FindFloat stay usable while other statics are destroyed at
    // exit. The built-in entries go in through reg, because calling registry() here would re-enter
    // the initialisation of its own static.
    auto* reg = new Registry();
    AddTransformVector(*reg, "localPosition", &Transform::localPosition, &Transform::setLocalPosition);
    AddTransformVector(*reg, "localScale", &Transform::localScale, &Transform::setLocalScale);
    AddTransformVector(*reg, "localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles);
    reg->floats["active"] =
        FloatProperty{[](SceneObject& o, float v) {
                        // Exactly 0.5 counts as off.
                        bool on = v > 0.5f;
                        if (o.activeSelf() != on) o.SetActive(on);
                        return true;
                      },
                      [](SceneObject& o) -> std::optional<float> { return o.activeSelf() ? 1.0f : 0.0f; }};
    return reg;
  }();
  return *r;
}

}  // namespace

void RegisterFloat(const std::string& name, FloatSetter set, FloatGetter get) {
  // Assigns into an existing entry, so a pointer from an earlier FindFloat sees the new functions.
  registry().floats[name] = FloatProperty{std::move(set), std::move(get)};
}

void RegisterVec2(const std::string& name, Vec2Getter get, Vec2Setter set) {
  // The entries of both axes share one copy of each function. Both functions must be set, since
  // calling an empty std::function throws.
  auto g = std::make_shared<Vec2Getter>(std::move(get));
  auto s = std::make_shared<Vec2Setter>(std::move(set));
  for (int axis = 0; axis < 2; ++axis) {
    RegisterFloat(
        name + (axis == 0 ? ".x" : ".y"),
        [g, s, axis](SceneObject& o, float v) {
          auto cur = (*g)(o);
          if (!cur) return false;
          (axis == 0 ? cur->x : cur->y) = v;
          return (*s)(o, *cur);
        },
        [g, axis](SceneObject& o) -> std::optional<float> {
          auto cur = (*g)(o);
          if (!cur) return std::nullopt;
          return axis == 0 ? cur->x : cur->y;
        });
  }
}

void RegisterColor(const std::string& name, ColorGetter get, ColorSetter set) {
  auto g = std::make_shared<ColorGetter>(std::move(get));
  auto s = std::make_shared<ColorSetter>(std::move(set));
  static const char* channels[] = {".r", ".g", ".b", ".a"};
  for (int ch = 0; ch < 4; ++ch) {
    // Returns a reference into the colour passed in, so one selector serves both writing and
    // reading.
    auto pick = [ch](Color& c) -> float& { return ch == 0 ? c.r : ch == 1 ? c.g : ch == 2 ? c.b : c.a; };
    RegisterFloat(
        name + channels[ch],
        [g, s, pick](SceneObject& o, float v) {
          auto cur = (*g)(o);
          if (!cur) return false;
          pick(*cur) = v;
          return (*s)(o, *cur);
        },
        [g, pick](SceneObject& o) -> std::optional<float> {
          auto cur = (*g)(o);
          if (!cur) return std::nullopt;
          return pick(*cur);
        });
  }
}

void RegisterReference(const std::string& name, ReferenceSetter set) {
  registry().references[name] = ReferenceProperty{std::move(set)};
}

const FloatProperty* FindFloat(const std::string& name) {
  auto& r = registry().floats;
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

const ReferenceProperty* FindReference(const std::string& name) {
  auto& r = registry().references;
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

bool SetFloat(SceneObject& o, const std::string& name, float v) {
  const FloatProperty* p = FindFloat(name);
  // False for an unknown name, an entry without a setter, or a setter that reports failure.
  return p && p->set && p->set(o, v);
}

std::optional<float> GetFloat(SceneObject& o, const std::string& name) {
  const FloatProperty* p = FindFloat(name);
  if (!p || !p->get) return std::nullopt;
  return p->get(o);
}

}  // namespace engine::AnimProperties
