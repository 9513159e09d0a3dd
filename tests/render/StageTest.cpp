// Cameras, sprites, trails and particles drawn headless through the render pipeline:
// the golden picture, the greyscale look, sorting, targets and read-back, and the camera's
// screen/world conversions.
//
// Regenerate the golden picture: SS_UPDATE_GOLDEN=1 ./render_tests --gtest_filter='Stage.Golden*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "RenderTestScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"
#include "engine/render/Raster.h"
#include "engine/render/RenderPipeline.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace engine::rendertest;

namespace {

class Stage : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    // Each step advances time by 1/30 s whatever the real speed, so movement and particles repeat
    // exactly.
    Engine::Get().SetClock(MakeFixedClock(30));
    RenderPipeline::Install(MakeSoftwareRenderer(kW, kH));
  }
  void TearDown() override {
    // The engine goes first, while the renderer is still installed; this is the reverse of the
    // order in SetUp.
    sstest::EngineTest::TearDown();
    RenderPipeline::Uninstall();
  }
  Image frame() { return RenderPipeline::renderer()->ReadFrame(); }
};

std::filesystem::path goldenPath() { return std::filesystem::path(SS_SOURCE_DIR) / "tests/render/golden/stage.png"; }

}  // namespace

TEST_F(Stage, GoldenPictureOfBackgroundSpritesTrailAndParticles) {
  TestScene scene = BuildTestScene();
  RunTestScene(scene);
  Image got = frame();
  // This comes before the golden file is written, so a frame full of placeholders can't be saved
  // as the expected picture.
  ASSERT_FALSE(Textures::IsPlaceholder(scene.background->sprite->texture.get())) << "assets not built";
  if (std::getenv("SS_UPDATE_GOLDEN")) {
    ASSERT_TRUE(SavePng(goldenPath(), got));
    // Skipping ends the test here; comparing the picture with the file just written from it would
    // prove nothing.
    GTEST_SKIP() << "golden picture written to " << goldenPath();
  }
  Image want;
  ASSERT_TRUE(LoadPng(goldenPath(), want)) << "missing " << goldenPath();
  Diff d = Compare(got, want, 6);
  // The limit is half a percent of the frame: 320 * 180 / 200 = 288 pixels.
  EXPECT_LE(d.over, got.width * got.height / 200) << "pixels off by more than 6: " << d.over << ", max " << d.maxDiff;
  // The picture has what the scene holds: sky at the top, the trail's and particles' colours.
  EXPECT_GT(CountNear(got, {0.36f, 0.61f, 0.91f}, 0.12f), 500);
}

TEST_F(Stage, GreyscaleLookGivesGreyPixelsAndNoPixelPass) {
  TestScene scene = BuildTestScene();
  scene.camera->greyscale = true;
  RunTestScene(scene);
  Image got = frame();
  int nonGrey = 0;
  for (size_t i = 0; i < got.rgba.size(); i += 4)
    nonGrey += !(got.rgba[i] == got.rgba[i + 1] && got.rgba[i + 1] == got.rgba[i + 2]);
  // Grey means red, green and blue are equal in every pixel, with no tolerance.
  EXPECT_EQ(nonGrey, 0);
  // Still the same picture in grey: it differs from a flat frame.
  int distinct = 0;
  // The first pixel's red serves as reference. A blank frame is grey too and would pass the check
  // above, so more than half of the pixels must differ from it.
  for (size_t i = 4; i < got.rgba.size(); i += 4) distinct += got.rgba[i] != got.rgba[0];
  EXPECT_GT(distinct, kW * kH / 2);
  // The twin was made when the texture loaded; turning the look off again gives colour.
  scene.camera->greyscale = false;
  // The look is read when a frame is rendered, so a step is needed before the picture can change.
  Engine::Get().Step();
  Image colour = frame();
  int coloured = 0;
  // Red differing from blue is enough to prove colour.
  for (size_t i = 0; i < colour.rgba.size(); i += 4) coloured += colour.rgba[i] != colour.rgba[i + 2];
  EXPECT_GT(coloured, kW * kH / 2);
}

