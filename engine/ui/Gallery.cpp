/*
 * Builds a demo screen of UI widgets in code, with fixed positions, texts and states.
 * RegisterUiGalleryScene hands the builder to the engine under a scene name, and the builder
 * creates its objects through the engine singleton. The camera comes first because a later canvas
 * refers to it, then a world-space canvas, a camera canvas and the overlay canvas that holds the
 * bulk of the samples. The Build helpers make widgets with common settings, and the lines after a
 * call set what that sample is there to show.
 */
#include "engine/ui/Gallery.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Drawables.h"
#include "engine/ui/UiAnim.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"

namespace engine::ui {

namespace {
// The texture is made on the first call and kept in the static, so the raw image and the soft mask
// picture share it. Cells are 8 x 8 pixels. Where x / 8 + y / 8 is odd the cell is flat orange;
// the others carry a gradient, which shows what part of the picture is on view and which way up it
// is.
TexturePtr checker() {
  static TexturePtr t = [] {
    // Qualified because plain Image means the widget in this namespace; this one is a pixel
    // buffer.
    engine::Image img;
    img.width = img.height = 64;
    img.rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* p = img.at(x, y);
        bool on = ((x / 8) + (y / 8)) % 2;
        // x is at most 63, so x * 4 stops at 252 and still fits a byte.
        p[0] = on ? 250 : static_cast<uint8_t>(x * 4);
        p[1] = on ? 200 : static_cast<uint8_t>(y * 4);
        p[2] = on ? 60 : 180;
        p[3] = 255;
      }
    return Texture::FromImage(img, "gallery-checker");
  }();
  return t;
}

Text* label(SceneObject* parent, const std::string& s, Vec2 pos, Vec2 size = {360, 40}) {
  return Build::Text(parent, "Caption", s, 26, {0.9f, 0.92f, 0.95f, 1}, pos, size, TextAnchor::MiddleLeft);
}

// Code that indexes this table wraps with % 4 or stops below 4, so a new length has to be carried
// to those places.
const Color kIconColors[4] = {
    {1, 0.8f, 0.2f, 1}, {0.95f, 0.3f, 0.4f, 1}, {0.3f, 0.8f, 0.95f, 1}, {0.5f, 0.9f, 0.4f, 1}};

// The Scene argument stays unnamed: objects are made through Engine::Get(), but the signature has
// to match what RegisterScene takes.
void build(Scene&) {
  RegisterUiAnimProperties();
  Engine& e = Engine::Get();

  SceneObject* camObj = e.CreateObject("Main Camera");
  camObj->setTag("MainCamera");
  camObj->transform().setPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 5;
  cam->backgroundColor = {0.13f, 0.16f, 0.22f, 1};

  // A stage sprite with a world-space tooltip beside it.
  SceneObject* prop = e.CreateObject("Prop");
  prop->transform().setPosition({4.2f, -4.0f, 10});
  auto* sr = prop->AddComponent<SpriteRenderer>();
  sr->sprite = UiSprites::Icon(0, {1, 0.8f, 0.2f, 1});
  SceneObject* world = Build::Canvas("WorldCanvas", RenderMode::WorldSpace);
  RectOf(*world).sizeDelta = {240, 70};
  world->transform().setPosition({6.6f, -4.0f, 9});
  // One canvas unit becomes 0.01 world units, so the 240 x 70 canvas measures 2.4 x 0.7 in the
  // world.
  world->transform().setLocalScale({0.01f, 0.01f, 0.01f});
  Build::Image(world, "Tooltip", UiSprites::RoundedRect(), {1, 1, 1, 0.95f}, {0, 0}, {240, 70}, Image::Type::Sliced);
  Build::Text(world, "Tip", "World space", 30, {0.1f, 0.1f, 0.2f, 1}, {0, 0}, {230, 60});

  // A canvas seen through the camera, below the overlay.
  SceneObject* camCanvas = Build::Canvas("CameraCanvas", RenderMode::ScreenSpaceCamera, cam, -1);
  auto* band = Build::Image(camCanvas, "Band", nullptr, {0.2f, 0.25f, 0.35f, 1}, {-480, -470}, {960, 140});
  band->raycastTarget = false;
  Build::Text(camCanvas, "BandText", "Screen space (camera)", 28, {0.7f, 0.75f, 0.85f, 1}, {-620, -470}, {560, 60},
              TextAnchor::MiddleLeft);

  SceneObject* c = Build::Canvas("Gallery", RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
  Build::EventSystem();
  auto* title = Build::Text(c, "Title", "<b>Widget gallery</b>  <size=30><i>storystage UI</i></size>", 56,
                            Color::white(), {0, 480}, {1800, 90});
  title->alignment = TextAnchor::MiddleCenter;

  // Buttons: colour tint, sprite swap, not interactable.
  label(c, "Buttons", {-760, 390});
  Build::Button(c, "Tint", "Tint", {-850, 320}, {180, 80});
  auto* swap = Build::Button(c, "Swap", "Swap", {-655, 320}, {180, 80}, {0.95f, 0.55f, 0.2f, 1});
  swap->transition = Selectable::Transition::SpriteSwap;
  // Goes with the SpriteSwap transition set above; the other buttons here keep the transition the
  // helper gave them.
  swap->spriteState.pressedSprite = UiSprites::Frame();
  auto* off = Build::Button(c, "Off", "Off", {-460, 320}, {180, 80});
  off->setInteractable(false);

  // Toggles and a scrollbar.
  Build::Toggle(c, "ToggleOn", "Sound on", {-700, 230}, true);
  Build::Toggle(c, "ToggleOff", "Music", {-700, 160}, false);
  auto* bar = Build::Scrollbar(c, "Scrollbar", {-700, 90}, {420, 36});
  bar->size = 0.3f;
  bar->SetValueWithoutNotify(0.4f);

  // Images: simple with preserved aspect, sliced, three fills, raw image.
  label(c, "Images", {-760, 20});
  auto* simple = Build::Image(c, "Simple", UiSprites::Icon(1, kIconColors[1]), Color::white(), {-860, -60}, {120, 90});
  // Image::drawRect keeps the sprite's proportions inside the 120 x 90 box: a square icon would
  // come out 90 x 90, with the spare 30 units of width split by the pivot.
  simple->preserveAspect = true;
  Build::Image(c, "Sliced", UiSprites::RoundedRect(), {0.4f, 0.7f, 0.9f, 1}, {-700, -60}, {160, 90},
               Image::Type::Sliced);
  auto* fh = Build::Image(c, "FillH", UiSprites::RoundedRect(), {0.9f, 0.5f, 0.3f, 1}, {-860, -170}, {120, 80},
                          Image::Type::Filled);
  // Draws 0.6 * 120 = 72 units of the width and the same share of the sprite, so the picture is
  // cut, not squeezed.
  fh->fillAmount = 0.6f;
  auto* fv = Build::Image(c, "FillV", UiSprites::RoundedRect(), {0.5f, 0.9f, 0.4f, 1}, {-720, -170}, {120, 80},
                          Image::Type::Filled);
  fv->fillMethod = Image::FillMethod::Vertical;
  fv->fillAmount = 0.4f;
  auto* fr =
      Build::Image(c, "FillR", UiSprites::Knob(), {0.95f, 0.85f, 0.3f, 1}, {-580, -170}, {90, 90}, Image::Type::Filled);
  fr->fillMethod = Image::FillMethod::Radial360;
  // Origin 2 starts the fan at the top, and 0.7 makes it sweep 252 of the 360 degrees.
  fr->fillOrigin = 2;
  fr->fillAmount = 0.7f;
  auto* raw = Build::Node(c, "Raw", {-540, -60}, {90, 90})->AddComponent<RawImage>();
  raw->texture = checker();
  // The middle half in both directions: 32 x 32 of the 64 x 64 pixels, starting at (16, 16), which
  // is 4 x 4 checker cells.
  raw->uvRect = {0.25f, 0.25f, 0.5f, 0.5f};

  // A horizontal scroll view of buttons with icons and labels.
  label(c, "Scroll view", {-160, 390});
  auto* sv = Build::ScrollView(c, "AssetBar", {40, 300}, {760, 150}, true, false);
  auto* hl = sv->content->object().AddComponent<HorizontalLayoutGroup>();
  hl->spacing = 12;
  hl->padding = {10, 10, 8, 8};
  // Buttons keep their own width, so ten of 120 with nine gaps of 12 need 1308 units before
  // padding. That is more than the view's 760, which gives it something to scroll.
  hl->childControlWidth = false;
  hl->childForceExpandWidth = false;
  hl->childAlignment = TextAnchor::MiddleLeft;
  for (int i = 0; i < 10; ++i) {
    auto* b = Build::Button(&sv->content->object(), "Asset" + std::to_string(i), nullptr, {0, 0}, {120, 120},
                            {0.95f, 0.95f, 0.98f, 1});
    auto* icon = Build::Image(&b->object(), "Icon", UiSprites::Icon(i % 4, kIconColors[i % 4]), Color::white(), {0, 12},
                              {70, 70});
    // Keeps the icon out of pointer hits, so that the button behind it is what gets pressed.
    icon->raycastTarget = false;
    Build::Text(&b->object(), "Name", "Item " + std::to_string(i + 1), 20, {0.2f, 0.2f, 0.3f, 1}, {0, -40}, {110, 30});
  }
  auto* hbar = Build::Scrollbar(c, "AssetBarScroll", {40, 210}, {760, 24});
  sv->horizontalScrollbar = Ref<Scrollbar>(hbar);
  // The scrollbar was assigned after the view had been built, so its disable and enable hooks are
  // run again with the reference in place. Keep this order: off, then on.
  sv->OnDisable();
  sv->OnEnable();

  // Vertical layouts, normal and reversed, and a grid.
  label(c, "Vertical", {-200, 150}, {200, 40});
  label(c, "Reversed", {40, 150}, {200, 40});
  for (int k = 0; k < 2; ++k) {
    SceneObject* col = Build::Node(c, k ? "Reversed" : "Vertical", {k ? 40.0f : -200.0f, 10}, {200, 220});
    col->AddComponent<Image>()->color = {1, 1, 1, 0.1f};
    auto* vl = col->AddComponent<VerticalLayoutGroup>();
    vl->spacing = 8;
    vl->padding = {8, 8, 8, 8};
    // The second column gets the same rows in the same creation order, so a difference between the
    // two comes from this flag.
    vl->reverseArrangement = k == 1;
    vl->childForceExpandHeight = false;
    for (int i = 0; i < 3; ++i) {
      // The string behind c_str() is a temporary that lives until the end of this statement, long
      // enough for the call but not for a pointer kept after it.
      auto* b = Build::Button(col, "Row" + std::to_string(i), ("Row " + std::to_string(i + 1)).c_str(), {0, 0},
                              {180, 60}, kIconColors[i]);
      // Three rows of 60, two gaps of 8 and 16 of padding make 212, which fits the column's 220.
      b->object().AddComponent<LayoutElement>()->preferredHeight = 60;
    }
  }
  label(c, "Grid", {300, 150}, {200, 40});
  SceneObject* grid = Build::Node(c, "Grid", {360, 10}, {240, 220});
  auto* gl = grid->AddComponent<GridLayoutGroup>();
  gl->cellSize = {70, 70};
  gl->spacing = {10, 10};
  gl->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  // Three cells of 70 and two gaps of 10 take 230 of the 240 width; eight cells make rows of 3, 3
  // and 2.
  gl->constraintCount = 3;
  gl->childAlignment = TextAnchor::MiddleCenter;
  for (int i = 0; i < 8; ++i)
    Build::Image(grid, "Cell" + std::to_string(i), UiSprites::Icon(i % 4, kIconColors[(i + 1) % 4]), Color::white(),
                 {0, 0}, {70, 70});

  // Text: rich text with a link, best fit, Arabic arriving shaped.
  label(c, "Text", {560, 390}, {200, 40});
  auto* rich = Build::Text(c, "Rich",
                           "Plain, <b>bold</b>, <i>italic</i>, <color=#ff6060>red</color>, <size=40>big</size> and a "
                           "<link=help><color=#80c0ff>link</color></link>.",
                           28, Color::white(), {700, 300}, {460, 110}, TextAnchor::UpperLeft);
  // The link can only be clicked if the text takes part in pointer hits.
  rich->raycastTarget = true;
  rich->object().AddComponent<TextLinkClicks>();
  auto* fit = Build::Text(c, "BestFit", "Best fit shrinks this line to its box", 60, {0.9f, 0.9f, 0.6f, 1}, {700, 210},
                          {460, 50}, TextAnchor::MiddleLeft);
  // At the full size of 60 the line would not fit a box 50 high, so a size between the two limits
  // below has to be chosen.
  fit->resizeTextForBestFit = true;
  fit->resizeTextMinSize = 10;
  fit->resizeTextMaxSize = 60;
  // Layout places characters left to right without joining them, so the text goes through
  // ShapeText first. With no shaper installed it comes back unchanged and the letters stay
  // unjoined.
  auto* ar = Build::Text(c, "Arabic", ShapeText("مرحبا بكم في القصة"), 40, Color::white(), {700, 140}, {460, 60},
                         TextAnchor::MiddleRight);
  ar->font = Fonts::Arabic();

  // Input fields: empty with placeholder, and one with text and a limit.
  Build::InputField(c, "Name", "Name your story...", {700, 50}, {460, 70});
  auto* filled = Build::InputField(c, "Filled", "", {700, -40}, {460, 70});
  // The limit is in place before the text is set; the 14 characters below fit within 20.
  filled->characterLimit = 20;
  filled->setText("My first story");

  // Canvas group at half alpha, rect mask and soft mask.
  label(c, "Group 50%", {-200, -150}, {220, 40});
  SceneObject* group = Build::Node(c, "Group", {-200, -220}, {220, 90});
  group->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Build::Button(group, "Faded", "Faded", {0, 0}, {200, 80}, {0.6f, 0.3f, 0.9f, 1});

  label(c, "Mask", {60, -150}, {200, 40});
  SceneObject* mask = Build::Node(c, "Mask", {60, -230}, {140, 100});
  mask->AddComponent<Mask>();
  // The 200 x 200 picture is larger than the 140 x 100 mask node both ways, so its clipping is
  // visible.
  Build::Image(mask, "Big", UiSprites::Icon(0, kIconColors[0]), Color::white(), {30, -20}, {200, 200});

  label(c, "Soft mask", {300, -150}, {200, 40});
  SceneObject* soft = Build::Node(c, "SoftMask", {330, -240}, {200, 120});
  auto* sm = soft->AddComponent<SoftMask>();
  // A factor of 0.2 or less vanishes and the rest is stretched back over 0 to 1; with hardBlend
  // off the edge fades instead of ending sharply.
  sm->cutOff = 0.2f;
  sm->hardBlend = false;
  auto* sraw = Build::Stretched(soft, "Picture")->AddComponent<RawImage>();
  sraw->texture = checker();

  label(c, "Disabled look", {620, -150}, {260, 40});
  auto* dis = Build::Button(c, "Disabled", "Disabled", {700, -230}, {240, 80}, {0.3f, 0.7f, 0.5f, 1});
  dis->setInteractable(false);
}
}  // namespace

void RegisterUiGalleryScene() { Engine::Get().RegisterScene("ui-gallery", build); }

}  // namespace engine::ui
