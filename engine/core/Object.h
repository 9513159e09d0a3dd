#pragma once
// Scene objects, their transforms and components.
//
// Ownership: a Scene owns its root objects, an object owns its children and components.
// Destroy() takes effect at the end of the frame; until then the object is still found.
// Ref<T> is a weak handle: it reads as null once the target is really gone.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Component;
class Scene;
class Collider;

// Base of everything a weak handle can point to.
class Tracked {
 public:
  Tracked() : life_(std::make_shared<char>(0)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() = default;
  std::weak_ptr<char> lifeToken() const { return life_; }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Tracked*>(p)->lifeToken();
  }
  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  // True when this handle was set to an object that has since gone (not for never-set handles).
  bool expired() const { return ptr_ != nullptr && life_.expired(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  SceneObject& object() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::Euler(e)); }

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::Euler(e)); }
  Vec3 lossyScale() const;

  void Translate(Vec3 delta, Space space = Space::Self);
  void Rotate(Vec3 eulerDeg, Space space = Space::Self);

  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vec3 TransformPoint(Vec3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
  Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }

  Transform* parent() const;
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept,
  // otherwise the local values are kept. nullptr makes it a root of its scene.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  void SetPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
  }
  int childCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;
  // Relative path of names, "A/B/C"; nullptr when absent.
  Transform* Find(const std::string& path) const;

  // Bumped on every change of this transform or an ancestor's; renderers cache on it.
  unsigned long long version() const;

 private:
  friend class SceneObject;
  SceneObject& owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  unsigned long long localVersion_ = 1;
  void bump();
};

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs the routine's first step at once. Refused (returns an empty handle, logs) when
  // the object is inactive. The routine belongs to this component: it stops when the
  // component is destroyed or its object deactivated.
  RoutineHandle StartRoutine(Routine r);
  void StopRoutine(RoutineHandle& h);
  void StopAllRoutines();

  // Lifecycle, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}

  // Calls a method by name (animation events, native messages). Components that take
  // messages override this and return true when they handled the name.
  virtual bool OnMessage(const std::string& /*method*/, const std::string& /*arg*/) { return false; }

  // Which lifecycle calls the engine still owes this component.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend struct EngineAccess;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyPending_ = false;
  bool inBuild_ = false;           // Awake/OnEnable held back until the surrounding build ends
  unsigned long long serial_ = 0;  // creation order across the scene
  std::vector<std::shared_ptr<RoutineState>> routines_;
  size_t routinePruneAt_ = 8;
};

class SceneObject : public Tracked {
 public:
  explicit SceneObject(std::string name = "GameObject");
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Immediate: OnDisable/OnEnable on the subtree; deactivation stops the subtree's routines.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  Scene* scene() const { return scene_; }

  // Adds a component. Outside of a template or scene build its Awake and (when active)
  // OnEnable run inside this call; inside a build they run when the build finishes.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Depth-first, parent before children, this object included.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    visit(includeInactive, [&](const SceneObject& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    visit(includeInactive, [&](const SceneObject& o) {
      for (auto* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Keeps this root object when another scene loads.
  void DontDestroyOnLoad();
  bool survivesSceneLoad() const { return survives_; }
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class Transform;
  friend class Engine;
  friend class Scene;
  friend struct EngineAccess;
  void attach(std::unique_ptr<Component> c);
  // Delivers OnEnable/OnDisable after this object's active-in-hierarchy state changed.
  void onHierarchyActiveChanged(bool nowActive);
  // f returns false to stop; inactive subtrees are skipped unless includeInactive.
  template <class F>
  bool visit(bool includeInactive, F&& f) const {
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!f(*this)) return false;
    for (auto& ch : children_) {
      if (!ch->visit(includeInactive, f)) return false;
    }
    return true;
  }

  std::string name_;
  std::string tag_;
  int layer_ = 0;
  bool active_ = true;
  bool survives_ = false;
  bool destroyPending_ = false;
  Transform transform_;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  unsigned long long serial_ = 0;
};

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
  return object_->GetComponentInChildren<T>(inc);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
  return object_->GetComponentsInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
  return object_->GetComponentInParent<T>();
}

}  // namespace engine
