// The small scene-effect components, on the catalogue's own effect templates where they
// have one.
#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/render/Drawables.h"
#include "scene/SceneEffectComponents.h"
#include "tests/content/ContentStage.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

using Effects = ContentStage;

// Searches the handler's current list by template name and gives the id of the first match, or -1
// when the list has no such template.
int idOf(const TestStage& s, const std::string& templ) {
  for (const auto& e : s.handler->m_currentList->m_objects)
    if (e->m_template == templ) return e->m_id;
  return -1;
}

TEST_F(Effects, HeartsTakeTurnsInFrontOneTwoZero) {
  SpawnableAsset* hearts = stage.Spawn(idOf(stage, "fx_hearts"), {0, 0, 10});
  ASSERT_NE(hearts, nullptr);
  auto* h = hearts->GetComponent<HeartEffect>();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->heartList.size(), 3u);
  // Walks the children from the last to the first, since the last sibling counts as the one in
  // front, and returns the heartList index of the first child that is a heart. Other children are
  // skipped; -1 means no heart was found.
  auto front = [&] {
    const engine::Transform& root = hearts->transform();
    for (int i = root.childCount() - 1; i >= 0; --i)
      for (size_t k = 0; k < h->heartList.size(); ++k)
        if (&h->heartList[k]->transform() == root.GetChild(i)) return static_cast<int>(k);
    return -1;
  };
  EXPECT_EQ(front(), 0) << "enabled: the first heart in front";
  // currentIndex names the heart that comes forward next, not the one in front: heart 0 is in
  // front while the index already stands at 1.
  EXPECT_EQ(h->currentIndex, 1);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    h->shiftHeartsForward();
    order.push_back(front());
  }
  // Four shifts over three hearts show the wrap: from heart 0 the front goes to 1, 2, back to 0,
  // then 1.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1}));
  h->sendToBack(1);
  EXPECT_EQ(hearts->transform().GetChild(0), &h->heartList[1]->transform());
  h->sendToBack(7);  // no such heart: nothing happens
  // The template's own animation keeps them cycling.
  const int before = h->currentIndex;
  for (int i = 0; i < 15; ++i) step();
  // The index runs round three values, so this holds only while the clip's shifts in 15 frames are
  // not a multiple of three.
  EXPECT_NE(h->currentIndex, before);
}

TEST_F(Effects, ExplosionGoesOffFromItsAnimationAndPlaysEveryListedSystem) {
  SpawnableAsset* bomb = stage.Spawn(idOf(stage, "fx_explosion"), {0, 0, 10});
  ASSERT_NE(bomb, nullptr);
  auto* call = bomb->GetComponent<CallExplosionFromParent>();
  ASSERT_NE(call, nullptr);
  auto* ex = call->explosionParticles->GetComponent<Explosion>();
  ASSERT_NE(ex, nullptr);
  ASSERT_EQ(ex->particleSystemsList.size(), 3u);
  auto anyPlaying = [&] {
    for (auto& o : ex->particleSystemsList)
      if (o->GetComponent<engine::ParticleSystem>()->IsAlive()) return true;
    return false;
  };
  // Nothing may play straight after the spawn, or the loop below would end at zero frames and
  // prove nothing about the clip.
  EXPECT_FALSE(anyPlaying());
  int frames = 0;
  // The limit of 200 frames turns a clip that never fires into a failed check instead of an
  // endless loop.
  while (!anyPlaying() && frames < 200) {
    step();
    ++frames;
  }
  EXPECT_TRUE(anyPlaying()) << "the looping clip raises Explode";
  // One live system ends the loop, so each listed system is checked here, in that same frame, for
  // particles of its own.
  for (auto& o : ex->particleSystemsList) EXPECT_GT(o->GetComponent<engine::ParticleSystem>()->particleCount(), 0);
}

TEST_F(Effects, OutOfBoundsDeletesAssetsWithAChannelAndIgnoresOtherColliders) {
  SceneObject* bounds =
      engine::Engine::Get().Instantiate(*engine::Engine::Get().FindTemplate(scene::content_templates::kOutOfBounds));
  ASSERT_EQ(bounds->transform().childCount(), 4);
  SpawnableAsset* ball = stage.Spawn(idOf(stage, "prop_cake"), {0, 0, 10});
  SceneObject* rock = engine::Engine::Get().CreateObject("Rock");  // a collider without a channel
  rock->transform().setPosition({0, 0, 10});
  rock->AddComponent<engine::CircleCollider>(0.5f);
  step();
  const int props = stage.handler->m_propCount;
  // The Ref does not keep the ball alive. It turns false once the ball is destroyed, so it can
  // still be tested when the raw pointer can no longer be used.
  engine::Ref<SpawnableAsset> keep(ball);
  // At the screen's edge nothing happens.
  ball->transform().setPosition({9.5f, 0, 10});
  engine::Physics::Step();
  step();
  ASSERT_TRUE(keep);
  ball->transform().setPosition({13, 0, 10});
  // The rock crosses the opposite edge in the same physics step, so the only difference that
  // decides its fate is the missing channel.
  rock->transform().setPosition({-13, 0, 10});
  engine::Physics::Step();
  step();
  EXPECT_FALSE(keep) << "pushed through the right edge: deleted with effects";
  EXPECT_EQ(stage.handler->m_propCount, props - 1);
  EXPECT_EQ(engine::Engine::Get().FindObject("Rock"), rock) << "no channel: left alone";
  EXPECT_TRUE(stage.handler->SpawnedAssets().empty());
}

