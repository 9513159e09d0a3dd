// A 1280 x 720 stage: 4 background layers, 30 sprites of 256 x 256 at arbitrary rotation
// and scale, 2 trails and 200 particles. Our software back-end next to SDL's software
// renderer (linear filtering, SDL_RenderCopyEx) drawing the same pictures, one core.
//
//   taskset -c 2 render_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets (one thread, mode 0): under 8 ms per frame, at least 5 x faster than SDL's.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// Layer images have exactly the target's size, so an unscaled layer covers the picture save for
// its sub-pixel shift.
constexpr int kW = 1280, kH = 720;

// On a shared machine the least disturbed repetition says most about the code.
double minOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Layer 0 is a full opaque fill; layers 1 to 3 are clear above an edge that sits lower for each
// one (about rows 382, 511 and 641), so the layers behind stay visible. The colour terms stay
// within a byte for these four indices.
Image makeLayer(int layer) {
  Image img;
  img.width = kW;
  img.height = kH;
  img.rgba.resize(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = img.at(x, y);
      if (layer == 0) {  // sky, opaque
        p[0] = static_cast<uint8_t>(90 + y / 8);
        p[1] = static_cast<uint8_t>(150 + y / 10);
        p[2] = 235;
        p[3] = 255;
        continue;
      }
      // Hills, trees, ground: a wavy top edge, clear above it, antialiased over 2 px.
      float base = kH * (0.35f + 0.18f * layer);
      // The two sines move the edge by at most 42 px from base, and the layer index changes both
      // wavelength and phase so the hills don't line up.
      float edge = base + 30.0f * std::sin(x * 0.006f * (layer + 1) + layer) + 12.0f * std::sin(x * 0.031f);
      // With edge at 400.5, row 400 gets alpha 0, row 401 gets 0.25, row 402 gets 0.75 and row 403
      // gets 1. Colour is written even where alpha is 0, so averaging unpremultiplied texels along
      // the edge mixes in no black.
      float a = std::clamp((y - edge) / 2.0f, 0.0f, 1.0f);
      p[0] = static_cast<uint8_t>(40 + 30 * layer);
      p[1] = static_cast<uint8_t>(120 + 20 * layer - (y % 37));
      p[2] = static_cast<uint8_t>(50 + 10 * layer);
      p[3] = static_cast<uint8_t>(a * 255);
    }
  }
  return img;
}

// A disc that is opaque up to radius 119 and fades out over the next pixel, so the corners of each
// 256 px square are blended but invisible. The masks wrap the colours at 256, which gives every
// seed a different, finely detailed pattern.
Image makeCharacter(int seed) {
  Image img;
  img.width = img.height = 256;
  img.rgba.resize(256 * 256 * 4);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      float dx = x - 127.5f, dy = y - 127.5f;
      float r = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp(120.0f - r, 0.0f, 1.0f);
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>((seed * 53 + x) & 255);
      p[1] = static_cast<uint8_t>((seed * 97 + y) & 255);
      p[2] = static_cast<uint8_t>(((x ^ y) + seed * 31) & 255);
      p[3] = static_cast<uint8_t>(a * 255);
    }
  }
  return img;
}

// Alpha falls linearly from the centre to zero 16 px out. The texels are white so that the vertex
// colour alone decides a particle's tint.
Image makeDot() {
  Image img;
  img.width = img.height = 32;
  img.rgba.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      float d = std::sqrt((x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f)) / 16.0f;
      uint8_t* p = img.at(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::clamp(1.0f - d, 0.0f, 1.0f) * 255);
    }
  }
  return img;
}

// Position is the sprite's centre in target pixels, angle is in degrees, and tex indexes the chars
// list of whichever back-end draws it.
struct SpriteInst {
  int tex;
  float x, y, angle, scale;
};
// Position is the centre and size the full side of the square, both in pixels.
struct ParticleInst {
  float x, y, size;
  Color c;
};

// Holds the one scene description that the back-ends share. The images are kept beside the
// textures because SdlSoft uploads its own copies from them.
struct Stage {
  std::vector<Image> layerImages, charImages;
  Image dotImage;
  std::vector<TexturePtr> layers, chars;
  TexturePtr dot;
  std::vector<SpriteInst> sprites;
  std::vector<ParticleInst> particles;
  std::vector<Vertex> trails[2];

