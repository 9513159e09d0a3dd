/*
 * Checks rotations, matrices and the tree of transforms against values worked out by hand, with
 * angles in degrees. The first tests need no engine. The transform tests build small trees, change
 * a parent or the parentage and read the child, since a child's world values are derived from its
 * parent's. Most results are compared with a tolerance, because they pass through floating-point
 * trigonometry.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"

using namespace engine;

namespace {
// Compares each component on its own, with eps as an absolute error.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public sstest::EngineTest {
 protected:
  Engine& e = Engine::Get();
};
}  // namespace

TEST(Math, ZOnlyRotationsRoundTripInto0To360) {
  struct Case {
    float in, out;
  };
  for (Case c : {Case{0, 0},
                 {45, 45},
                 {90, 90},
                 {179.5f, 179.5f},
                 {180, 180},
                 {270, 270},
                 {359.5f, 359.5f},
                 {-30, 330},
                 {400, 40},
                 {-0.001f, 359.999f}}) {
    Vec3 e = Quat::Euler(0, 0, c.in).eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3) << c.in;
    EXPECT_NEAR(e.y, 0, 1e-3) << c.in;
    // Angles come back within one turn: -30 + 360 is 330, and 400 - 360 is 40.
    EXPECT_NEAR(e.z, c.out, 2e-3) << c.in;
    EXPECT_GE(e.z, 0.0f);
    // The upper end is excluded: a full turn has to read as 0, never as 360.
    EXPECT_LT(e.z, 360.0f);
  }
}

TEST(Math, EulerAppliesZThenXThenY) {
  // z 90 turns +x into +y, then x 90 turns +y into +z, then y 90 turns +z into +x.
  expectNear(Quat::Euler(90, 0, 90) * Vec3{1, 0, 0}, {0, 0, 1});
  expectNear(Quat::Euler(90, 90, 90) * Vec3{1, 0, 0}, {1, 0, 0});
  expectNear(Quat::Euler(0, 90, 0) * Vec3{0, 0, 1}, {1, 0, 0});
}

TEST(Math, GeneralEulerRoundTripAndMatrixInverse) {
  for (Vec3 in : {Vec3{10, 20, 30}, Vec3{350, 100, 5}, Vec3{80, 200, 300}, Vec3{90, 30, 0}}) {
    Quat q = Quat::Euler(in);
    Quat back = Quat::Euler(q.eulerAngles());
    // Compares the rotations, not the angles, since different triples can describe the same turn.
    // With x at 90, as in the last input, y and z turn about the same axis and cannot be told
    // apart.
    EXPECT_LT(Quat::Angle(q, back), 0.05f) << in.x << " " << in.y << " " << in.z;
  }
  // The unequal scales make the order of move, turn and scale matter, so an inverse that undoes
  // them in the wrong order fails.
  Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
  expectNear(m.inverse().MultiplyPoint(m.MultiplyPoint({5, -6, 7})), {5, -6, 7}, 1e-3f);
}

TEST_F(TransformTest, WorldValuesFollowParent) {
  SceneObject* p = e.CreateObject("P");
  SceneObject* c = e.CreateObject("C", p);
  p->transform().setPosition({10, 0, 0});
  p->transform().setLocalEulerAngles({0, 0, 90});
  p->transform().setLocalScale({2, 2, 2});
  c->transform().setLocalPosition({1, 0, 0});
  // The local (1, 0, 0) is scaled by 2 to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved
  // by (10, 0, 0).
  expectNear(c->transform().position(), {10, 2, 0});
  EXPECT_NEAR(c->transform().eulerAngles().z, 90, 1e-3);
  c->transform().setPosition({10, 0, 0});
  expectNear(c->transform().localPosition(), {0, 0, 0});
  c->transform().setEulerAngles({0, 0, 30});
  // The parent is already turned by 90, so a world angle of 30 needs 30 - 90 = -60 locally, which
  // reads as 300.
  EXPECT_NEAR(c->transform().localEulerAngles().z, 300, 1e-3);
}

TEST_F(TransformTest, ReparentKeepingWorldOrLocal) {
  SceneObject* a = e.CreateObject("A");
  SceneObject* b = e.CreateObject("B");
  SceneObject* c = e.CreateObject("C");
  a->transform().setPosition({5, 5, 0});
  a->transform().setEulerAngles({0, 0, 90});
  a->transform().setLocalScale({2, 1, 1});
  b->transform().setPosition({-3, 0, 0});
  c->transform().setPosition({1, 2, 3});
  c->transform().setEulerAngles({0, 0, 45});

  // With true the world pose stays and the local values are worked out anew to make up for the
  // parent's move, turn and scale.
  c->transform().SetParent(&a->transform(), true);
  expectNear(c->transform().position(), {1, 2, 3});
  EXPECT_NEAR(c->transform().eulerAngles().z, 45, 1e-3);
  expectNear(c->transform().lossyScale(), {1, 1, 1});
  EXPECT_EQ(c->parent(), a);
  // A child is no longer listed among the scene's roots, which leaves a and b.
  EXPECT_EQ(e.activeScene().roots().size(), 2u);

  Vec3 local = c->transform().localPosition();
  // With false the local values stay and the object jumps in the world. b is neither turned nor
  // scaled, so the new position is a plain sum.
  c->transform().SetParent(&b->transform(), false);
  expectNear(c->transform().localPosition(), local);
  expectNear(c->transform().position(), b->transform().position() + local);

  c->transform().SetParent(nullptr, true);
  expectNear(c->transform().position(), b->transform().position() + local);
  EXPECT_EQ(c->parent(), nullptr);
  // An object that loses its parent joins the roots at the end.
  EXPECT_EQ(e.activeScene().roots().back().get(), c);

  // Refused: a cycle.
  {
    sstest::QuietLog quiet;
    a->transform().SetParent(&b->transform());
    // a already hangs under b, so this would close a loop; b stays a root.
    b->transform().SetParent(&a->transform());
  }
  EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(TransformTest, SiblingOrderFindAndVersion) {
  SceneObject* root = e.CreateObject("Root");
  SceneObject* panel = e.CreateObject("Panel", root);
  e.CreateObject("X", root);
  e.CreateObject("Y", root);
  SceneObject* button = e.CreateObject("Button_Accept", e.CreateObject("Panel_Content", panel));
  Transform& t = root->transform();
  // The path starts at the children of the transform asked, so Root itself is not part of it.
  EXPECT_EQ(t.Find("Panel/Panel_Content/Button_Accept"), &button->transform());
  EXPECT_EQ(t.Find("Panel/Missing"), nullptr);
  EXPECT_EQ(t.GetChild(1)->object().name(), "X");

  t.GetChild(2)->SetAsFirstSibling();  // Panel X Y -> Y Panel X
  EXPECT_EQ(t.GetChild(0)->object().name(), "Y");
  EXPECT_EQ(t.GetChild(1)->object().name(), "Panel");
  panel->transform().SetAsLastSibling();
  EXPECT_EQ(panel->transform().GetSiblingIndex(), 2);
  // An index past the end is cut to the last place, which is 2 among three children.
  panel->transform().SetSiblingIndex(99);
  EXPECT_EQ(panel->transform().GetSiblingIndex(), 2);

  auto v0 = button->transform().version();
  root->transform().setPosition({1, 0, 0});
  auto v1 = button->transform().version();
  // Moving the root raises the version of a transform two levels below its child, so a cached
  // world value can be checked by comparing versions.
  EXPECT_GT(v1, v0);
  // Reading the version does not raise it.
  EXPECT_EQ(button->transform().version(), v1);
  button->transform().SetParent(nullptr);
  EXPECT_GT(button->transform().version(), v1);
}
