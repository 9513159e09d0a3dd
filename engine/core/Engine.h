#pragma once
// Scenes, templates and the frame loop.
//
// Frame order (Engine::Step):
//   input poll -> fixed steps (FixedUpdate, then routines waiting for a fixed step)
//   -> Start for components not yet started -> Update -> routines waiting for the next frame / seconds
//   -> Animate systems (animators) -> LateUpdate -> Render systems
//   -> routines waiting for the end of the frame -> EndOfFrame systems (frame capture)
//   -> Audio systems -> deferred destroys -> scene load.
// A component's Start also runs before its first FixedUpdate (a fixed step in its first
// frame calls Start first). Fixed steps follow scaled time: none run at time scale 0.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

 private:
  friend class Engine;
  friend class SceneObject;
  friend class Transform;
  friend struct EngineAccess;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

// A named builder of a fresh object tree (an asset, a button, an effect).
struct Template {
  std::string name;
  std::function<void(SceneObject& root)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

enum class SystemPhase { Input, Animate, Render, EndOfFrame, Audio };

// Decides the length of each frame: the wall clock in a window, a fixed step headless.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Seconds since the previous frame (unscaled).
  virtual double NextDelta() = 0;
  virtual double Now() const = 0;
};

class Engine {
 public:
  static Engine& Get();

  // Scenes are builder functions registered by name; LoadScene takes effect at the end of the frame.
  void RegisterScene(const std::string& name, std::function<void(Scene&)> builder);
  bool HasScene(const std::string& name) const;
  void LoadScene(const std::string& name);
  // Loads at once (start-up, tests): builds the scene and runs Awake/OnEnable. Called from
  // inside a frame it acts as LoadScene (the running component would be destroyed under it).
  void LoadSceneNow(const std::string& name);
  Scene& activeScene();
  // Objects kept across scene loads (DontDestroyOnLoad) live here.
  Scene& survivorScene();
  const std::vector<std::string>& sceneNames() const;  // registration order (build index)

  // Objects. Created active, as a root of the active scene unless a parent is given.
  SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
  // Instantiates a template: builds the tree, then runs Awake and OnEnable of its components.
  SceneObject* Instantiate(const Template& t, SceneObject* parent = nullptr);
  SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  void RegisterTemplate(const Template& t);
  const Template* FindTemplate(const std::string& name) const;

  // Takes effect at the end of the frame; OnDisable and OnDestroy run then.
  void Destroy(SceneObject* o);
  void Destroy(Component* c);
  // Runs fn with Awake/OnEnable deferred to its end (scene and template builders).
  void Build(const std::function<void()>& fn);

  // Every component of type T in the live scene (and surviving objects), creation order.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    forEachComponent(includeInactive, [&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    });
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    forEachComponent(includeInactive, [&](Component* c) {
      if (!found) found = dynamic_cast<T*>(c);
    });
    return found;
  }
  SceneObject* FindObject(const std::string& name);

  // Engine services hook into the frame here (renderer, animators, audio, frame capture).
  int AddSystem(SystemPhase phase, std::function<void()> fn);
  void RemoveSystem(int id);
  bool HasSystem(SystemPhase phase) const;
  // The input module's per-frame poll; runs first in the frame, before the Input systems.
  void SetInputPoll(std::function<void()> poll);

  void SetClock(std::unique_ptr<FrameClock> clock);
  // Runs one frame.
  void Step();
  // Runs one frame of the given unscaled length, ignoring the clock (tests). As with every
  // frame, game time advances by at most Time::maximumDeltaTime.
  void Step(double unscaledDelta);
  // Sends OnApplicationQuit, destroys every scene and surviving object.
  void Shutdown();
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // The window's close button: the app's handler decides (it may ask first and quit later
  // through RequestQuit); it returns true to quit now. Without a handler the app quits.
  void SetCloseHandler(std::function<bool()> fn) { closeHandler_ = std::move(fn); }
  void RequestClose() {
    if (!closeHandler_ || closeHandler_()) RequestQuit();
  }

  // OnApplicationPause(paused) on every woken component of active objects, once per change
  // (the host calls it when the window is minimised and restored; scripts and tests too).
  void SendApplicationPause(bool paused);
  bool applicationPaused() const { return paused_; }
  // OnApplicationFocus(focused) likewise, when the window loses or regains the focus.
  void SendApplicationFocus(bool focused);
  bool applicationFocused() const { return focused_; }

  // Delivers a message by object name (native answers): OnMessage on its components.
  bool SendMessage(const std::string& objectName, const std::string& method, const std::string& arg);

  struct Impl;  // opaque engine state

  // Resets everything (tests): no scenes, no objects, time at zero, default fixed step,
  // a 60 fps fixed clock. Registered systems and the input poll stay: services install once.
  void Reset();

 private:
  Engine();
  void forEachComponent(bool includeInactive, const std::function<void(Component*)>& fn);
  void stepFrame(double delta, double now);
  friend struct EngineAccess;
  std::unique_ptr<Impl> impl_;
  bool quitRequested_ = false;
  std::function<bool()> closeHandler_;
  bool paused_ = false;
  bool focused_ = true;
};

// The clock used headless: every frame is exactly 1 / fps seconds.
std::unique_ptr<FrameClock> MakeFixedClock(double fps);
std::unique_ptr<FrameClock> MakeRealClock();

}  // namespace engine