  // The fixed seed gives the same scene on each run. Values are drawn inside braced lists, which
  // C++ evaluates left to right, so adding or moving a uni() call changes everything drawn after
  // it.
  Stage() {
    std::mt19937 rng(42);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    for (int i = 0; i < 4; ++i) {
      layerImages.push_back(makeLayer(i));
      layers.push_back(Texture::FromImage(layerImages.back()));
    }
    for (int i = 0; i < 6; ++i) {
      charImages.push_back(makeCharacter(i));
      chars.push_back(Texture::FromImage(charImages.back()));
    }
    dotImage = makeDot();
    dot = Texture::FromImage(dotImage);
    // Centres may fall anywhere on the stage and sides run from 128 to 384 px, so sprites near a
    // border are partly clipped.
    for (int i = 0; i < 30; ++i) sprites.push_back({i % 6, uni(0, kW), uni(0, kH), uni(0, 360), uni(0.5f, 1.5f)});
    for (int i = 0; i < 200; ++i)
      particles.push_back(
          {uni(0, kW), uni(0, kH), uni(12, 32), Color{uni(0.5f, 1), uni(0.3f, 1), uni(0, 1), uni(0.4f, 1)}});
    for (int t = 0; t < 2; ++t) {
      // A ribbon of 60 segments, 36 px wide at the head, fading to the tail.
      for (int i = 0; i <= 60; ++i) {
        float f = i / 60.0f;
        float x = 100 + f * 1000, y = 200 + t * 250 + 80 * std::sin(f * 6 + t);
        float w = 18 * (1 - f);
        Color c{1, 0.8f - 0.5f * t, 0.2f + 0.6f * t, 1 - f};
        // Vertices go in as upper and lower pairs, the order stripIndices expects. 61 pairs make
        // 122 vertices, and the last pair coincides because the width has reached 0.
        trails[t].push_back({{x, y - w}, c, {f, 0}});
        trails[t].push_back({{x, y + w}, c, {f, 1}});
      }
    }
  }

