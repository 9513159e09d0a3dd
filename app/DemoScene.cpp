// The demo scene: a ring of shapes that turn every frame while routines move them back and
// forth and pulse their size. Used by the headless run in the README and the app tests.
#include <cmath>
#include <string>

#include "app/Scenes.h"

#include "app/LegalScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace app {
namespace {
using namespace engine;

class Spinner : public Component {
 public:
  explicit Spinner(float degreesPerSecond) : speed_(degreesPerSecond) {}
  // Scaling by the frame's duration keeps the turn rate independent of the frame rate: 90 degrees
  // per second is 3 degrees a frame at 30 fps.
  void Update() override { transform().Rotate({0, 0, speed_ * Time::deltaTime()}); }

 private:
  float speed_;
};

class Shuttle : public Component {
 public:
  explicit Shuttle(Vec3 offset) : offset_(offset) {}
  void Start() override {
    // Run measures both ends of the trip from home_, so it is read before the routine starts.
    home_ = transform().localPosition();
    c_shuttle = StartRoutine(Run());
  }
  int trips() const { return trips_; }

 private:
  Routine Run() {
    for (;;) {
      co_await Glide(home_, home_ + offset_, 1.0f);
      co_await WaitForSeconds(0.5);
      co_await Glide(home_ + offset_, home_, 1.0f);
      co_await EndOfFrame();
      // Counted only once the shape is back home, so a trip under way at quit is not in the total.
      ++trips_;
    }
  }
  Routine Glide(Vec3 from, Vec3 to, float seconds) {
    for (float t = 0; t < seconds; t += Time::deltaTime()) {
      transform().setLocalPosition(Vec3::Lerp(from, to, t / seconds));
      co_await NextFrame();
    }
    // The loop ends once t reaches seconds without placing that point, so the exact end is set
    // here; otherwise each glide would stop a little short.
    transform().setLocalPosition(to);
  }
  Vec3 offset_, home_;
  int trips_ = 0;
  RoutineHandle c_shuttle;
};

class Pulse : public Component {
 public:
  // Each enable starts a routine with i at 0, so the pulse begins from scale 1.
  void OnEnable() override { c_pulse = StartRoutine(Run()); }

 private:
  Routine Run() {
    for (int i = 0;; ++i) {
      // The scale swings between 0.75 and 1.25. With half a radian per 0.1 s step, a full cycle
      // takes about 12.6 steps, or 1.26 s.
      float s = 1.0f + 0.25f * static_cast<float>(std::sin(i * 0.5));
      transform().setLocalScale({s, s, 1});
      co_await WaitForSeconds(0.1);
    }
  }
  RoutineHandle c_pulse;
};

// Sums up the run when the app quits; a tap anywhere reverses the ring.
class DemoDirector : public Component {
 public:
  void Update() override {
    // The half turn is added to the ring's own rotation and carries the child shapes to the
    // opposite side; the ring's Spinner goes on at the same rate.
    if (Input::GetMouseButtonDown(0)) transform().Rotate({0, 0, 180});
    if (Input::GetKeyDown("Escape")) Engine::Get().RequestQuit();
  }
  void OnApplicationQuit() override {
    int trips = 0;
    for (auto* s : Engine::Get().FindObjectsOfType<Shuttle>()) trips += s->trips();
    Log::Info("demo: " + std::to_string(Time::frameCount()) + " frames, " + std::to_string(Time::time()).substr(0, 5) +
              " s, " + std::to_string(trips) + " round trips");
  }
};

void BuildDemo(Scene&) {
  Engine& e = Engine::Get();
  SceneObject* ring = e.CreateObject("Ring");
  ring->AddComponent<DemoDirector>();
  ring->AddComponent<Spinner>(20.0f);
  const int count = 8;
  for (int i = 0; i < count; ++i) {
    // Spaces the shapes evenly on a circle of radius 3. For i = 2 the angle is a quarter turn: the
    // shape sits at (0, 3) and its Shuttle offset is (0, 1), so it glides outwards to radius 4 and
    // back.
    float a = 2 * kPi * i / count;
    SceneObject* shape = e.CreateObject("Shape" + std::to_string(i), ring);
    shape->transform().setLocalPosition({3 * std::cos(a), 3 * std::sin(a), 0});
    shape->AddComponent<Spinner>(90.0f + 10 * i);
    shape->AddComponent<Shuttle>(Vec3{std::cos(a), std::sin(a), 0});
    shape->AddComponent<Pulse>();
  }
}
}  // namespace

void RegisterDemoScene() { Engine::Get().RegisterScene("Demo", BuildDemo); }

std::string DefaultSceneName() { return kLegalSceneName; }

}  // namespace app
