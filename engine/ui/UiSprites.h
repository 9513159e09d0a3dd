#pragma once
// Built-in UI art drawn in code, so every screen has a button, a knob and a check mark
// without shipped files. Each is made once and cached.
#include "engine/render/Texture.h"

namespace engine::ui::UiSprites {
// White rounded rectangle with nine-slice borders (64 x 64, radius 16, borders 20).
SpritePtr RoundedRect();
// White disc with a soft edge (64 x 64).
SpritePtr Knob();
// White check mark (64 x 64).
SpritePtr Checkmark();
// White rounded rectangle outline (nine-slice), for frames and selection borders.
SpritePtr Frame();
// A small picture for icons: shape 0 star, 1 heart, 2 diamond, 3 disc; in the colour given.
SpritePtr Icon(int shape, Color c);
}  // namespace engine::ui::UiSprites
