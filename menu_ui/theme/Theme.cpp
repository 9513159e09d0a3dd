#include "menu_ui/theme/Theme.h"

#include <algorithm>

#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"
#include "engine/ui/Widgets.h"

namespace theme {

engine::ui::Image* Card(engine::SceneObject* parent, const std::string& name, Color c, Vec2 pos, Vec2 size) {
  return engine::ui::Build::Image(parent, name, engine::ui::UiSprites::RoundedRect(), c, pos, size,
                                  engine::ui::Image::Type::Sliced);
}

namespace {
constexpr const char* kIconNames[] = {
    "home", "back",       "next", "left",   "right",      "play",  "pause",   "stop",        "record",
    "bin",  "delete",     "ok",   "keep",   "try_again",  "share", "video",   "watch",       "settings",
    "help", "close",      "no",   "assets", "characters", "props", "effects", "backgrounds", "new_story",
    "add",  "my_stories", "edit", "save",   "folder",     "copy",  "finish",  "name"};
static_assert(std::size(kIconNames) == static_cast<size_t>(Icon::kName) + 1);

constexpr float kWideButton = 1.5f;   // wider than this times its height: the picture goes left
constexpr float kSideIcon = 0.62f;    // of the height, beside the word
constexpr float kSideMargin = 0.18f;  // of the height, the edge to the picture
constexpr float kTopIcon = 0.55f;     // of the smaller side, over the word
constexpr float kTopMargin = 0.07f;   // of the height, the top edge to the picture
constexpr float kLoneIcon = 0.7f;     // of the smaller side, a button with no word
constexpr int kSmallestLabelFont = 14;
}  // namespace

std::string IconPath(Icon icon) {
  return std::string("art/ui/icons/") + kIconNames[static_cast<size_t>(icon)] + ".png";
}

engine::ui::Image* Decorate(engine::ui::Button* b, Face face) {
  using namespace engine;
  const Icon icon = face.icon;
  const ButtonRole role = face.role;
  if (!b) return nullptr;
  SceneObject& o = b->object();
  auto* look = o.GetComponent<ButtonLook>();
  if (!look) look = o.AddComponent<ButtonLook>();
  look->icon = icon;
  look->role = role;
  const Vec2 size = ui::RectOf(o).sizeDelta;
  auto* labelRt = o.transform().Find("Label");
  ui::Text* label = labelRt ? labelRt->object().GetComponent<ui::Text>() : nullptr;
  ui::Image* pic = ui::Build::Image(&o, "Icon", Textures::LoadSprite(IconPath(icon)), Color::white(), {0, 0}, {0, 0});
  pic->preserveAspect = true;
  pic->raycastTarget = false;
  auto& pr = ui::RectOf(pic->object());
  if (!label) {
    const float e = std::min(size.x, size.y) * kLoneIcon;
    pr.sizeDelta = {e, e};
  } else {
    auto& lr = ui::RectOf(label->object());
    // A destructive button's ring runs inside its edge: its words stay inside the ring.
    const float ring = role == ButtonRole::kDestructive ? 2 * kDestructiveEdgeInset : 0;
    label->resizeTextForBestFit = true;
    label->resizeTextMaxSize = label->fontSize;
    label->resizeTextMinSize = std::min(kSmallestLabelFont, label->fontSize);
    if (size.x >= size.y * kWideButton) {
      const float e = size.y * kSideIcon, m = size.y * kSideMargin;
      pr.anchorMin = pr.anchorMax = {0, 0.5f};
      pr.anchoredPosition = {m + e / 2, 0};
      pr.sizeDelta = {e, e};
      lr.anchorMin = {0, 0};
      lr.anchorMax = {1, 1};
      lr.pivot = {0.5f, 0.5f};
      lr.setOffsetMin({2 * m + e, std::max(m / 2, ring)});
      lr.setOffsetMax({-std::max(m, ring), -std::max(m / 2, ring)});
    } else {
      // Inside a ring the picture gives up the ring's width, so the word keeps its size.
      const float e = std::min(size.x, size.y) * kTopIcon - ring, m = size.y * kTopMargin;
      const float top = std::max(m, ring);
      pr.anchorMin = pr.anchorMax = {0.5f, 1};
      pr.anchoredPosition = {0, -top - e / 2};
      pr.sizeDelta = {e, e};
      lr.anchorMin = {0, 0};
      lr.anchorMax = {1, 1};
      lr.pivot = {0.5f, 0.5f};
      lr.setOffsetMin({std::max(m, ring), std::max(m / 2, ring)});
      lr.setOffsetMax({-std::max(m, ring), -(top + m + e)});
    }
  }
  if (role == ButtonRole::kDestructive && !o.transform().Find("Edge")) {
    SceneObject* edge = ui::Build::Stretched(&o, "Edge", {kDestructiveEdgeInset, kDestructiveEdgeInset},
                                             {kDestructiveEdgeInset, kDestructiveEdgeInset});
    auto* ring = edge->AddComponent<ui::Image>();
    ring->sprite = ui::UiSprites::Frame();
    ring->type = ui::Image::Type::Sliced;
    ring->color = kDestructiveEdge;
    ring->raycastTarget = false;
  }
  return pic;
}

}  // namespace theme
