#include "menu_ui/theme/Theme.h"

#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"

namespace theme {

engine::ui::Image* Card(engine::SceneObject* parent, const std::string& name, Color c, Vec2 pos, Vec2 size) {
  return engine::ui::Build::Image(parent, name, engine::ui::UiSprites::RoundedRect(), c, pos, size,
                                  engine::ui::Image::Type::Sliced);
}

}  // namespace theme