TEST_F(Effects, AutoDestructAfterItsTimeout) {
  SceneObject* o = engine::Engine::Get().CreateObject("Puff");
  auto* a = o->AddComponent<AutoDestruct>();
  // The value lies between three frames (0.1 s) and four (about 0.133 s), so the fourth step is
  // the first that can pass it.
  a->timeout = 0.11f;
  engine::Ref<SceneObject> ref(o);
  for (int i = 0; i < 3; ++i) step();  // 0.1 s: not yet past the timeout
  EXPECT_TRUE(ref);
  step();
  EXPECT_FALSE(ref);
}

TEST_F(Effects, CharacterTrailsFollowTheScaleAndDrawBehind) {
  SpawnableAsset* bear = stage.Spawn(idOf(stage, "char_bear"), {0, 0, 10});
  ASSERT_NE(bear, nullptr);
  auto* trails = bear->GetComponent<CharacterTrails>();
  ASSERT_NE(trails, nullptr);
  bear->transform().setLocalScale({2, 2, 2});
  step();
  // Lower sorting orders draw first, so both trails lie behind order 0, with the white one beneath
  // the coloured one.
  EXPECT_EQ(trails->colorTrail->sortingOrder, -10);
  EXPECT_EQ(trails->whiteTrail->sortingOrder, -11);
  EXPECT_FLOAT_EQ(trails->colorTrail->widthMultiplier, trails->colorMultiplier * 2);
  EXPECT_FLOAT_EQ(trails->whiteTrail->widthMultiplier, trails->whiteMultiplier * 2);
  TrailHandler th{trails->colorTrail, 0};
  th.Initialise();
  // The trail stands at colorMultiplier * 2 when Initialise runs; an x of 0.5 brings it to
  // colorMultiplier, so the scale applies to the width found at that moment.
  th.SetWidth({0.5f, 1, 1});
  EXPECT_FLOAT_EQ(trails->colorTrail->widthMultiplier, trails->colorMultiplier);
}

TEST_F(Effects, HomeIdleFiresRandomAfterTheGivenFrames) {
  auto c = std::make_shared<engine::AnimatorController>("idle");
  c->AddTrigger("Random");
  c->AddState("Idle");
  c->AddState("Wave");
  c->AddAnyStateTransition("Wave").When("Random");
  SceneObject* o = engine::Engine::Get().CreateObject("Home");
  auto* anim = o->AddComponent<engine::Animator>(engine::ControllerPtr(c));
  auto* idle = o->AddComponent<RandomHomeIdleAnimation>();
  step();
  idle->StartTimer(3);
  for (int i = 0; i < 2; ++i) step();
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).name, "Idle");
  // The third frame ends the count, and one more leaves the animator time to act on the trigger.
  step();
  step();
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).name, "Wave");
}

}  // namespace

namespace {

TEST_F(Effects, BackgroundOverlaysGrowInOnIntroAndLeaveOnOutro) {
  int hooked = 0;
  scene::content_templates::SetOverlayRootHook([&](engine::SceneObject&) { ++hooked; });
  const engine::Template* t = engine::Engine::Get().FindTemplate("bg_overlay_meadow");
  ASSERT_NE(t, nullptr);
  engine::SceneObject* o = engine::Engine::Get().Instantiate(*t);
  // The hook writes to a local of this test by reference, so it must be taken out before that
  // local goes; a later overlay would otherwise call into a dead frame.
  scene::content_templates::SetOverlayRootHook(nullptr);
  EXPECT_EQ(hooked, 1);
  auto* anim = o->GetComponent<engine::Animator>();
  ASSERT_NE(anim, nullptr);
  step();
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Hidden");
  anim->SetTrigger("Intro");
  // Thirty frames of 1/30 s give the clip one second to finish, so the state and the scale are
  // read at rest and not half way.
  for (int i = 0; i < 30; ++i) step();
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Shown");
  EXPECT_NEAR(o->transform().localScale().x, 1, 1e-3f);
  anim->SetTrigger("Outro");
  for (int i = 0; i < 30; ++i) step();
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo().name, "Gone");
  EXPECT_NEAR(o->transform().localScale().x, 0, 1e-3f);
}

}  // namespace
