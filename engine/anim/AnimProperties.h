#pragma once
// Registry of animatable properties by name, so that clips can drive components of other
// modules (UI rects, canvas groups, images, sprite renderers) without this library knowing
// them. A module registers its names once at start-up (before clips play), e.g.
//
//   AnimProperties::RegisterFloat("CanvasGroup.alpha",
//       [](SceneObject& o, float v) { auto* g = o.GetComponent<CanvasGroup>(); if (g) g->alpha = v; return g !=
//       nullptr; },
//       [](SceneObject& o) -> std::optional<float> { ... });
//   AnimProperties::RegisterColor("Image.color", getColor, setColor);   // Image.color.r/g/b/a
//   AnimProperties::RegisterVec2("RectTransform.anchoredPosition", get, set);  // .x/.y
//   AnimProperties::RegisterReference("SpriteRenderer.sprite", setByName);
//
// Setters return false when the object lacks the component (the curve then does nothing).
// Registering a name again replaces it.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Object.h"

namespace engine::AnimProperties {

using FloatSetter = std::function<bool(SceneObject&, float)>;
using FloatGetter = std::function<std::optional<float>(SceneObject&)>;
using Vec2Getter = std::function<std::optional<Vec2>(SceneObject&)>;
using Vec2Setter = std::function<bool(SceneObject&, Vec2)>;
using ColorGetter = std::function<std::optional<Color>(SceneObject&)>;
using ColorSetter = std::function<bool(SceneObject&, Color)>;
using ReferenceSetter = std::function<bool(SceneObject&, const std::string&)>;

struct FloatProperty {
  FloatSetter set;
  FloatGetter get;  // may be empty
};
struct ReferenceProperty {
  ReferenceSetter set;
};

void RegisterFloat(const std::string& name, FloatSetter set, FloatGetter get = {});
// Registers name.x and name.y (each a read-modify-write of the pair).
void RegisterVec2(const std::string& name, Vec2Getter get, Vec2Setter set);
// Registers name.r, name.g, name.b and name.a.
void RegisterColor(const std::string& name, ColorGetter get, ColorSetter set);
void RegisterReference(const std::string& name, ReferenceSetter set);

// Stable pointers (the registry never frees entries); nullptr when unknown.
const FloatProperty* FindFloat(const std::string& name);
const ReferenceProperty* FindReference(const std::string& name);

// Convenience for tools and tests.
bool SetFloat(SceneObject& o, const std::string& name, float v);
std::optional<float> GetFloat(SceneObject& o, const std::string& name);

}  // namespace engine::AnimProperties