TEST_F(Stage, SortingOrderThenDepthDecideWhatIsOnTop) {
  auto* camObj = Engine::Get().CreateObject("cam");
  camObj->transform().setPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<Camera>();
  // The view is 2 units high, so a 2 x 2 sprite at the origin fills it from top to bottom and
  // surely covers the centre pixel.
  cam->orthographicSize = 1;
  auto solid = [](Color c) {
    Image img;
    img.width = img.height = 8;
    for (int i = 0; i < 64; ++i)
      img.rgba.insert(img.rgba.end(), {uint8_t(c.r * 255), uint8_t(c.g * 255), uint8_t(c.b * 255), 255});
    return Sprite::Create(Texture::FromImage(img), {}, {0.5f, 0.5f}, 4);  // 2 x 2 units
  };
  struct Case {
    int orderA;
    float zA;
    int orderB;
    float zB;
    bool aOnTop;
  };
  // The camera stands at z = -10 and looks towards +z, so a smaller z is nearer. In the fourth
  // case a is nearer, at -5 against 5, but order -11 lies below -10, so b covers it.
  const Case cases[] = {
      {0, 0, 0, 1, true},                             // same order: the nearer (smaller z) covers the farther
      {0, 1, 0, 0, false},      {1, 5, 0, -5, true},  // a higher sorting order wins over depth
      {-11, -5, -10, 5, false}, {0, 0, 0, 0, false},  // a full tie keeps creation order: the later one on top
  };
  for (const Case& c : cases) {
    auto* a = Engine::Get().CreateObject("a");
    a->transform().setPosition({0, 0, c.zA});
    auto* ra = a->AddComponent<SpriteRenderer>();
    ra->sprite = solid({1, 0, 0});
    ra->sortingOrder = c.orderA;
    auto* b = Engine::Get().CreateObject("b");
    b->transform().setPosition({0, 0, c.zB});
    auto* rb = b->AddComponent<SpriteRenderer>();
    rb->sprite = solid({0, 0, 1});
    rb->sortingOrder = c.orderB;
    RenderPipeline::RenderFrame();
    Image f = frame();
    // a is red and b is blue, so the centre pixel's channels 0 and 2 tell which of them is on top.
    const uint8_t* p = f.at(kW / 2, kH / 2);
    EXPECT_EQ(p[0] > 200, c.aOnTop) << c.orderA << "/" << c.zA << " vs " << c.orderB << "/" << c.zB;
    EXPECT_EQ(p[2] > 200, !c.aOnTop);
    // Both are hidden before the next case, or the earlier pairs would still cover the centre.
    a->SetActive(false);
    b->SetActive(false);
  }
}

