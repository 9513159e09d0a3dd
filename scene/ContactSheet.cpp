/*
 * Draws a PNG with one card per placeable asset and a row of backgrounds below. Render resets the
 * engine, installs a small software renderer and loads a scene whose camera draws into a texture.
 * Each asset is instantiated there, stepped for some frames, copied from the texture onto the
 * sheet and destroyed before the next. The scene and its target must exist before the first step.
 * ToolMain picks the output path and turns the result into an exit status.
 */
#include "scene/ContactSheet.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture.h"
#include "recording/SpawnableAsset.h"
#include "scene/ContentData.h"
#include "scene/ContentTemplates.h"
#include "scene/SceneAssetLibrary.h"

namespace {

constexpr int kStage = 224;  // the template's picture
constexpr int kCardW = 336, kCardH = 300;
constexpr int kColumns = 8;
constexpr int kPad = 8;

struct Rgb {
  uint8_t r, g, b;
};

// The rectangle is cut to the image, so callers may pass one that lies partly or wholly outside.
void fill(engine::Image& img, int x, int y, int w, int h, Rgb c) {
  for (int j = std::max(0, y); j < std::min(img.height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(img.width, x + w); ++i) {
      uint8_t* p = img.at(i, j);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 255;
    }
}

// Premultiplied `src` over the opaque sheet, scaled into (x, y, w, h) keeping its aspect.
void paste(engine::Image& dst, const engine::Image& src, int x, int y, int w, int h) {
  if (src.empty() || w <= 0 || h <= 0) return;
  // The smaller ratio keeps the whole picture inside the box. A 192 x 96 picture in a 96 x 96 box
  // gets s = 0.5 and becomes 96 x 48; the offsets below then centre it, 24 pixels down.
  const float s = std::min(static_cast<float>(w) / src.width, static_cast<float>(h) / src.height);
  // At least one pixel each way, since a very thin picture would otherwise round down to nothing.
  const int sw = std::max(1, static_cast<int>(src.width * s)), sh = std::max(1, static_cast<int>(src.height * s));
  engine::Image scaled = (sw == src.width && sh == src.height) ? src : engine::ResizeImage(src, sw, sh);
  const int ox = x + (w - sw) / 2, oy = y + (h - sh) / 2;
  for (int j = 0; j < sh; ++j) {
    if (oy + j < 0 || oy + j >= dst.height) continue;
    for (int i = 0; i < sw; ++i) {
      if (ox + i < 0 || ox + i >= dst.width) continue;
      const uint8_t* p = scaled.at(i, j);
      uint8_t* d = dst.at(ox + i, oy + j);
      const int inv = 255 - p[3];
      // The source is already multiplied by its alpha, so only the sheet's colour is weighted; 127
      // rounds the division. With p = 100, alpha 128 and a white sheet: 100 + (255 * 127 + 127) /
      // 255 = 227. The sheet's own alpha is not touched and stays 255.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::min(255, p[k] + (d[k] * inv + 127) / 255));
    }
  }
}

// Digits from a 3 x 5 pixel font, for the ids on the cards.
void number(engine::Image& img, int x, int y, int value, int scale, Rgb c) {
  static const char* glyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                   "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                   "111101111101111", "111101111001111"};
  // Expects a value of 0 or more, as each character indexes the glyph table directly. A digit
  // takes four cells, three for the glyph and one as a gap, so at scale 4 the next one starts 16
  // pixels on.
  const std::string digits = std::to_string(value);
  for (size_t n = 0; n < digits.size(); ++n) {
    const char* g = glyphs[digits[n] - '0'];
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 3; ++col)
        if (g[r * 3 + col] == '1')
          fill(img, x + static_cast<int>(n) * 4 * scale + col * scale, y + r * scale, scale, scale, c);
  }
}

// Null for a missing sprite, a sprite without a texture and the placeholder texture, so callers
// leave the spot blank.
const engine::Image* imageOf(const engine::SpritePtr& s) {
  return s && s->texture && !engine::Textures::IsPlaceholder(s->texture.get()) ? &s->texture->image() : nullptr;
}

// How one asset is filmed: the camera's orthographic size, its height, and how many steps run
// before the picture is copied.
struct View {
  float size;
  float y;
  int frames;
};

// Effects get time to unfold: at 1/30 s a step, 40 frames are about 1.3 s and 75 are 2.5 s. The
// other types are copied after 0.1 s.
View viewFor(const SceneAssetObject& e) {
  switch (e.m_type) {
    case assetType::character: return {2.2f, 0.55f, 3};
    case assetType::prop: return {1.9f, 0.0f, 3};
    case assetType::effect: return {1.8f, 0.3f, 40};
    case assetType::fullscreenEffect: return {5.2f, 0.0f, 75};
    default: return {2.0f, 0.0f, 3};
  }
}

}  // namespace

