/*
 * The scene is built from fixed values and a fixed particle seed, then advanced frame by frame, so
 * runs with the same clock can be compared as pictures. Building only creates the objects; the
 * trail and the particles need the frames that follow, since the trail grows from the comet's
 * movement. Engine and renderer must be set up beforehand, and the comparison helpers work on
 * images read back afterwards.
 */
#pragma once
// The test stage shared by the headless and the window tests: a backdrop, rotated, scaled,
// flipped and tinted sprites, a trail behind a moving object and a particle burst.
#include <cmath>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"

namespace engine::rendertest {

constexpr int kW = 320, kH = 180;

// These are plain pointers to objects the engine created, so they must not be used after an engine
// reset.
struct TestScene {
  Camera* camera = nullptr;
  SpriteRenderer* background = nullptr;
  SceneObject* comet = nullptr;
  ParticleSystem* burst = nullptr;
};

inline TestScene BuildTestScene() {
  Engine& e = Engine::Get();
  TestScene s;
  auto* camObj = e.CreateObject("Main Camera");
  camObj->setTag("MainCamera");
  camObj->transform().setPosition({0, 0, -10});
  s.camera = camObj->AddComponent<Camera>();
  s.camera->orthographicSize = 0.9f;  // 100 pixels per unit at 180 pixels
  s.camera->backgroundColor = {0, 0, 0, 1};

  auto* bg = e.CreateObject("backdrop");
  bg->transform().setPosition({0, 0, 5});
  s.background = bg->AddComponent<SpriteRenderer>();
  s.background->sprite = Textures::LoadSprite("art/test/render_backdrop.png", 100);
  // The backdrop draws first, then the trail at -5, then the sprites, which keep their default
  // order.
  s.background->sortingOrder = -10;

  auto sprite = [&](const char* name, const char* art, Vec3 pos, float angle, Vec3 scale) {
    auto* o = e.CreateObject(name);
    o->transform().setPosition(pos);
    o->transform().setLocalEulerAngles({0, 0, angle});
    o->transform().setLocalScale(scale);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = Textures::LoadSprite(art, 100);
    return r;
  };
  sprite("star", "art/test/render_star.png", {-0.9f, 0.2f, 0}, 25, {1.4f, 1.4f, 1});
  auto* arrow = sprite("arrow", "art/test/render_arrow.png", {0.6f, -0.3f, 0}, -60, {1.2f, 0.8f, 1});
  arrow->color = {1, 0.8f, 0.8f, 0.9f};
  auto* small = sprite("small star", "art/test/render_star.png", {1.1f, 0.45f, 1}, 170, {0.7f, 0.7f, 1});
  small->flipX = true;
  small->color = {0.6f, 1, 0.6f, 0.7f};

  s.comet = e.CreateObject("comet");
  auto* trail = s.comet->AddComponent<TrailRenderer>();
  trail->time = 0.6f;
  trail->startWidth = 0.12f;
  trail->endWidth = 0;
  trail->minVertexDistance = 0.02f;
  // Alpha falls to 0 along the gradient, so the tail fades out as well as narrowing to nothing.
  trail->colorGradient = Gradient::TwoColors({1, 0.9f, 0.2f, 1}, {1, 0.3f, 0.6f, 0});
  trail->sortingOrder = -5;

  auto* fx = e.CreateObject("burst");
  fx->transform().setPosition({0.2f, 0.5f, 0});
  s.burst = fx->AddComponent<ParticleSystem>();
  s.burst->playOnAwake = true;
  s.burst->rateOverTime = 0;
  // With the rate at 0, this single burst of 40 at time 0 is the only emission.
  s.burst->bursts = {{0, 40}};
  s.burst->spreadAngle = 180;
  s.burst->startSpeedMin = 0.6f;
  s.burst->startSpeedMax = 1.2f;
  s.burst->startLifetimeMin = 0.8f;
  s.burst->startLifetimeMax = 1.2f;
  s.burst->startSizeMin = 0.05f;
  s.burst->startSizeMax = 0.12f;
  s.burst->gravityModifier = 0.1f;
  s.burst->startColor = {0.6f, 0.9f, 1, 1};
  s.burst->colorOverLifetime = Gradient::TwoColors({1, 1, 1, 1}, {1, 1, 1, 0.2f});
  s.burst->randomSeed = 7;
  return s;
}

// Twenty frames at the fixed clock; the comet flies an arc.
inline void RunTestScene(TestScene& s, int frames = 20) {
  for (int i = 0; i < frames; ++i) {
    // Matches a clock of 30 frames per second. Over twenty frames t reaches 19/30, about 0.63, and
    // x runs from -1.3 to 0.6.
    float t = i / 30.0f;
    // The comet moves before the step, so that frame's update already sees the new position.
    s.comet->transform().setPosition({-1.3f + 3.0f * t, -0.5f + 0.6f * std::sin(t * 4), 0});
    Engine::Get().Step();
  }
}

struct Diff {
  int over = 0;     // pixels with a channel differing by more than the tolerance
  int maxDiff = 0;  // largest channel difference
};

inline Diff Compare(const Image& a, const Image& b, int tolerance) {
  Diff d;
  if (a.width != b.width || a.height != b.height) {
    // One more than the pixel count, so images of different size fail any limit given as a share
    // of the picture.
    d.over = a.width * a.height + 1;
    d.maxDiff = 255;
    return d;
  }
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int m = 0;
    for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    d.maxDiff = std::max(d.maxDiff, m);
    // A pixel counts once however many of its channels are off, and a difference equal to the
    // tolerance still passes. Alpha is compared like the colours.
    d.over += m > tolerance;
  }
  return d;
}

inline int CountNear(const Image& img, Color c, float tol) {
  int n = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    // Only red, green and blue are compared; alpha plays no part.
    bool near = std::fabs(img.rgba[i] / 255.0f - c.r) <= tol && std::fabs(img.rgba[i + 1] / 255.0f - c.g) <= tol &&
                std::fabs(img.rgba[i + 2] / 255.0f - c.b) <= tol;
    n += near;
  }
  return n;
}

}  // namespace engine::rendertest