TEST_F(Stage, CameraConversionsCornersRaysAndFrustum) {
  auto* camObj = Engine::Get().CreateObject("cam");
  camObj->transform().setPosition({2, 1, -10});
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 5;
  // Half the height times the aspect ratio: 5 * 320 / 180 is about 8.89.
  float halfW = 5.0f * kW / kH;
  struct Corner {
    Vec2 screen;
    Vec2 world;
  };
  // Screen y grows upwards from the bottom edge: y = 0 is world 1 - 5 = -4, and y = kH is 1 + 5 =
  // 6.
  const Corner corners[] = {
      {{0, 0}, {2 - halfW, -4}},  {{kW, 0}, {2 + halfW, -4}},       {{0, kH}, {2 - halfW, 6}},
      {{kW, kH}, {2 + halfW, 6}}, {{kW / 2.0f, kH / 2.0f}, {2, 1}},
  };
  for (const Corner& c : corners) {
    // The third value is the distance from the camera, not a world z: 10 in front of z = -10 lands
    // on 0. The way back below follows the same rule, where world z 3 gives a depth of 13.
    Vec3 w = cam->ScreenToWorldPoint({c.screen.x, c.screen.y, 10});
    EXPECT_NEAR(w.x, c.world.x, 1e-3);
    EXPECT_NEAR(w.y, c.world.y, 1e-3);
    EXPECT_NEAR(w.z, 0, 1e-4);
    Vec3 s = cam->WorldToScreenPoint({c.world.x, c.world.y, 3});
    EXPECT_NEAR(s.x, c.screen.x, 1e-2);
    EXPECT_NEAR(s.y, c.screen.y, 1e-2);
    EXPECT_NEAR(s.z, 13, 1e-4);
    Ray r = cam->ScreenPointToRay(c.screen);
    EXPECT_NEAR(r.direction.z, 1, 1e-6);
    EXPECT_NEAR(r.origin.x, c.world.x, 1e-3);
    // Rays start on the near plane, not at the camera's own position.
    EXPECT_NEAR(r.origin.z, -10 + cam->nearClipPlane, 1e-4);
  }
  // No tag is set on this object, yet its camera is found as the main one.
  EXPECT_EQ(Camera::main(), cam);

  struct Box {
    Rect r;
    bool visible;
  };
  // The right edge of the view is 2 + 8.89 = 10.89. A box starting at 10.99 is outside, one
  // starting at 10.79 overlaps by a tenth. The top edge is at 6, so a box from 6.5 up is not seen.
  const Box boxes[] = {
      {{0, 0, 1, 1}, true},
      {{2 + halfW + 0.1f, 0, 1, 1}, false},  // just right of the view
      {{2 + halfW - 0.1f, 0, 1, 1}, true},   // touching it
      {{0, 6.5f, 1, 1}, false},              // above
      {{-100, -100, 300, 300}, true},        // around the view
  };
  for (const Box& b : boxes) EXPECT_EQ(cam->IsVisible(b.r, 0), b.visible) << b.r.x << "," << b.r.y;
  EXPECT_FALSE(cam->IntersectsFrustum({0, 0, -20}, {1, 1, 1}));  // behind the camera

  // The shake turns the camera about z: the view turns with it.
  camObj->transform().setLocalEulerAngles({0, 0, 90});
  // After a quarter turn, screen right is world up. Ten pixels are 10 * 10 / 180, about 0.56
  // units, so y becomes about 1.56 while x stays at 2.
  Vec3 up = cam->ScreenToWorldPoint({kW / 2.0f + 10, kH / 2.0f, 10});
  EXPECT_NEAR(up.x, 2, 1e-3);
  EXPECT_GT(up.y, 1);
  // ... and about x: points at other depths shift vertically, still a valid ray forward.
  camObj->transform().setLocalEulerAngles({3, 0, 0});
  Ray r = cam->ScreenPointToRay({kW / 2.0f, kH / 2.0f});
  // A positive angle about x tips the view down: for 3 degrees the y part of the direction is
  // about -0.05.
  EXPECT_LT(r.direction.y, 0);
  EXPECT_NEAR(r.direction.magnitude(), 1, 1e-5);
}

