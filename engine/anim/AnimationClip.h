#pragma once
// Animation clips: curves on properties of the animated object or its children (by path),
// plus events that call a named method at a clip time.
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  bool step = false;  // hold this value until the next key instead of interpolating
};

// A float curve: `path` is a child path relative to the animated object ("" = itself),
// `property` a name known to the property registry (AnimProperties.h) or a built-in one:
// localPosition.x/y/z, localScale.x/y/z, localEulerAngles.x/y/z, active (> 0.5 = active).
struct FloatCurve {
  std::string path;
  std::string property;
  std::vector<Keyframe> keys;  // sorted by time
  // Before the first key the first value, after the last the last value.
  float Evaluate(float t) const;
};

struct ReferenceKey {
  float time = 0;
  std::string value;
};

// A stepped curve of names (sprite frames): the value of the last key at or before t.
struct ReferenceCurve {
  std::string path;
  std::string property;
  std::vector<ReferenceKey> keys;  // sorted by time
  const std::string* Evaluate(float t) const;
};

struct AnimationEvent {
  float time = 0;
  std::string method;
  std::string arg;
};

class AnimationClip {
 public:
  explicit AnimationClip(std::string name = {}) : name(std::move(name)) {}

  std::string name;
  bool loop = false;
  float length = -1;  // < 0: the last key or event time
  std::vector<FloatCurve> curves;
  std::vector<ReferenceCurve> references;
  std::vector<AnimationEvent> events;

  // Length in seconds (explicit, else the latest key or event).
  float duration() const;

  // Builders. Keys are (time, value) pairs; `step` makes every key of the curve stepped.
  AnimationClip& Curve(std::string path, std::string property, std::vector<Keyframe> keys, bool step = false);
  AnimationClip& Reference(std::string path, std::string property, std::vector<ReferenceKey> keys);
  AnimationClip& Event(float time, std::string method, std::string arg = {});
  AnimationClip& Loop(bool l = true) {
    loop = l;
    return *this;
  }
  AnimationClip& Length(float seconds) {
    length = seconds;
    return *this;
  }
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine
