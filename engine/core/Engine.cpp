/*
 * Runs the frame loop and holds the state behind it: scenes, live components, waiting routines,
 * systems and the clock. Scenes and parents own the objects, while a flat list of component
 * pointers gives the loop its creation order. Build holds back Awake and OnEnable until the
 * outermost builder ends; activation then queues Start, which stepFrame runs ahead of the updates.
 * Destroys and scene loads asked for during a frame are queued and carried out near its end. The
 * free functions here reach the shared Impl through g_impl, which is set once Engine::Get has run.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "engine/core/EngineInternal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

struct Engine::Impl {
  std::map<std::string, std::function<void(Scene&)>> builders;
  // Keeps registration order, which the sorted map above loses.
  std::vector<std::string> names;
  std::map<std::string, Template> templates;

  // Every live component in creation order; slots of gone ones are null until compaction.
  std::vector<Component*> comps;
  // Parallel to comps and strictly ascending, so a component's slot can be found by binary search.
  // The two must be changed together.
  std::vector<unsigned long long> serials;
  size_t nullSlots = 0;
  unsigned long long compSerial = 0;
  unsigned long long objectSerial = 0;

  // Above zero while a builder runs; nested builds add to it.
  int buildDepth = 0;
  std::vector<Ref<Component>> pendingActivation;
  std::vector<Ref<Component>> pendingStart;
  std::vector<Ref<SceneObject>> destroyObjs;
  std::vector<Ref<Component>> destroyComps;
  // Holds one name, so the last request in a frame wins.
  std::optional<std::string> pendingScene;

  using StateList = std::vector<std::shared_ptr<RoutineState>>;
  // The first three are split by the point of the frame that resumes them. scratch holds the list
  // being walked, so a resumed routine can join the real one again.
  StateList fixedWaits, frameWaits, eofWaits, scratch;

  struct System {
    int id;
    SystemPhase phase;
    std::function<void()> fn;
    // Cleared on removal; the entry itself stays until the end of the frame, so loops by index
    // keep their place.
    bool alive = true;
  };
  std::vector<std::shared_ptr<System>> systems;
  int nextSystemId = 1;
  bool systemsDirty = false;
  std::function<void()> inputPoll;

  std::unique_ptr<FrameClock> clock;
  // Game time not yet used by fixed steps, carried into the next frame.
  double fixedAccumulator = 0;
  bool stepping = false;  // inside Step: immediate scene loads wait for the end of the frame

  std::unique_ptr<Scene> active = std::make_unique<Scene>("");
  std::unique_ptr<Scene> survivors = std::make_unique<Scene>("DontDestroyOnLoad");
};

namespace {
Engine::Impl* g_impl = nullptr;
Engine::Impl& impl() { return *g_impl; }

// Appends root and all its descendants, parents before children. The output doubles as the work
// queue: the loop reaches entries it has just added, and starts at the old size so earlier
// contents are left alone.
void collectSubtree(SceneObject* root, std::vector<SceneObject*>& out) {
  size_t start = out.size();
  out.push_back(root);
  for (size_t i = start; i < out.size(); ++i) {
    for (auto& ch : out[i]->children()) out.push_back(ch.get());
  }
}

// OnDisable on everything first, then OnDestroy, as a whole tree goes away together.
void retire(const std::vector<SceneObject*>& objs) {
  for (SceneObject* o : objs) {
    // Indexes with a fresh size each turn, because OnDisable may add components and reallocate the
    // vector.
    for (size_t i = 0; i < o->components().size(); ++i) EngineAccess::deactivate(o->components()[i].get(), true);
  }
  for (SceneObject* o : objs) {
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      // A component that never had Awake gets no OnDestroy either.
      if (c->awoken()) c->OnDestroy();
    }
  }
}

// The list holding the owning pointer of o: its parent's children, else its scene's roots, else
// null for an object in neither.
std::vector<std::unique_ptr<SceneObject>>* ownerList(SceneObject* o) {
  if (o->parent()) return const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&o->parent()->children());
  if (o->scene()) return const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&o->scene()->roots());
  return nullptr;
}

void removeFromOwner(SceneObject* o) {
  auto* list = ownerList(o);
  if (!list) return;
  auto it =
      std::find_if(list->begin(), list->end(), [o](const std::unique_ptr<SceneObject>& p) { return p.get() == o; });
  if (it == list->end()) return;
  // Ownership leaves the list before the object dies, so destructors that look at the list find it
  // whole and without this object.
  std::unique_ptr<SceneObject> gone = std::move(*it);
  list->erase(it);
  gone.reset();
}

// Callbacks run over a snapshot of the tree while all of it still exists; only then are the roots
// freed.
void destroyScene(Scene& s) {
  std::vector<SceneObject*> objs;
  for (auto& r : s.roots()) collectSubtree(r.get(), objs);
  retire(objs);
  // Objects made during the callbacks go too.
  auto& roots = const_cast<std::vector<std::unique_ptr<SceneObject>>&>(s.roots());
  // Pops one root at a time and tests the list again, so roots added by a callback or a destructor
  // are freed as well.
  while (!roots.empty()) {
    std::unique_ptr<SceneObject> last = std::move(roots.back());
    roots.pop_back();
    last.reset();
  }
}

class FixedClock : public FrameClock {
 public:
  // Zero, negative and NaN rates all fail the comparison and fall back to 60.
  explicit FixedClock(double fps) : step_(1.0 / (fps > 0 ? fps : 60.0)) {}
  double NextDelta() override {
    ++frames_;
    return step_;
  }
  // Counted, not summed: frame k is exactly k / fps however long the run.
  double Now() const override { return static_cast<double>(frames_) * step_; }

 private:
  double step_;
  long long frames_ = 0;
};

class RealClock : public FrameClock {
 public:
  // The first delta is measured from construction, as last_ starts equal to start_.
  RealClock() : start_(std::chrono::steady_clock::now()), last_(start_) {}
  double NextDelta() override {
    auto t = std::chrono::steady_clock::now();
    double d = std::chrono::duration<double>(t - last_).count();
    last_ = t;
    return d;
  }
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_, last_;
};
}  // namespace

std::unique_ptr<FrameClock> MakeFixedClock(double fps) { return std::make_unique<FixedClock>(fps); }
std::unique_ptr<FrameClock> MakeRealClock() { return std::make_unique<RealClock>(); }

// ---------------------------------------------------------------- EngineAccess

void EngineAccess::registerComponent(Component* c) {
  // Called for its side effect: it creates the engine, and so sets g_impl, if this is the first
  // use.
  Engine::Get();
  auto& m = impl();
  c->serial_ = ++m.compSerial;
  m.comps.push_back(c);
  m.serials.push_back(c->serial_);
}

void EngineAccess::unregisterComponent(Component* c) {
  if (!g_impl) return;
  auto& m = impl();
  // The slot is nulled, not erased, so a loop over comps that is under way neither skips nor
  // repeats a neighbour. Compaction comes later, in stepFrame.
  auto it = std::lower_bound(m.serials.begin(), m.serials.end(), c->serial_);
  if (it != m.serials.end() && *it == c->serial_) {
    size_t i = static_cast<size_t>(it - m.serials.begin());
    if (m.comps[i] == c) {
      m.comps[i] = nullptr;
      ++m.nullSlots;
    }
  }
}

bool EngineAccess::building() { return g_impl && impl().buildDepth > 0; }

void EngineAccess::deferActivation(Component* c) { impl().pendingActivation.emplace_back(c); }

unsigned long long EngineAccess::nextObjectSerial() {
  Engine::Get();
  return ++impl().objectSerial;
}

// Brings a component up as far as its state allows, and can be called repeatedly: the flags let
// Awake run once and OnEnable once per enabled period. It does nothing while the component is in a
// build or its object is inactive.
void EngineAccess::activate(Component* c) {
  if (c->inBuild_ || !c->object_->activeInHierarchy()) return;
  if (!c->awoken_) {
    // Set before the call, so an Awake that leads back here does not run twice.
    c->awoken_ = true;
    c->Awake();
  }
  // The object is tested again because Awake may have deactivated it or disabled the component.
  if (c->enabled_ && !c->enabledCalled_ && c->object_->activeInHierarchy()) {
    c->enabledCalled_ = true;
    c->OnEnable();
    if (!c->started_ && g_impl) impl().pendingStart.emplace_back(c);
  }
}

// OnDisable runs only to match an earlier OnEnable, so calling this twice is harmless. Stopping
// routines is a separate choice of the caller.
void EngineAccess::deactivate(Component* c, bool stopRoutines) {
  if (stopRoutines) c->StopAllRoutines();
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
}

Scene& EngineAccess::sceneForNewRoot() {
  Engine::Get();
  return *impl().active;
}

// Files a suspended routine under the point of the frame that will resume it. The default case
// takes the kinds whose condition ready() has to test each frame.
void EngineAccess::enqueue(const std::shared_ptr<RoutineState>& s) {
  if (s->stopped || s->done) return;
  auto& m = impl();
  switch (s->kind) {
    case WaitKind::FixedStep: m.fixedWaits.push_back(s); break;
    case WaitKind::EndOfFrame: m.eofWaits.push_back(s); break;
    default: m.frameWaits.push_back(s); break;
  }
}

// Runs the routine to its next suspension. A stop or loss of the owner during the run is acted on
// only afterwards, since a coroutine may be destroyed only while suspended.
void EngineAccess::resume(const std::shared_ptr<RoutineState>& s) {
  if (s->done || !s->h) return;
  s->executing = true;
  s->h.resume();
  s->executing = false;
  if (s->h.done() || s->stopped || !s->owner) finish(*s);
}

// Clears the state before destroying the frame: that runs destructors of the routine's locals,
// which may look at this state and must find it done. The done flag also releases routines waiting
// on this one.
void EngineAccess::finish(RoutineState& s) {
  auto h = s.h;
  s.h = {};
  s.done = true;
  s.owner = nullptr;
  s.predicate = {};
  s.target.reset();
  if (h) h.destroy();
}

// ---------------------------------------------------------------- SceneObject bits that need the engine

void SceneObject::DontDestroyOnLoad() {
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  // Marks the root, not the object asked for, as a whole tree moves together.
  root->survives_ = true;
  Engine::Get();
  Scene* to = impl().survivors.get();
  Scene* from = root->scene_;
  if (from == to) return;
  if (!from) {
    Log::Error("DontDestroyOnLoad: '" + root->name_ + "' is not part of a scene");
    return;
  }
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                         [root](const std::unique_ptr<SceneObject>& p) { return p.get() == root; });
  if (it == from->roots_.end()) return;
  // Keeps the tree alive between the two lists.
  std::unique_ptr<SceneObject> holder = std::move(*it);
  from->roots_.erase(it);
  to->roots_.push_back(std::move(holder));
  std::vector<SceneObject*> objs;
  collectSubtree(root, objs);
  // Each object stores its own scene pointer, so the whole subtree is updated.
  for (SceneObject* o : objs) o->scene_ = to;
}

// ---------------------------------------------------------------- Engine

Engine& Engine::Get() {
  // Never destroyed: components may still unregister during static destruction.
  static Engine* e = new Engine();
  return *e;
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {
  // Set in the constructor, so the free functions work as soon as Get returns.
  g_impl = impl_.get();
  impl_->clock = MakeFixedClock(60);
}

// Registering a known name replaces its builder but keeps its place in the order.
void Engine::RegisterScene(const std::string& name, std::function<void(Scene&)> builder) {
  auto& m = *impl_;
  if (!m.builders.count(name)) m.names.push_back(name);
  m.builders[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) const { return impl_->builders.count(name) != 0; }

void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("scene '" + name + "' is not registered");
    return;
  }
  impl_->pendingScene = name;
}

void Engine::LoadSceneNow(const std::string& name) {
  auto& m = *impl_;
  auto it = m.builders.find(name);
  if (it == m.builders.end()) {
    Log::Error("scene '" + name + "' is not registered");
    return;
  }
  if (m.stepping) {
    // Unloading now would destroy the component that is running.
    m.pendingScene = name;
    return;
  }
  // A copy, so the builder stays valid if a callback of the old scene registers the name again.
  auto builder = it->second;
  // The old scene is still the active one while its OnDisable and OnDestroy run.
  destroyScene(*m.active);
  m.active = std::make_unique<Scene>(name);
  Build([&] { builder(*m.active); });
}

Scene& Engine::activeScene() { return *impl_->active; }
Scene& Engine::survivorScene() { return *impl_->survivors; }
const std::vector<std::string>& Engine::sceneNames() const { return impl_->names; }

// Attaches the object before returning it. A child takes its parent's scene, so one created under
// a surviving object belongs to the survivors, not to the active scene.
SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent) {
  auto o = std::make_unique<SceneObject>(name);
  SceneObject* raw = o.get();
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    parent->children_.push_back(std::move(o));
  } else {
    raw->scene_ = impl_->active.get();
    impl_->active->roots_.push_back(std::move(o));
  }
  return raw;
}

namespace {
// The tree is built and placed before Awake runs.
template <class Place>
SceneObject* instantiate(Engine& e, const Template& t, SceneObject* parent, Place place) {
  if (!t) {
    Log::Error("Instantiate: template '" + t.name + "' has no builder");
    return nullptr;
  }
  SceneObject* root = nullptr;
  // Inside another builder this only adds a level, and Awake waits for the outer one to finish.
  e.Build([&] {
    root = e.CreateObject(t.name, parent);
    t.build(*root);
    place(*root);
  });
  return root;
}
}  // namespace

SceneObject* Engine::Instantiate(const Template& t, SceneObject* parent) {
  return instantiate(*this, t, parent, [](SceneObject&) {});
}

SceneObject* Engine::Instantiate(const Template& t, Vec3 position, Quat rotation, SceneObject* parent) {
  // Applied after the template's own builder, so these values replace any position or rotation it
  // gave the root.
  return instantiate(*this, t, parent, [&](SceneObject& root) {
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
  });
}

void Engine::RegisterTemplate(const Template& t) { impl_->templates[t.name] = t; }

// The pointer leads into the map: registering the same name changes what it shows, and Reset ends
// its life.
const Template* Engine::FindTemplate(const std::string& name) const {
  auto it = impl_->templates.find(name);
  return it == impl_->templates.end() ? nullptr : &it->second;
}

void Engine::Destroy(SceneObject* o) {
  if (!o || o->destroyPending_) return;
  // Only the object itself is marked: a child moved away before the end of the frame lives on.
  o->destroyPending_ = true;
  // Makes a later Destroy of one of these components do nothing, as it goes with its object.
  for (auto& c : o->components_) c->destroyPending_ = true;
  impl_->destroyObjs.emplace_back(o);
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  impl_->destroyComps.emplace_back(c);
}

void Engine::Build(const std::function<void()>& fn) {
  auto& m = *impl_;
  // Lowers the depth by destructor, so a builder that throws does not leave later builds deferred.
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  };
  {
    Depth guard(m.buildDepth);
    fn();
  }
  // Only the outermost build activates; inner ones leave their components queued.
  if (m.buildDepth > 0) return;
  while (!m.pendingActivation.empty()) {
    // Takes the queue away before calling out, so components added by callbacks go to a new list
    // and the loop comes round for them.
    auto list = std::move(m.pendingActivation);
    m.pendingActivation.clear();
    for (auto& r : list) {
      // The flags of the whole batch are cleared before the first Awake, so an Awake can activate
      // another component of the same batch.
      if (Component* c = r.get()) c->inBuild_ = false;
    }
    for (auto& r : list) {
      if (Component* c = r.get()) EngineAccess::activate(c);
    }
  }
}

void Engine::forEachComponent(bool includeInactive, const std::function<void(Component*)>& fn) {
  auto& m = *impl_;
  // Reads the size each turn, so components created by fn are visited too.
  for (size_t i = 0; i < m.comps.size(); ++i) {
    Component* c = m.comps[i];
    if (!c || !c->object_->scene_) continue;
    if (!includeInactive && !c->object_->activeInHierarchy()) continue;
    fn(c);
  }
}

SceneObject* Engine::FindObject(const std::string& name) {
  auto& m = *impl_;
  Scene* scenes[] = {m.active.get(), m.survivors.get()};
  // Looks for a separator after an optional leading slash. "/A/B/C" gives root "A" and rest "B/C";
  // "/A" has none and falls through to the plain search for "A".
  size_t slash = name.find('/', name[0] == '/' ? 1 : 0);
  if (!name.empty() && slash != std::string::npos) {
    size_t b = name[0] == '/' ? 1 : 0;
    std::string rootName = name.substr(b, slash - b), rest = name.substr(slash + 1);
    for (Scene* s : scenes) {
      for (auto& r : s->roots_) {
        if (r->name_ != rootName || !r->activeInHierarchy()) continue;
        // An inactive match does not end the search; later roots of the same name are still tried.
        if (Transform* t = r->transform().Find(rest); t && t->object().activeInHierarchy()) return &t->object();
      }
    }
    return nullptr;
  }
  std::string plain = !name.empty() && name[0] == '/' ? name.substr(1) : name;
  for (Scene* s : scenes) {
    std::vector<SceneObject*> stack;
    // Pushed in reverse so the stack gives them back in order: the search goes depth first,
    // parents before children, the active scene before the survivors.
    for (auto it = s->roots_.rbegin(); it != s->roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // Skips everything below an inactive object as well.
      if (!o->active_) continue;
      if (o->name_ == plain) return o;
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  }
  return nullptr;
}

int Engine::AddSystem(SystemPhase phase, std::function<void()> fn) {
  auto s = std::make_shared<Impl::System>();
  s->id = impl_->nextSystemId++;
  s->phase = phase;
  s->fn = std::move(fn);
  impl_->systems.push_back(std::move(s));
  return impl_->systems.back()->id;
}

// Only marks the entry, so a system may remove itself or another while systems are running.
void Engine::RemoveSystem(int id) {
  for (auto& s : impl_->systems) {
    if (s->id == id && s->alive) {
      s->alive = false;
      impl_->systemsDirty = true;
    }
  }
}

bool Engine::HasSystem(SystemPhase phase) const {
  for (auto& s : impl_->systems) {
    if (s->alive && s->phase == phase) return true;
  }
  return false;
}

void Engine::SetInputPoll(std::function<void()> poll) { impl_->inputPoll = std::move(poll); }

void Engine::SetClock(std::unique_ptr<FrameClock> clock) {
  impl_->clock = clock ? std::move(clock) : MakeFixedClock(60);
}

namespace {
void runSystems(Engine::Impl& m, SystemPhase phase) {
  for (size_t i = 0; i < m.systems.size(); ++i) {
    if (m.systems[i]->phase != phase || !m.systems[i]->alive) continue;
    // Holds the system while it runs, as fn may add systems and reallocate the vector.
    std::shared_ptr<Engine::Impl::System> keep = m.systems[i];
    keep->fn();
  }
}

void runStarts(Engine::Impl& m) {
  // Repeats until empty, so components enabled by a Start get their own in the same call.
  while (!m.pendingStart.empty()) {
    auto list = std::move(m.pendingStart);
    m.pendingStart.clear();
    for (auto& r : list) {
      Component* c = r.get();
      // A component that is disabled by now is dropped, not kept: activate queues it again when it
      // is next enabled.
      if (!c || c->started() || !c->isActiveAndEnabled() || !c->awoken()) continue;
      EngineAccess::start(c);
    }
  }
}

// The frame test keeps a wait from ending in the frame that began it. The 1e-9 absorbs rounding in
// summed times. A wait on another routine has no frame test and ends as soon as that one is found
// done.
bool ready(const RoutineState& s, const detail::TimeState& ts) {
  switch (s.kind) {
    case WaitKind::NextFrame: return ts.frameCount > s.frameStamp;
    case WaitKind::Seconds: return ts.frameCount > s.frameStamp && ts.time + 1e-9 >= s.until;
    case WaitKind::RealSeconds: return ts.frameCount > s.frameStamp && ts.unscaledTime + 1e-9 >= s.until;
    case WaitKind::Until: return ts.frameCount > s.frameStamp && (!s.predicate || s.predicate());
    case WaitKind::Routine: return !s.target || s.target->done;
    case WaitKind::EndOfFrame:
    case WaitKind::FixedStep: return true;
  }
  return true;
}

// Resumes the ready routines of `list`; the ones still waiting stay, new waits join afresh.
void resumeList(Engine::Impl::StateList& list, Engine::Impl::StateList& scratch, bool checkReady) {
  scratch.clear();
  // Leaves list empty, so a routine that waits again while being resumed joins it and is not
  // resumed twice in this pass.
  scratch.swap(list);
  const auto& ts = detail::timeState();
  for (auto& s : scratch) {
    if (s->done) continue;
    if (!checkReady || ready(*s, ts)) {
      EngineAccess::resume(s);
    } else {
      list.push_back(std::move(s));
    }
  }
  scratch.clear();
}
}  // namespace

void Engine::Step() {
  // Taken before Now, as the fixed clock counts its frame here.
  double d = impl_->clock->NextDelta();
  stepFrame(d, impl_->clock->Now());
}

void Engine::Step(double unscaledDelta) { stepFrame(unscaledDelta, detail::timeState().realtime + unscaledDelta); }

void Engine::stepFrame(double dt, double now) {
  auto& m = *impl_;
  auto& ts = detail::timeState();
  // Written as a negation so that NaN becomes 0 along with negative values.
  if (!(dt >= 0)) dt = 0;
  m.stepping = true;
  ts.frameCount++;
  ts.unscaledDeltaTime = dt;
  ts.unscaledTime += dt;
  ts.realtime = now;
  // A stall counts as at most maximumDeltaTime of game time (unscaled time takes it whole).
  double gdt = std::min(dt, ts.maximumDeltaTime) * ts.timeScale;
  // With a cap of 0.1 and a time scale of 0.5, a 2 second stall advances game time by 0.05.
  ts.deltaTime = gdt;
  ts.time += gdt;
  // Starts at the first delta, then moves a fifth of the way each frame: 0.010 followed by 0.020
  // gives 0.012.
  ts.smoothDeltaTime = ts.frameCount == 1 ? gdt : ts.smoothDeltaTime + (gdt - ts.smoothDeltaTime) * 0.2;

  if (m.inputPoll) m.inputPoll();
  runSystems(m, SystemPhase::Input);

  m.fixedAccumulator += gdt;
  // With a step of 0.02, a delta of 0.05 runs two steps and carries 0.01 over. The tolerance lets
  // a sum just short of a step count as full, and the gdt test keeps a frame without game time
  // from running any.
  while (gdt > 0 && m.fixedAccumulator + 1e-9 >= ts.fixedDeltaTime) {
    m.fixedAccumulator -= ts.fixedDeltaTime;
    ts.fixedTime += ts.fixedDeltaTime;
    runStarts(m);
    ts.inFixedStep = true;
    // The count is fixed before the pass: components created during it wait for their Start.
    // Indexing is needed since the vector may grow, and slots may turn null.
    size_t n = m.comps.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = m.comps[i];
      if (c && c->enabledCalled_ && c->started_) c->FixedUpdate();
    }
    resumeList(m.fixedWaits, m.scratch, false);
    ts.inFixedStep = false;
  }
  // The tolerance above can leave a tiny negative rest.
  if (m.fixedAccumulator < 0) m.fixedAccumulator = 0;

  runStarts(m);
  {
    size_t n = m.comps.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = m.comps[i];
      if (c && c->enabledCalled_ && c->started_) c->Update();
    }
  }
  resumeList(m.frameWaits, m.scratch, true);
  runSystems(m, SystemPhase::Animate);
  {
    size_t n = m.comps.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = m.comps[i];
      if (c && c->enabledCalled_ && c->started_) c->LateUpdate();
    }
  }
  runSystems(m, SystemPhase::Render);
  // A routine that waits for the end of the frame again from here resumes in the next frame.
  resumeList(m.eofWaits, m.scratch, false);
  runSystems(m, SystemPhase::EndOfFrame);
  runSystems(m, SystemPhase::Audio);

  // Deferred destroys; destroys requested from OnDestroy are honoured in the same pass.
  while (!m.destroyComps.empty() || !m.destroyObjs.empty()) {
    auto comps = std::move(m.destroyComps);
    m.destroyComps.clear();
    auto objs = std::move(m.destroyObjs);
    m.destroyObjs.clear();
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      EngineAccess::deactivate(c, true);
      if (c->awoken()) c->OnDestroy();
      SceneObject& o = c->object();
      auto it = std::find_if(o.components_.begin(), o.components_.end(),
                             [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      if (it != o.components_.end()) {
        // Taken out of the vector before it is destroyed, as in removeFromOwner.
        std::unique_ptr<Component> gone = std::move(*it);
        o.components_.erase(it);
        gone.reset();
      }
    }
    for (auto& r : objs) {
      SceneObject* o = r.get();
      // Already gone, for example freed along with a parent earlier in this list.
      if (!o) continue;
      std::vector<SceneObject*> sub;
      collectSubtree(o, sub);
      retire(sub);
      // Asks the Ref again, as callbacks in retire may have led to the object's destruction.
      if (r.get()) removeFromOwner(o);
    }
  }

  // Must come before the load, or LoadSceneNow would only queue the name again.
  m.stepping = false;
  if (m.pendingScene) {
    std::string name = *m.pendingScene;
    // Cleared before loading, so a load requested by the new scene's builder or Awake is kept for
    // the next frame.
    m.pendingScene.reset();
    LoadSceneNow(name);
  }

  // Compacts when over 64 slots are null and they exceed a quarter of the list: 65 of 200
  // qualifies, 65 of 300 does not. Order is kept, so serials stay sorted for the binary search.
  if (m.nullSlots > 64 && m.nullSlots * 4 > m.comps.size()) {
    size_t w = 0;
    for (size_t i = 0; i < m.comps.size(); ++i) {
      if (!m.comps[i]) continue;
      m.comps[w] = m.comps[i];
      m.serials[w] = m.serials[i];
      ++w;
    }
    m.comps.resize(w);
    m.serials.resize(w);
    m.nullSlots = 0;
  }
  if (m.systemsDirty) {
    std::erase_if(m.systems, [](const std::shared_ptr<Impl::System>& s) { return !s->alive; });
    m.systemsDirty = false;
  }
}

void Engine::Shutdown() {
  auto& m = *impl_;
  // Everyone hears of the quit, inactive components included, before anything is destroyed.
  forEachComponent(true, [](Component* c) {
    if (c->awoken()) c->OnApplicationQuit();
  });
  destroyScene(*m.active);
  destroyScene(*m.survivors);
  // Drops requests made by the callbacks, since both scenes are now empty.
  m.destroyObjs.clear();
  m.destroyComps.clear();
  m.pendingScene.reset();
}

void Engine::SendApplicationPause(bool paused) {
  if (paused == paused_) return;
  // Recorded before the callbacks, so they read the new value and a repeated call from one of them
  // does nothing.
  paused_ = paused;
  forEachComponent(false, [paused](Component* c) {
    if (c->awoken()) c->OnApplicationPause(paused);
  });
}

void Engine::SendApplicationFocus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  forEachComponent(false, [focused](Component* c) {
    if (c->awoken()) c->OnApplicationFocus(focused);
  });
}

// Offers the message to every component of the first active object found, not just until one
// accepts it. True if at least one did.
bool Engine::SendMessage(const std::string& objectName, const std::string& method, const std::string& arg) {
  SceneObject* o = FindObject(objectName);
  if (!o) {
    Log::Warning("SendMessage " + method + ": no active object named '" + objectName + "'");
    return false;
  }
  bool handled = false;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    if (o->components_[i]->OnMessage(method, arg)) handled = true;
  }
  if (!handled) Log::Warning("SendMessage " + method + " has no receiver on '" + objectName + "'");
  return handled;
}

void Engine::Reset() {
  auto& m = *impl_;
  // Scenes go first, while the engine still works for their callbacks; the queues are cleared
  // afterwards, with whatever those callbacks added.
  destroyScene(*m.active);
  destroyScene(*m.survivors);
  m.active = std::make_unique<Scene>("");
  m.builders.clear();
  m.names.clear();
  m.templates.clear();
  m.pendingActivation.clear();
  m.pendingStart.clear();
  m.destroyObjs.clear();
  m.destroyComps.clear();
  m.pendingScene.reset();
  m.fixedWaits.clear();
  m.frameWaits.clear();
  m.eofWaits.clear();
  m.fixedAccumulator = 0;
  m.clock = MakeFixedClock(60);
  m.buildDepth = 0;
  m.stepping = false;
  detail::resetTime();
  Time::setTargetFrameRate(-1);
  Time::setVSyncCount(1);
  quitRequested_ = false;
  closeHandler_ = nullptr;
  paused_ = false;
  focused_ = true;
}

}  // namespace engine
