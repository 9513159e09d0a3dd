/*
 * Implements the scene tree: transforms, components and the activity state that flows down through
 * them. An object is owned by a unique_ptr in its parent's child list or a scene's root list, and
 * reparenting or reordering moves that pointer. World values are computed by walking up the
 * parents on each call, while a global change counter lets version() reveal a change anywhere up
 * the chain. Activity changes visit an object's components, then its children, and go through
 * EngineAccess, which also resumes and finishes routines.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/EngineInternal.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
unsigned long long g_transformVersion = 1;

// Finds the list that owns o, or null for an object with neither parent nor scene. The casts are
// needed because the list is modified by the callers.
std::vector<std::unique_ptr<SceneObject>>* containerOf(SceneObject& o) {
  if (o.parent()) return const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&o.parent()->children());
  if (o.scene()) return const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&o.scene()->roots());
  return nullptr;
}

int indexIn(const std::vector<std::unique_ptr<SceneObject>>& v, const SceneObject* o) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].get() == o) return static_cast<int>(i);
  }
  return -1;
}

float safeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }
}  // namespace

// ---------------------------------------------------------------- Transform

void Transform::bump() { localVersion_ = ++g_transformVersion; }

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  bump();
}

void Transform::setLocalRotation(Quat q) {
  localRotation_ = q.normalized();
  bump();
}

void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  bump();
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->localToWorldMatrix().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 p) {
  const Transform* par = parent();
  setLocalPosition(par ? par->worldToLocalMatrix().MultiplyPoint(p) : p);
}

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(Quat q) {
  const Transform* p = parent();
  setLocalRotation(p ? p->rotation().inverse() * q.normalized() : q);
}

Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? Vec3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vec3 delta, Space space) {
  // Self turns delta by the object's rotation but ignores scale: (1, 0, 0) moves one world unit
  // even at scale 2.
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(Vec3 eulerDeg, Space space) {
  Quat r = Quat::Euler(eulerDeg);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    setLocalRotation(localRotation_ * r);
  } else {
    setRotation(r * rotation());
  }
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  const Transform* p = parent();
  return p ? p->localToWorldMatrix() * local : local;
}

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform_ : nullptr; }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  SceneObject& self = owner_;
  SceneObject* target = newParent ? &newParent->owner_ : nullptr;
  if (target == self.parent_) return;
  // Without this check the subtree would own itself and walks up the parents would never end.
  if (target && (target == &self || newParent->IsChildOf(this))) {
    Log::Error("SetParent: '" + self.name_ + "' cannot become a child of itself or of its own child");
    return;
  }
  auto* from = containerOf(self);
  int at = from ? indexIn(*from, &self) : -1;
  if (at < 0) {
    Log::Error("SetParent: '" + self.name_ + "' is not part of a scene");
    return;
  }
  // Read before parent_ changes, because these walk the current parent chain.
  Vec3 wPos = position();
  Quat wRot = rotation();
  Vec3 wScale = lossyScale();
  bool wasActive = self.activeInHierarchy();

  // Ownership is taken out first, so erase destroys an empty slot and not the object itself.
  std::unique_ptr<SceneObject> holder = std::move((*from)[at]);
  from->erase(from->begin() + at);
  Scene* scene = target ? target->scene_ : (self.scene_ ? self.scene_ : &EngineAccess::sceneForNewRoot());
  if (target) {
    target->children_.push_back(std::move(holder));
  } else {
    scene->roots_.push_back(std::move(holder));
  }
  self.parent_ = target;
  if (self.scene_ != scene) {
    std::vector<SceneObject*> stack{&self};
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      o->scene_ = scene;
      for (auto& c : o->children_) stack.push_back(c.get());
    }
  }
  if (worldPositionStays) {
    const Transform* p = parent();
    if (p) {
      localPosition_ = p->worldToLocalMatrix().MultiplyPoint(wPos);
      localRotation_ = (p->rotation().inverse() * wRot).normalized();
      Vec3 ps = p->lossyScale();
      // World scale 2 under a parent of scale 4 gives local 0.5; a zero parent axis gives 0.
      localScale_ = {safeDiv(wScale.x, ps.x), safeDiv(wScale.y, ps.y), safeDiv(wScale.z, ps.z)};
    } else {
      localPosition_ = wPos;
      localRotation_ = wRot;
      localScale_ = wScale;
    }
  }
  bump();
  // Compared only after links, scene and pose are final, so callbacks see the object in its new
  // place.
  bool nowActive = self.activeInHierarchy();
  if (wasActive != nowActive) self.onHierarchyActiveChanged(nowActive);
}

int Transform::childCount() const { return static_cast<int>(owner_.children_.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_.children_[index]->transform_;
}

int Transform::GetSiblingIndex() const {
  auto* c = containerOf(owner_);
  return c ? indexIn(*c, &owner_) : 0;
}

void Transform::SetSiblingIndex(int index) {
  auto* c = containerOf(owner_);
  if (!c) return;
  int at = indexIn(*c, &owner_);
  if (at < 0) return;
  int last = static_cast<int>(c->size()) - 1;
  index = std::clamp(index, 0, last);
  if (index == at) return;
  auto holder = std::move((*c)[at]);
  c->erase(c->begin() + at);
  // index counts positions after the removal: in [A, B, C], moving A to 2 leaves [B, C] and
  // inserts at the end.
  c->insert(c->begin() + index, std::move(holder));
  bump();
}

void Transform::SetAsLastSibling() {
  auto* c = containerOf(owner_);
  if (c) SetSiblingIndex(static_cast<int>(c->size()) - 1);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent()) {
    if (t == other) return true;
  }
  return false;
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    // Empty parts are skipped, so "a//b" finds the same as "a/b" and an empty path returns this
    // transform. Only the first child of a given name is followed, with no backtracking.
    if (!part.empty()) {
      const Transform* next = nullptr;
      for (auto& ch : cur->owner_.children_) {
        if (ch->name_ == part) {
          next = &ch->transform_;
          break;
        }
      }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

// Stamps come from one rising global counter, so the maximum up the chain grows when this
// transform or an ancestor changes: own stamp 5 with a parent stamped 9 gives 9.
unsigned long long Transform::version() const {
  unsigned long long v = 0;
  for (const Transform* t = this; t; t = t->parent()) v = std::max(v, t->localVersion_);
  return v;
}

// ---------------------------------------------------------------- Component

Component::~Component() {
  for (auto& s : routines_) {
    if (s->done) continue;
    s->stopped = true;
    // A coroutine frame must not be destroyed while its body runs. The shared state can outlive
    // this component, so owner is cleared to leave no dangling pointer.
    if (s->executing) {
      s->owner = nullptr;  // the running step finishes, then the frame goes
    } else {
      EngineAccess::finish(*s);
    }
  }
  routines_.clear();
  EngineAccess::unregisterComponent(this);
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (e) {
    EngineAccess::activate(this);
  } else {
    // false leaves the routines alone: disabling a component does not end them, deactivating its
    // object does.
    EngineAccess::deactivate(this, false);
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine r) {
  auto h = r.release();
  if (!h) return {};
  if (!object_ || !object_->activeInHierarchy()) {
    Log::Warning("routine not started: object '" + (object_ ? object_->name() : std::string("?")) + "' is inactive");
    // release() handed the frame over, so it has to be destroyed here or it would leak.
    h.destroy();
    return {};
  }
  // Finished entries are swept only when the list reaches a limit, which then becomes twice the
  // survivors but at least 8: 20 left gives 40, 3 left gives 8.
  if (routines_.size() >= routinePruneAt_) {
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
    routinePruneAt_ = std::max<size_t>(8, routines_.size() * 2);
  }
  auto s = std::make_shared<RoutineState>();
  s->h = h;
  s->owner = this;
  h.promise().state = s;
  routines_.push_back(s);
  // Resumed only once the state is listed, so StopAllRoutines called from the body finds it.
  EngineAccess::resume(s);
  return RoutineHandle(s);
}

void Component::StopRoutine(RoutineHandle& handle) {
  auto s = handle.state();
  handle.reset();
  if (!s || s->done) return;
  s->stopped = true;
  // A routine that stops itself is only marked here, since its frame is still in use.
  if (!s->executing) EngineAccess::finish(*s);
}

void Component::StopAllRoutines() {
  // Copy: finishing a routine may run destructors of its locals, which may start others.
  auto copy = routines_;
  for (auto& s : copy) {
    if (s->done) continue;
    s->stopped = true;
    if (!s->executing) EngineAccess::finish(*s);
  }
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string name)
    : name_(std::move(name)), transform_(*this), serial_(EngineAccess::nextObjectSerial()) {}

SceneObject::~SceneObject() {
  // Children first, then own components, so a component outlives its children's.
  children_.clear();
  components_.clear();
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!o->active_) return false;
  }
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  bool was = activeInHierarchy();
  active_ = active;
  bool now = activeInHierarchy();
  // Under an inactive parent only the flag changes and no component is notified.
  if (was != now) onHierarchyActiveChanged(now);
}

void SceneObject::onHierarchyActiveChanged(bool nowActive) {
  // Indexed loops that reread size(): callbacks may add components or children, and a reallocation
  // would invalidate iterators.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (nowActive) {
      EngineAccess::activate(c);
    } else {
      EngineAccess::deactivate(c, true);
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    SceneObject* ch = children_[i].get();
    // A child switched off by its own flag did not change state. The second test skips one whose
    // state a callback has meanwhile turned away from nowActive.
    if (ch->active_ && ch->activeInHierarchy() == nowActive) ch->onHierarchyActiveChanged(nowActive);
  }
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Set before activation, since transform() and name() dereference object_.
  raw->object_ = this;
  components_.push_back(std::move(c));
  EngineAccess::registerComponent(raw);
  if (EngineAccess::building()) {
    raw->inBuild_ = true;
    EngineAccess::deferActivation(raw);
  } else {
    EngineAccess::activate(raw);
  }
}

}  // namespace engine