  // Turns a strip of vertex pairs into two triangles per segment: the first gives 0,1,2 and 1,3,2,
  // sharing the edge 1-2. For 122 vertices i stops at 118, which makes 60 segments and 360
  // indices; fewer than 4 vertices give an empty list.
  static std::vector<int> stripIndices(size_t n) {
    std::vector<int> idx;
    for (int i = 0; i + 3 < static_cast<int>(n); i += 2) idx.insert(idx.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
    return idx;
  }

  // Layer placement: art is rasterised at the stage's resolution, so layers draw 1:1 with the
  // sub-pixel offsets of a following camera; mode 2 zooms them by 5 % instead.
  static Affine2D layerTransform(int i, int mode) {
    // Zooming makes a layer 1344 x 756, and the shift of half the extra 64 and 36 px keeps it
    // centred.
    if (mode == 2) return Affine2D::Translate(-32, -18) * Affine2D::Scale(1.05f, 1.05f);
    // Each layer gets its own fraction, from -0.37 to -0.70 px across, so none lands on whole
    // pixels.
    return Affine2D::Translate(-0.37f - 0.11f * i, -0.23f);
  }

  // Paints back to front: layers, sprites, trails, particles. SdlSoft::draw follows the same order
  // and modes, so a change here needs the same change there to keep the comparison fair.
  void drawOurs(Renderer& r, int mode) {
    bool spritesOnly = mode == 1;
    r.BeginFrame();
    r.Clear(Color::black());
    if (!spritesOnly) {
      for (size_t i = 0; i < layers.size(); ++i)
        r.DrawSprite(layers[i].get(), {}, layerTransform(static_cast<int>(i), mode));
    }
    for (auto& s : sprites) {
      // Reads right to left: the image centre (128, 128) moves to the origin, is scaled and
      // rotated there, then lands on (s.x, s.y). SDL's version also turns about the middle.
      Affine2D xf = Affine2D::Translate(s.x, s.y) * Affine2D::Rotate(s.angle) * Affine2D::Scale(s.scale, s.scale) *
                    Affine2D::Translate(-128, -128);
      r.DrawSprite(chars[s.tex].get(), {}, xf);
    }
    if (!spritesOnly) {
      // Built on the first call only; one list serves both trails because they have equal vertex
      // counts.
      static const std::vector<int> idx = stripIndices(trails[0].size());
      for (auto& t : trails)
        r.DrawTriangles(nullptr, t.data(), static_cast<int>(t.size()), idx.data(), static_cast<int>(idx.size()));
      // The quads are rebuilt on every call, so that work counts in the frame time, as it does in
      // SdlSoft::draw.
      std::vector<Vertex> pv;
      std::vector<int> pi;
      for (auto& p : particles) {
        // Index of this particle's first corner. The third particle has b = 8 and adds triangles
        // 8,9,10 and 8,10,11, so all particles go out in one draw call.
        int b = static_cast<int>(pv.size());
        float h = p.size / 2;
        pv.push_back({{p.x - h, p.y - h}, p.c, {0, 0}});
        pv.push_back({{p.x + h, p.y - h}, p.c, {1, 0}});
        pv.push_back({{p.x + h, p.y + h}, p.c, {1, 1}});
        pv.push_back({{p.x - h, p.y + h}, p.c, {0, 1}});
        pi.insert(pi.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
      }
      r.DrawTriangles(dot.get(), pv.data(), static_cast<int>(pv.size()), pi.data(), static_cast<int>(pi.size()));
    }
    r.EndFrame();
  }
};

// Built on first use and kept until exit, so all the benchmarks draw the same scene.
Stage& stage() {
  static Stage s;
  return s;
}

void BM_OurSoftware(benchmark::State& st) {
  auto r = MakeSoftwareRenderer(kW, kH, static_cast<int>(st.range(1)));
  int mode = static_cast<int>(st.range(0));
  for (auto _ : st) stage().drawOurs(*r, mode);
}
// mode 0: the whole stage; 1: the 30 sprites alone; 2: the whole stage with zoomed layers.
// The targets are for one thread (run under taskset -c N); the 4-thread row is for reference.
BENCHMARK(BM_OurSoftware)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({0, 4})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->UseRealTime();

// The same stage as scene objects: camera, sprite renderers, trails on moving objects and a
// particle system kept at 200 particles; one Engine::Step per frame (simulation included).
void BM_OurStageAsComponents(benchmark::State& st) {
  // The engine is a singleton, so it is reset before the scene is built and again at the end. The
  // clock's 60 matches the 1/60 s by which step() advances the movers.
  Engine& e = Engine::Get();
  e.Reset();
  e.SetClock(MakeFixedClock(60));
  RenderPipeline::Install(MakeSoftwareRenderer(kW, kH, 1));
  Stage& s = stage();
  auto* camObj = e.CreateObject("cam");
  camObj->transform().setPosition({0.0037f, -0.0021f, -10});       // a following camera's sub-pixel offset
  camObj->AddComponent<Camera>()->orthographicSize = kH / 200.0f;  // 100 pixels per unit
  for (size_t i = 0; i < s.layers.size(); ++i) {
    auto* o = e.CreateObject("layer");
    // All layers share one sortingOrder, so depth separates them: z runs from 10 for the sky to 7,
    // nearer the camera at z = -10.
    o->transform().setPosition({0.0011f * i, 0, 10.0f - i});
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(s.layers[i], {}, {0.5f, 0.5f}, 100);
    r->sortingOrder = -10;
  }
  for (auto& sp : s.sprites) {
    auto* o = e.CreateObject("sprite");
    // Converts pixels from the top left, y down, to units from the centre, y up. Pixel (740, 260)
    // becomes (1, 1).
    o->transform().setPosition({(sp.x - kW / 2) / 100.0f, (kH / 2 - sp.y) / 100.0f, 0});
    o->transform().setLocalEulerAngles({0, 0, sp.angle});
    o->transform().setLocalScale({sp.scale, sp.scale, 1});
    o->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(s.chars[sp.tex], {}, {0.5f, 0.5f}, 100);
  }
  SceneObject* movers[2];
  for (int t = 0; t < 2; ++t) {
    movers[t] = e.CreateObject("comet");
    auto* tr = movers[t]->AddComponent<TrailRenderer>();
    tr->time = 1;
    // At 100 pixels per unit this is 36 px, the head width of the hand-built trails.
    tr->startWidth = 0.36f;
    tr->endWidth = 0;
    tr->colorGradient = Gradient::TwoColors({1, 0.8f, 0.2f, 1}, {1, 0.3f, 0.8f, 0});
  }
  auto* fx = e.CreateObject("fx");
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->looping = true;
  // 200 a second, each living 1 s, levels out at 200, which is also the cap.
  ps->rateOverTime = 200;
  ps->maxParticles = 200;
  ps->startLifetimeMin = ps->startLifetimeMax = 1;
  ps->startSpeedMin = 1;
  ps->startSpeedMax = 3;
  ps->spreadAngle = 180;
  ps->startSizeMin = 0.12f;
  ps->startSizeMax = 0.32f;
  ps->colorOverLifetime = Gradient::TwoColors({1, 1, 1, 1}, {1, 1, 1, 0});
  int frame = 0;
  // The frame counter runs on from the warm-up into the timed loop, so the movers never jump.
  // Their paths stay within 4.5 and 2.5 units of the centre, inside a half view of 6.4 by 3.6.
  auto step = [&] {
    float t = frame++ / 60.0f;
    for (int k = 0; k < 2; ++k)
      movers[k]->transform().setPosition({4.5f * std::cos(t * 2 + k * 3), 2.5f * std::sin(t * 3 + k), 0});
    e.Step();
  };
  // 90 steps are 1.5 s, longer than the 1 s life of trail points and particles, so timing starts
  // at full load.
  for (int i = 0; i < 90; ++i) step();  // trails and particles fill up
  for (auto _ : st) step();
  st.counters["particles"] = ps->particleCount();
  // SS_RENDER_BENCH_PNG=file.png keeps the last frame, to look at what was measured.
  if (const char* png = std::getenv("SS_RENDER_BENCH_PNG")) SavePng(png, RenderPipeline::renderer()->ReadFrame());
  // Must follow the PNG, which is read from the installed renderer.
  RenderPipeline::Uninstall();
  e.Reset();
}
BENCHMARK(BM_OurStageAsComponents)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minOf)->UseRealTime();

// Owns a surface, a software renderer drawing into it, and textures made from the shared stage's
// images.
struct SdlSoft {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  std::vector<SDL_Texture*> layers, chars;
  SDL_Texture* dot = nullptr;
  SdlSoft() {
    // SDL reads this hint when a texture is created, so it has to come first.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    r = SDL_CreateSoftwareRenderer(surface);
    for (auto& img : stage().layerImages) layers.push_back(tex(img));
    for (auto& img : stage().charImages) chars.push_back(tex(img));
    dot = tex(stage().dotImage);
  }
  // Tears down in reverse: textures belong to the renderer, and the renderer draws into the
  // surface.
  ~SdlSoft() {
    for (auto* t : layers) SDL_DestroyTexture(t);
    for (auto* t : chars) SDL_DestroyTexture(t);
    SDL_DestroyTexture(dot);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
  }
  // RGBA32 names the byte order in memory, so the image bytes fit on any endianness; a row is
  // width * 4 bytes.
  SDL_Texture* tex(const Image& img) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
    SDL_UpdateTexture(t, nullptr, img.rgba.data(), img.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  }
  void draw(int mode) {
    Stage& s = stage();
    bool spritesOnly = mode == 1;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (!spritesOnly) {
      for (size_t i = 0; i < layers.size(); ++i) {
        Affine2D xf = Stage::layerTransform(static_cast<int>(i), mode);
        // Layer transforms only scale and shift, so a rectangle can express them; mode 2 gives
        // {-32, -18, 1344, 756}. A rotation added to layerTransform would be lost here.
        SDL_FRect d{xf.tx, xf.ty, kW * xf.a, kH * xf.d};
        SDL_RenderCopyExF(r, layers[i], nullptr, &d, 0, nullptr, SDL_FLIP_NONE);
      }
    }
    for (auto& sp : s.sprites) {
      float size = 256 * sp.scale;
      SDL_FRect d{sp.x - size / 2, sp.y - size / 2, size, size};
      SDL_RenderCopyExF(r, chars[sp.tex], nullptr, &d, sp.angle, nullptr, SDL_FLIP_NONE);
    }
    if (!spritesOnly) {
      // Turns 0..1 colours into bytes, truncating, so 0.5 becomes 127. It runs each frame and
      // counts in SDL's time.
      auto conv = [](const std::vector<Vertex>& v) {
        std::vector<SDL_Vertex> out;
        for (auto& x : v) {
          out.push_back({{x.position.x, x.position.y},
                         {static_cast<Uint8>(x.color.r * 255), static_cast<Uint8>(x.color.g * 255),
                          static_cast<Uint8>(x.color.b * 255), static_cast<Uint8>(x.color.a * 255)},
                         {x.uv.x, x.uv.y}});
        }
        return out;
      };
      static const std::vector<int> idx = Stage::stripIndices(s.trails[0].size());
      // Geometry without a texture uses the renderer's blend mode, so without this the trails'
      // fade would not blend. The dots use their texture's mode.
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
      for (auto& t : s.trails) {
        auto v = conv(t);
        SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
      }
      std::vector<Vertex> pv;
      std::vector<int> pi;
      for (auto& p : s.particles) {
        int b = static_cast<int>(pv.size());
        float h = p.size / 2;
        pv.push_back({{p.x - h, p.y - h}, p.c, {0, 0}});
        pv.push_back({{p.x + h, p.y - h}, p.c, {1, 0}});
        pv.push_back({{p.x + h, p.y + h}, p.c, {1, 1}});
        pv.push_back({{p.x - h, p.y + h}, p.c, {0, 1}});
        pi.insert(pi.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
      }
      auto v = conv(pv);
      SDL_RenderGeometry(r, dot, v.data(), static_cast<int>(v.size()), pi.data(), static_cast<int>(pi.size()));
    }
    // SDL may queue draw calls; presenting flushes them within the timed iteration.
    SDL_RenderPresent(r);
  }
};

// Surface, renderer and uploads are set up before the loop, so only drawing is timed.
void BM_SdlSoftware(benchmark::State& st) {
  SdlSoft sdl;
  int mode = static_cast<int>(st.range(0));
  for (auto _ : st) sdl.draw(mode);
}
BENCHMARK(BM_SdlSoftware)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"mode"})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