namespace scene::contact_sheet {

bool Render(const std::filesystem::path& out) {
  auto& e = engine::Engine::Get();
  e.Reset();
  engine::Screen::SetSize(kStage, kStage);
  engine::RenderPipeline::Install(engine::MakeSoftwareRenderer(kStage, kStage));
  scene::content_templates::RegisterDefault();
  auto library = SceneAssetLibrary::LoadDefault();
  // Only entries the app can place: one whose template the build does not make is left out.
  std::vector<std::shared_ptr<SceneAssetObject>> placeable;
  if (library)
    for (const auto& entry : library->m_objects)
      if (entry && entry->Template()) placeable.push_back(entry);
  if (placeable.empty()) {
    engine::Log::Error("contact sheet: the asset catalogue could not be read");
    // The renderer is already installed here, so this exit has to remove it as the normal one
    // does.
    engine::RenderPipeline::Uninstall();
    return false;
  }
  auto target = engine::Texture::CreateTarget(kStage, kStage, "contact");
  e.RegisterScene("contact", [target](engine::Scene&) {
    engine::SceneObject* cam = engine::Engine::Get().CreateObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    auto* c = cam->AddComponent<engine::Camera>();
    c->backgroundColor = {0.92f, 0.93f, 0.95f, 1};
    c->targetTexture = target;
  });
  e.LoadSceneNow("contact");
  engine::Camera* cam = engine::Camera::main();

  const auto backgrounds = scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), false);
  const int entries = static_cast<int>(placeable.size());
  if (const size_t left = library->m_objects.size() - placeable.size(); left > 0)
    engine::Log::Info("contact sheet: " + std::to_string(left) + " entries without a template left out");
  // Division rounded up: 17 entries give (17 + 7) / 8 = 3 rows.
  const int rows = (entries + kColumns - 1) / kColumns;
  const int bgH = 200;
  engine::Image sheet;
  sheet.width = kColumns * kCardW + kPad;
  sheet.height = rows * kCardH + kPad + bgH + kPad;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
  fill(sheet, 0, 0, sheet.width, sheet.height, {58, 46, 82});

  for (int i = 0; i < entries; ++i) {
    const auto& entry = placeable[static_cast<size_t>(i)];
    // Fills row by row: entry 10 sits in column 2 of row 1, at cx = 8 + 2 * 336 = 680 and cy = 8 +
    // 300 = 308. Cards are painted kPad smaller than their cell, which leaves the gaps.
    const int cx = kPad + (i % kColumns) * kCardW, cy = kPad + (i / kColumns) * kCardH;
    fill(sheet, cx, cy, kCardW - kPad, kCardH - kPad, {255, 255, 255});
    number(sheet, cx + 8, cy + 8, entry->m_id, 4, {58, 46, 82});
    if (const auto* icon = imageOf(entry->m_icon)) paste(sheet, *icon, cx + kStage + 10, cy + 36, 96, 96);
    const engine::Template* t = entry->Template();
    if (t && cam) {
      const View v = viewFor(*entry);
      cam->orthographicSize = v.size;
      cam->transform().setPosition({0, v.y, -10});
      engine::SceneObject* o = e.Instantiate(*t, engine::Vec3{0, 0, 10}, engine::Quat::identity());
      if (auto* asset = o->GetComponent<SpawnableAsset>()) asset->Initialise(entry->m_id, entry, false);
      // Stepping moves the asset and redraws the target, so the copy has to wait for the last step
      // and come before Destroy.
      for (int f = 0; f < v.frames; ++f) e.Step(1.0 / 30);
      paste(sheet, target->image(), cx + 4, cy + 40, kStage, kStage);
      e.Destroy(o);
      // Gives the destruction a frame to take effect before the next asset is placed in the same
      // view.
      e.Step(1.0 / 30);
    } else {
      fill(sheet, cx + 4, cy + 40, kStage, kStage, {255, 93, 115});  // no template: shows as a red block
    }
    const int n = static_cast<int>(entry->m_emotes.size());
    // Five is what the card holds: the fifth picture starts at 4 + 4 * 64 = 260 and ends at 320,
    // within the card's 328 pixels.
    for (int k = 0; k < n && k < 5; ++k) {
      const int ex = cx + 4 + k * 64, ey = cy + kCardH - kPad - 36;
      if (const auto* pic = imageOf(entry->m_emotes[static_cast<size_t>(k)])) paste(sheet, *pic, ex, ey - 28, 60, 60);
    }
  }
  int bx = kPad;
  const int by = kPad + rows * kCardH;
  std::vector<const scene::content_data::Background*> bgs;
  // These point into backgrounds, which is const and outlives the loop below.
  for (const auto& b : backgrounds.list) bgs.push_back(&b);
  if (backgrounds.menu) bgs.push_back(&*backgrounds.menu);
  for (const auto* b : bgs) {
    if (const auto* pic = imageOf(b->preview)) paste(sheet, *pic, bx, by, 288, 162);
    if (const auto* icon = imageOf(b->icon)) paste(sheet, *icon, bx, by + 164, 64, 36);
    // The row does not wrap. The sheet is 8 * 336 + 8 = 2696 pixels wide, so nine previews fit
    // whole; paste drops pixels beyond the edge.
    bx += 296;
  }
  engine::RenderPipeline::Uninstall();
  e.Reset();
  if (!engine::SavePng(out, sheet)) {
    engine::Log::Error("contact sheet: could not write " + out.string());
    return false;
  }
  engine::Log::Info("contact sheet: " + std::to_string(entries) + " entries written to " + out.string());
  return true;
}

// The last argument ending in .png names the output. The match is case-sensitive and needs at
// least one character before the ending; other arguments are ignored.
int ToolMain(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args)
    if (a.size() > 4 && a.compare(a.size() - 4, 4, ".png") == 0) out = a;
  if (out.empty()) {
    std::fprintf(stderr, "usage: storystage --headless contact-sheet OUT.png\n");
    return 2;
  }
  return Render(out) ? 0 : 1;
}

}  // namespace scene::contact_sheet