TEST_F(Stage, RenderTargetAndReadBackAtAChosenSize) {
  TestScene scene = BuildTestScene();
  RunTestScene(scene);
  Image full = frame();
  // One render into a half-size target, as the editor's snapshot does.
  auto target = Texture::CreateTarget(kW / 2, kH / 2);
  scene.camera->targetTexture = target;
  scene.camera->Render();
  // The target has to be taken off again, or the camera would go on drawing into the texture
  // instead of the frame.
  scene.camera->targetTexture = nullptr;
  const Image& shot = target->image();
  ASSERT_EQ(shot.width, kW / 2);
  // Passing a size returns the finished frame scaled to it, here 160 x 90, without rendering the
  // scene again.
  Image half = RenderPipeline::renderer()->ReadFrame(kW / 2, kH / 2);
  ASSERT_EQ(half.width, kW / 2);
  ASSERT_EQ(half.height, kH / 2);
  // The target shows the same stage as the frame scaled down (away from thin details).
  Diff d = Compare(shot, half, 40);
  // Rendering small and scaling down treat edges differently, so up to a twentieth of the pixels,
  // 720 of 14400, may be off by more than 40.
  EXPECT_LT(d.over, shot.width * shot.height / 20) << d.maxDiff;
  // The frame is untouched by the target render.
  EXPECT_EQ(frame().rgba, full.rgba);
  // A target texture can be drawn like any other.
  RenderPipeline::renderer()->BeginFrame();
  // Doubling the 160 x 90 target fills the 320 x 180 frame, so the result can be compared with the
  // first picture.
  RenderPipeline::renderer()->DrawSprite(target.get(), {}, Affine2D::Scale(2, 2));
  RenderPipeline::renderer()->EndFrame();
  EXPECT_LT(Compare(frame(), full, 40).over, kW * kH / 10);
}

TEST_F(Stage, MissingArtLogsOnceAndShowsThePlaceholder) {
  int lines = 0;
  TexturePtr a, b, c, d;
  {
    sstest::LogCapture log;
    a = Textures::Load("art/test/no_such_picture.png");
    b = Textures::Load("art/test/no_such_picture.png");
    c = Textures::Load("../../etc/passwd");
    d = Textures::Load("/etc/passwd");
    for (const auto& l : log.lines())
      lines += l.message.find("no_such_picture") != std::string::npos || l.message.find("outside") != std::string::npos;
  }
  // One line for the missing picture, although it was loaded twice, and one for each of the two
  // paths that lead outside the assets directory.
  EXPECT_EQ(lines, 3);
  for (auto& t : {a, b, c, d}) EXPECT_TRUE(Textures::IsPlaceholder(t.get()));
  // Drawn, it is a visible magenta checker.
  auto* camObj = Engine::Get().CreateObject("cam");
  camObj->transform().setPosition({0, 0, -10});
  camObj->AddComponent<Camera>()->orthographicSize = 0.9f;
  auto* o = Engine::Get().CreateObject("missing");
  o->AddComponent<SpriteRenderer>()->sprite = Textures::LoadSprite("art/test/no_such_picture.png", 64);
  RenderPipeline::RenderFrame();
  EXPECT_GT(CountNear(frame(), {1, 0, 1}, 0.05f), 500);
}

