#pragma once
// The font rule of the localised components: Arabic, Russian/Bulgarian and Turkish/Polish
// take the store's fonts, every other language the component's own standard font.
#include <memory>

#include "engine/ui/Font.h"
#include "localisation/LanguageId.h"

namespace localisation::fonts {
// Null `standard` stays null for the other languages (the text's standard font).
std::shared_ptr<engine::ui::Font> For(LanguageId lang, const std::shared_ptr<engine::ui::Font>& standard);
}  // namespace localisation::fonts
