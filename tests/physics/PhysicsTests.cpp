/*
 * Tests flat colliders: what a ray hits, their world bounds and the trigger events they cause. A
 * collider is a shape in the XY plane at its object's depth, so a ray is tested where it crosses
 * that plane and the nearest hit wins. Trigger overlaps ignore depth. They are found during
 * Engine::Step, which calls OnTriggerEnter on the components of both objects, once per new
 * contact. Contacts are remembered between steps, so the order of moves and steps matters in these
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

struct Ray {
  Vec3 origin;
  Vec3 direction;
};

// The stage camera: orthographic, at z = -10 looking along +z, `halfHeight` world units
// from the centre to the top edge. Pixel (0, 0) is the top-left corner.
Ray OrthoRay(float px, float py, float width, float height, float halfHeight) {
  // For 1280 x 720 and a half height of 5 this is 5 * 1280 / 720, about 8.89.
  float halfWidth = halfHeight * width / height;
  float x = (px / width * 2 - 1) * halfWidth;
  // Pixel rows count downwards and world y upwards, so y is flipped: row 0 gives +halfHeight and
  // row 720 of 720 gives -halfHeight.
  float y = (1 - py / height * 2) * halfHeight;
  return {{x, y, -10}, {0, 0, 1}};
}

class PhysicsTest : public sstest::EngineTest {
 public:
  // Public and free to be called again within a test: RaycastTable does so to get an empty scene
  // for each case.
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Engine::Get().RegisterScene("Stage", [](Scene&) {});
    Engine::Get().LoadSceneNow("Stage");
    Engine::Get().SetClock(MakeFixedClock(30));
    // Contacts are kept outside the scene, so an overlap left from an earlier test could otherwise
    // pass for an old one and raise no enter.
    Physics::ClearContacts();
  }

  // pos is a world position even under a parent. In the scaled-parent cases the child must end up
  // at depth 10, not at 10 + 2 * 10.
  SceneObject* Make(const std::string& name, Vec3 pos, SceneObject* parent = nullptr) {
    SceneObject* o = Engine::Get().CreateObject(name, parent);
    o->transform().setPosition(pos);
    return o;
  }
};

TEST_F(PhysicsTest, RaycastTable) {
  struct Case {
    const char* what;
    // Run after the scene has been reset, so each case creates its objects in its own scene.
    std::function<void(PhysicsTest&)> build;
    Vec3 origin, direction;
    const char* expect;  // nullptr: no hit
    // Not looked at when no hit is expected.
    float distance;
  };
  // Returns the collider, so a case can go on to disable, turn or scale it.
  auto box = [](PhysicsTest& t, const char* n, Vec3 p, Vec2 size) {
    return t.Make(n, p)->AddComponent<BoxCollider>(size);
  };
  std::vector<Case> cases = {
      {"nearer of two overlapping depths wins",
       [&](PhysicsTest& t) {
         box(t, "far", {0, 0, 10}, {4, 4});
         // Covers x from -1.5 to 2.5, so the ray at x = 0 goes through both boxes. The distance is
         // 5 - (-10) = 15.
         box(t, "near", {0.5f, 0, 5}, {4, 4});
       },
       {0, 0, -10},
       {0, 0, 1},
       "near",
       15},
      {"creation order does not matter",
       [&](PhysicsTest& t) {
         box(t, "near", {0.5f, 0, 5}, {4, 4});
         box(t, "far", {0, 0, 10}, {4, 4});
       },
       {0, 0, -10},
       {0, 0, 1},
       "near",
       15},
      {"disabled collider is skipped",
       [&](PhysicsTest& t) {
         box(t, "far", {0, 0, 10}, {4, 4});
         // An enabled box here would win at distance 15, so the expected 20 shows that it was
         // passed over.
         box(t, "near", {0, 0, 5}, {4, 4})->setEnabled(false);
       },
       {0, 0, -10},
       {0, 0, 1},
       "far",
       20},
      {"trigger collider is skipped",
       [&](PhysicsTest& t) {
         box(t, "far", {0, 0, 10}, {4, 4});
         box(t, "near", {0, 0, 5}, {4, 4})->setTrigger(true);
       },
       {0, 0, -10},
       {0, 0, 1},
       "far",
       20},
      {"collider of an inactive object is skipped",
       [&](PhysicsTest& t) {
         box(t, "far", {0, 0, 10}, {4, 4});
         // The collider itself stays enabled; only its object is switched off.
         box(t, "near", {0, 0, 5}, {4, 4})->object().SetActive(false);
       },
       {0, 0, -10},
       {0, 0, 1},
       "far",
       20},
      {"only colliders under the point count",
       [&](PhysicsTest& t) {
         box(t, "far", {0, 0, 10}, {4, 4});
         // Covers x from 4.5 to 5.5 and so misses the ray at x = 0, although it is nearer.
         box(t, "near", {5, 0, 5}, {1, 1});
       },
       {0, 0, -10},
       {0, 0, 1},
       "far",
       20},
      {"collider behind the ray origin is not hit",
       [&](PhysicsTest& t) {
         // The ray's line does cross this box, but 10 units behind the origin.
         box(t, "behind", {0, 0, -20}, {4, 4});
       },
       {0, 0, -10},
       {0, 0, 1},
       nullptr,
       0},
      {"nothing under the point",
       [&](PhysicsTest& t) {
         box(t, "far", {0, 0, 10}, {4, 4});
       },
       {3, 0, -10},
       {0, 0, 1},
       nullptr,
       0},
      {"distance is in world units for a long direction",
       [&](PhysicsTest& t) {
         // With a direction of length 5 the plane is reached after 4 steps of it, and 4 * 5 = 20
         // world units. Reporting the step count would give 4.
         box(t, "far", {0, 0, 10}, {4, 4});
       },
       {0, 0, -10},
       {0, 0, 5},
       "far",
       20},
      {"box rotated 45 degrees covers its diagonal",
       [&](PhysicsTest& t) {
         // Half the diagonal of a 2 x 2 box is about 1.41, so x = 1.3 is inside now, though the
         // unturned box ends at 1.
         box(t, "diamond", {0, 0, 10}, {2, 2})->transform().setEulerAngles({0, 0, 45});
       },
       {1.3f, 0, -10},
       {0, 0, 1},
       "diamond",
       20},
      {"box rotated 45 degrees misses its old corner",
       [&](PhysicsTest& t) {
         // The turned box holds points with |x| + |y| up to about 1.41. Here the sum is 1.8, while
         // the unturned box would contain the point.
         box(t, "diamond", {0, 0, 10}, {2, 2})->transform().setEulerAngles({0, 0, 45});
       },
       {0.9f, 0.9f, -10},
       {0, 0, 1},
       nullptr,
       0},
      {"box offset and scale follow the transform",
       [&](PhysicsTest& t) {
         auto* b = box(t, "wide", {0, 0, 10}, {1, 1});
         // The offset is scaled along with the size: the centre lies at 1 * 3 = 3 and the half
         // width is 0.5 * 3 = 1.5.
         b->setOffset({1, 0});
         b->transform().setLocalScale({3, 1, 1});  // covers x in [1.5, 4.5]
       },
       {4.4f, 0.4f, -10},
       {0, 0, 1},
       "wide",
       20},
      {"circle under a scaled parent",
       [&](PhysicsTest& t) {
         SceneObject* parent = t.Make("parent", {0, 0, 10});
         parent->transform().setLocalScale({2, 2, 2});
         SceneObject* child = t.Make("ball", {0, 0, 10}, parent);
         child->AddComponent<CircleCollider>(1.0f, Vec2{1, 0});  // world centre (2, 0), radius 2
       },
       {3.9f, 0, -10},
       {0, 0, 1},
       "ball",
       20},
      {"circle under a scaled parent, just outside",
       [&](PhysicsTest& t) {
         SceneObject* parent = t.Make("parent", {0, 0, 10});
         parent->transform().setLocalScale({2, 2, 2});
         SceneObject* child = t.Make("ball", {0, 0, 10}, parent);
         // The same circle as in the case before, which ends at x = 2 + 2 = 4. The two rays at 3.9
         // and 4.1 lie on either side of that edge.
         child->AddComponent<CircleCollider>(1.0f, Vec2{1, 0});
       },
       {4.1f, 0, -10},
       {0, 0, 1},
       nullptr,
       0},
      {"slanted ray meets each plane at its own point",
       [&](PhysicsTest& t) {
         box(t, "near", {0, 0, 0}, {1, 1});  // ray is at x = 1 here: outside
         // Depth 10 is 20 steps away, so x = 20 * 0.1 = 2. Each step is sqrt(0.01 + 1) long, which
         // makes the distance about 20.1 rather than 20.
         box(t, "far", {2, 0, 10}, {1, 1});  // and at x = 2 here: inside
       },
       {0, 0, -10},
       {0.1f, 0, 1},
       "far",
       20.0f * std::sqrt(1.01f)},
  };
  for (auto& c : cases) {
    // The framework calls SetUp once per test, not per case; without this call, colliders of
    // earlier cases would still be in the way.
    SetUp();
    c.build(*this);
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.direction, hit);
    if (!c.expect) {
      EXPECT_FALSE(got) << c.what << " (hit " << (hit.object ? hit.object->name() : "") << ")";
      continue;
    }
    // Stops the test on a miss, because the lines below follow the pointers in hit.
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(hit.object->name(), c.expect) << c.what;
    EXPECT_EQ(hit.collider->object().name(), c.expect) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    // Works out the point from the depth of the collider that was hit. This divides by
    // direction.z, so a case that expects a hit needs a ray that is not parallel to the planes.
    Vec3 expectPoint = c.origin + c.direction * ((hit.collider->depth() - c.origin.z) / c.direction.z);
    EXPECT_NEAR(hit.point.x, expectPoint.x, 1e-4f) << c.what;
    EXPECT_NEAR(hit.point.z, hit.collider->depth(), 1e-4f) << c.what;
  }
}

TEST_F(PhysicsTest, ScreenCornersThroughAnOrthoRay) {
  const float w = 1280, h = 720, half = 5;
  const float halfW = half * w / h;
  Make("background", {0, 0, 10})->AddComponent<BoxCollider>(Vec2{2 * halfW, 2 * half});
  // A small marker inside each corner, nearer to the camera than the background.
  struct Corner {
    const char* name;
    // The last pixel is w - 1 or h - 1; w and h themselves lie on the far edge.
    float px, py;
    float sx, sy;  // signs of the corner in world space
  } corners[] = {{"top-left", 0, 0, -1, 1},
                 {"top-right", w - 1, 0, 1, 1},
                 {"bottom-left", 0, h - 1, -1, -1},
                 {"bottom-right", w - 1, h - 1, 1, -1}};
  for (auto& c : corners) {
    // Each centre is 0.25 in from both edges, about 0.35 from the corner, so a radius of 0.5
    // covers the corner itself. A flipped axis would send the ray to a marker with another name.
    Make(c.name, {c.sx * (halfW - 0.25f), c.sy * (half - 0.25f), 9})->AddComponent<CircleCollider>(0.5f);
  }
  for (auto& c : corners) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(OrthoRay(c.px, c.py, w, h, half), hit)) << c.name;
    EXPECT_EQ(hit.object->name(), c.name);
    EXPECT_NEAR(hit.point.z, 9, 1e-5f);
  }
  RaycastHit hit;
  // The middle pixel gives x = 0 and y = 0, far from the markers, so the ray reaches the
  // background.
  ASSERT_TRUE(Physics::Raycast(OrthoRay(w / 2, h / 2, w, h, half), hit));
  EXPECT_EQ(hit.object->name(), "background");
  // One pixel outside the screen (and so the background) hits nothing.
  EXPECT_FALSE(Physics::Raycast(OrthoRay(w / 2, -2, w, h, half), hit));
}

TEST_F(PhysicsTest, BoundsAreWorldBoxes) {
  auto* box = Make("box", {1, 2, 10})->AddComponent<BoxCollider>(Vec2{2, 1});
  // A quarter turn swaps the sides: the box of 2 x 1 becomes 1 wide and 2 high, hence extents of
  // 0.5 and 1.
  box->transform().setEulerAngles({0, 0, 90});
  Bounds b = box->bounds();
  EXPECT_NEAR(b.center.x, 1, 1e-5f);
  EXPECT_NEAR(b.center.y, 2, 1e-5f);
  EXPECT_NEAR(b.center.z, 10, 1e-5f);
  EXPECT_NEAR(b.extents.x, 0.5f, 1e-5f);
  EXPECT_NEAR(b.extents.y, 1.0f, 1e-5f);
  // The rectangle starts at its lowest x, which is 1 - 0.5, and its height is the full size, not
  // half of it.
  EXPECT_NEAR(b.xyRect().x, 0.5f, 1e-5f);
  EXPECT_NEAR(b.xyRect().height, 2.0f, 1e-5f);

  auto* circle = Make("circle", {-3, 0, 4})->AddComponent<CircleCollider>(0.5f, Vec2{0, 1});
  // A circle stays round under uneven scale and takes the larger factor: 0.5 * 3 = 1.5 in both
  // directions. The offset follows each axis, so the centre moves up by 1 * 3.
  circle->transform().setLocalScale({1, 3, 1});
  Bounds c = circle->bounds();
  EXPECT_NEAR(c.center.y, 3, 1e-5f);
  EXPECT_NEAR(c.extents.x, 1.5f, 1e-5f);
  EXPECT_NEAR(c.extents.y, 1.5f, 1e-5f);
}

// Keeps the names of the other objects in the order of the calls, so tests can check both who
// entered and how often.
struct TriggerLog : Component {
  std::vector<std::string> entered;
  void OnTriggerEnter(Collider& other) override { entered.push_back(other.object().name()); }
};

// Walks one ball through staying, leaving, returning and being switched off and on. Both objects
// carry a log, since both must be told even though only the zone is a trigger.
TEST_F(PhysicsTest, TriggerEnterOncePerNewOverlap) {
  SceneObject* zone = Make("zone", {0, 0, 10});
  zone->AddComponent<BoxCollider>(Vec2{2, 2})->setTrigger(true);
  auto* zoneLog = zone->AddComponent<TriggerLog>();
  SceneObject* ball = Make("ball", {5, 0, 3});  // depth differs: overlaps are flat
  auto* ballCollider = ball->AddComponent<CircleCollider>(0.5f);
  auto* ballLog = ball->AddComponent<TriggerLog>();
  SceneObject* wall = Make("wall", {5, 0, 10});  // solid on solid: never reported
  wall->AddComponent<BoxCollider>(Vec2{1, 1});

  // The ball overlaps the wall here but not the zone, which ends at x = 1.
  Engine::Get().Step();
  EXPECT_TRUE(zoneLog->entered.empty());

  // The ball now reaches down to x = 1.4 - 0.5 = 0.9, just inside the zone.
  ball->transform().setPosition({1.4f, 0, 3});  // touches the zone's edge
  Engine::Get().Step();
  EXPECT_EQ(zoneLog->entered, std::vector<std::string>{"ball"});
  EXPECT_EQ(ballLog->entered, std::vector<std::string>{"zone"});

  ball->transform().setPosition({0, 0, 3});
  Engine::Get().Step();
  Engine::Get().Step();
  EXPECT_EQ(zoneLog->entered.size(), 1u) << "staying inside is not a new enter";

  // The step after this move is what lets the engine see the ball outside. Moving it out and back
  // between two steps would not count as leaving.
  ball->transform().setPosition({5, 0, 3});
  Engine::Get().Step();
  ball->transform().setPosition({0, 0, 3});
  Engine::Get().Step();
  EXPECT_EQ(zoneLog->entered.size(), 2u) << "leaving and coming back enters again";

  ballCollider->setEnabled(false);
  // The same holds for switching off: a step has to pass without the collider before its return
  // counts as new.
  Engine::Get().Step();
  ballCollider->setEnabled(true);
  Engine::Get().Step();
  EXPECT_EQ(zoneLog->entered.size(), 3u) << "a collider switched back on enters again";
  EXPECT_EQ(ballLog->entered.size(), 3u);
}

// What an out-of-bounds trigger does: the entering object goes away inside the call.
struct Remover : Component {
  int calls = 0;
  void OnTriggerEnter(Collider& other) override {
    ++calls;
    // Switches the object off and destroys it while the step is still reporting overlaps, so the
    // engine has to cope with objects vanishing in the middle of that work.
    other.object().SetActive(false);
    Engine::Get().Destroy(&other.object());
  }
};

// Several objects enter at once, so removing the first must neither hide the others from the
// handler nor report one twice.
TEST_F(PhysicsTest, TriggerHandlerMayRemoveTheOtherObject) {
  SceneObject* edge = Make("edge", {0, 0, 10});
  edge->AddComponent<BoxCollider>(Vec2{10, 1})->setTrigger(true);
  auto* remover = edge->AddComponent<Remover>();
  // The centres are at x = 0, 1 and 2 with radius 0.3. All three lie inside the edge, which spans
  // x from -5 to 5, and they do not touch each other.
  for (int i = 0; i < 3; ++i) Make("asset" + std::to_string(i), {float(i), 0, 10})->AddComponent<CircleCollider>(0.3f);
  Engine::Get().Step();
  EXPECT_EQ(remover->calls, 3);
  Engine::Get().Step();
  Engine::Get().Step();
  // Two more steps add no calls, so the removed objects no longer take part in overlaps.
  EXPECT_EQ(remover->calls, 3);
  EXPECT_EQ(Engine::Get().FindObject("asset1"), nullptr);
}

}  // namespace