TEST_F(Stage, ParticlesBurstRateLifetimeAndStop) {
  auto* o = Engine::Get().CreateObject("fx");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->rateOverTime = 0;
  ps->bursts = {{0, 12}, {0.5f, 5}};
  // Equal minimum and maximum take chance out of the lifetimes, so the counts below are exact.
  ps->startLifetimeMin = ps->startLifetimeMax = 0.8f;
  ps->duration = 1;
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  // The burst at time 0 is emitted by Play itself, before any time has been simulated.
  EXPECT_EQ(ps->particleCount(), 12);
  ps->Simulate(0.6f);
  // At 0.6 s the second burst has fired as well: 12 + 5 = 17, all younger than 0.8 s.
  EXPECT_EQ(ps->particleCount(), 17);
  ps->Simulate(0.3f);  // the first burst is 0.9 s old
  EXPECT_EQ(ps->particleCount(), 5);
  ps->Simulate(0.2f);  // past the duration: not looping, stops by itself
  EXPECT_FALSE(ps->isPlaying());
  // At 1.1 s emission is over, but the second burst is only 0.6 s old. A system can therefore be
  // alive without playing, until its last particle ends.
  EXPECT_TRUE(ps->IsAlive());
  ps->Simulate(1);
  EXPECT_FALSE(ps->IsAlive());

  // Rate emission, gravity pulls particles down, Stop keeps the live ones.
  ps->bursts.clear();
  ps->rateOverTime = 50;
  ps->looping = true;
  ps->startSpeedMin = ps->startSpeedMax = 0;
  ps->gravityModifier = 1;
  // Five seconds outlast everything simulated below, so no particle dies by age and the counts
  // show emission alone.
  ps->startLifetimeMin = ps->startLifetimeMax = 5;
  ps->Play();
  for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
  // Ten steps of 0.1 s at 50 per second make 50; one either way allows for rounding in the summed
  // time.
  EXPECT_NEAR(ps->particleCount(), 50, 1);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  int left = ps->particleCount();
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), left);
  // Passing true also removes the live particles, where the plain Stop above left them.
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Stage, TrailKeepsPointsForItsTimeAndFollowsTimeScale) {
  auto* o = Engine::Get().CreateObject("mover");
  auto* tr = o->AddComponent<TrailRenderer>();
  tr->time = 0.5f;
  tr->minVertexDistance = 0.01f;
  for (int i = 0; i < 30; ++i) {
    // Each move of 0.1 is well above the minimum distance of 0.01, so no frame is left out for
    // being too close to the last point.
    o->transform().setPosition({i * 0.1f, 0, 0});
    Engine::Get().Step();
  }
  // 30 fps for half a second: about 15 points remain.
  EXPECT_NEAR(tr->positionCount(), 16, 2);
  Time::setTimeScale(0);
  for (int i = 0; i < 10; ++i) Engine::Get().Step();
  EXPECT_NEAR(tr->positionCount(), 16, 2);  // frozen time keeps the ribbon
  // The time scale is global and must return to 1, or the ribbon could not age in the steps that
  // follow.
  Time::setTimeScale(1);
  // Thirty frames are a full second, twice the time a point is kept.
  for (int i = 0; i < 30; ++i) Engine::Get().Step();
  EXPECT_LE(tr->positionCount(), 1);  // standing still: the ribbon shrinks away
}

TEST_F(Stage, BandsOverThreadsAndScalarKernelsDrawTheSamePicture) {
  auto draw = [](int threads) {
    // Each run starts from a reset engine with its own clock and renderer, so the thread count and
    // the kernel choice are the only differences.
    sstest::ResetEngine();
    Engine::Get().SetClock(MakeFixedClock(30));
    RenderPipeline::Install(MakeSoftwareRenderer(kW, kH, threads));
    TestScene s = BuildTestScene();
    RunTestScene(s, 12);
    auto target = Texture::CreateTarget(kW / 2, kH / 2);
    s.camera->targetTexture = target;
    s.camera->Render();
    s.camera->targetTexture = nullptr;
    // The pair holds copies of both images, so they stay valid when the next run resets the engine
    // and replaces the renderer.
    return std::make_pair(RenderPipeline::renderer()->ReadFrame(), target->image());
  };
  auto one = draw(1);
  auto four = draw(4);
  EXPECT_EQ(one.first.rgba, four.first.rgba);
  EXPECT_EQ(one.second.rgba, four.second.rgba);
  // Machines without AVX2 run the scalar kernels: the same picture, bit for bit.
  raster::ForceScalar(true);
  auto scalar = draw(1);
  // Switched back before the comparisons, as the setting is global and would carry over into other
  // tests.
  raster::ForceScalar(false);
  EXPECT_EQ(one.first.rgba, scalar.first.rgba);
  EXPECT_EQ(one.second.rgba, scalar.second.rgba);
}

TEST_F(Stage, ClipStackAndPerDrawClipBoundWhatIsDrawn) {
  Renderer& r = *RenderPipeline::renderer();
  auto count = [&](Color c) { return CountNear(r.ReadFrame(), c, 0.02f); };
  r.BeginFrame();
  r.Clear(Color::black());
  r.PushClip({10, 10, 100, 50});
  r.PushClip({50, 0, 200, 200});  // intersects: 50..110 x 10..60
  r.FillRect(0, 0, kW, kH, {1, 0, 0, 1});
  r.PopClip();
  r.PopClip();
  // The two clips share 60 x 50 = 3000 pixels, although the rectangle asked for the whole frame.
  // Both clips are popped by now, so the quads below are bounded by their own clip alone.
  EXPECT_EQ(count({1, 0, 0}), 60 * 50);
  QuadDraw q;
  q.corners[0] = {0, 0};
  q.corners[1] = {kW, 0};
  q.corners[2] = {kW, kH};
  q.corners[3] = {0, kH};
  q.tint = {0, 1, 0, 1};
  // The flag separates an empty clip, which draws nothing, from having no clip at all.
  q.hasClip = true;
  q.clip = {200, 100, 0, 0};  // an empty clip draws nothing
  r.DrawQuad(q);
  EXPECT_EQ(count({0, 1, 0}), 0);
  q.clip = {200, 100, 20, 10};
  r.DrawQuad(q);
  // The quad covers the whole frame, so the count equals the clip's area: 20 * 10 = 200.
  EXPECT_EQ(count({0, 1, 0}), 200);
  r.EndFrame();
}

TEST_F(Stage, DamagedPngFilesAreRefused) {
  namespace fs = std::filesystem;
  const sstest::TempDir tmp("ss_render_png");
  const fs::path& dir = tmp.path;
  fs::create_directories(dir / "art");
  Image img;
  img.width = 40;
  img.height = 30;
  img.rgba.assign(40 * 30 * 4, 200);
  ASSERT_TRUE(SavePng(dir / "art/good.png", img));
  std::string bytes;
  ASSERT_TRUE(Paths::ReadFile(dir / "art/good.png", bytes));
  Image out;
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.width, 40);
  // Cut short, garbage, and a header claiming 100000 x 100000 pixels.
  std::string cut = bytes.substr(0, bytes.size() / 2);
  std::string garbage(500, 'x');
  std::string huge = bytes;
  auto put32 = [&](size_t at, uint32_t v) {
    // PNG stores numbers with the highest byte first: 100000 becomes 00 01 86 A0.
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  };
  // Eight bytes of signature, four of chunk length and four of chunk type come before the width,
  // hence offset 16; the height follows four bytes later.
  put32(16, 100000);  // IHDR width
  put32(20, 100000);  // IHDR height
  for (const std::string* bad : {&cut, &garbage, &huge}) EXPECT_FALSE(DecodePng(bad->data(), bad->size(), out));
  EXPECT_FALSE(DecodePng(nullptr, 0, out));

  // Through the cache: one line, the placeholder, no crash.
  Paths::ReadFile(dir / "art/good.png", bytes);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "art/cut.png", std::ios::binary) << cut;
  Paths::SetAssetsDir(dir);
  // Textures are cached, so the cache is emptied after the directory changes and again once it is
  // restored; otherwise pictures from one directory could answer for the other.
  Textures::Clear();
  {
    sstest::LogCapture log;
    EXPECT_FALSE(Textures::IsPlaceholder(Textures::Load("art/good.png").get()));
    EXPECT_TRUE(Textures::IsPlaceholder(Textures::Load("art/cut.png").get()));
    EXPECT_TRUE(Textures::IsPlaceholder(Textures::Load("art/cut.png").get()));
    int lines = 0;
    for (const auto& l : log.lines()) lines += l.message.find("cut.png") != std::string::npos;
    // The second load must reuse the remembered placeholder without logging again.
    EXPECT_EQ(lines, 1);
  }
  Paths::SetAssetsDir({});
  Textures::Clear();
}

TEST_F(Stage, MaskBlendKeepsWhatTheMaskCovers) {
  Renderer& r = *RenderPipeline::renderer();
  auto target = Texture::CreateTarget(64, 32);
  // A mask: opaque left half, half-transparent right quarter, clear in between.
  Image m;
  m.width = 64;
  m.height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t a = x < 32 ? 255 : (x >= 48 ? 128 : 0);
      // White times alpha in premultiplied form, which is why all four channels are equal.
      m.rgba.insert(m.rgba.end(), {a, a, a, a});
    }
  auto mask = Texture::FromPremultiplied(m);
  // Point filtering keeps the borders at x = 32 and x = 48 sharp, without mixing neighbouring
  // texels.
  mask->setFilter(FilterMode::Point);
  r.BeginFrame();
  r.SetRenderTarget(target);
  r.Clear({0, 0, 0, 0});
  r.FillRect(0, 0, 64, 32, {1, 0.5f, 0, 1});
  // Mask scales what is already in the target by the mask's alpha and adds no colour of its own.
  r.DrawSprite(mask.get(), {}, Affine2D{}, Color::white(), BlendMode::Mask);
  r.SetRenderTarget(nullptr);
  r.EndFrame();
  const Image& img = target->image();
  const uint8_t* kept = img.at(10, 10);
  const uint8_t* cut = img.at(40, 10);
  const uint8_t* half = img.at(56, 10);
  EXPECT_EQ(kept[0], 255);
  EXPECT_EQ(kept[3], 255);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(cut[c], 0);
  // Half of 255 is about 128, and the green of 128 drops to about 64; alpha is scaled along with
  // the colours.
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_NEAR(half[1], 64, 1);
  EXPECT_NEAR(half[3], 128, 1);
}

TEST_F(Stage, UnchangedFramesAreNeitherDrawnNorPresentedAndAnyChangeIsDrawn) {
  TestScene scene = BuildTestScene();
  scene.burst->object().SetActive(false);  // particles move every frame
  // The trail behind the comet changes with time too, so both are hidden to leave a scene that
  // stands still.
  scene.comet->SetActive(false);
  Renderer* r = RenderPipeline::renderer();
  RenderPipeline::RenderFrame();
  // The first frame is always drawn, so counting starts after it.
  const long long drawn = r->framesDrawn();
  const Image first = frame();
  for (int i = 0; i < 5; ++i) RenderPipeline::RenderFrame();
  EXPECT_EQ(r->framesDrawn(), drawn) << "an idle frame was drawn";
  EXPECT_EQ(RenderPipeline::framesSkipped(), 5);
  EXPECT_EQ(frame().rgba, first.rgba) << "the last picture stays readable";

  // Each kind of change draws exactly one new frame.
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const auto tex = scene.background->sprite->texture;
  // The changes add up from case to case. Hiding the background must come after the cases that
  // alter it, since a change to a hidden object would not show.
  const std::vector<Case> cases = {
      {"transform",
       [&] {
         scene.background->object().transform().setPosition({0.1f, 0, 5});
       }},
      {"tint",
       [&] {
         scene.background->color = {1, 0.5f, 0.5f, 1};
       }},
      {"pixels", [&] { tex->MarkChanged(); }},
      {"look", [&] { scene.camera->greyscale = true; }},
      {"object hidden", [&] { scene.background->object().SetActive(false); }},
      {"invalidate", [] { RenderPipeline::Invalidate(); }},
  };
  for (const Case& c : cases) {
    const long long before = r->framesDrawn();
    c.change();
    RenderPipeline::RenderFrame();
    // The first render has to draw the change and the second has to be skipped, so the counter
    // rises by exactly one.
    RenderPipeline::RenderFrame();
    EXPECT_EQ(r->framesDrawn(), before + 1) << c.what;
  }
  // Off, every frame is drawn.
  RenderPipeline::SetSkipUnchanged(false);
  const long long before = r->framesDrawn();
  for (int i = 0; i < 3; ++i) RenderPipeline::RenderFrame();
  EXPECT_EQ(r->framesDrawn(), before + 3);
  // Skipping is a setting of the whole pipeline, so it is turned back on for the tests that
  // follow.
  RenderPipeline::SetSkipUnchanged(true);
}
