#pragma once
// Shorthands for screens that build their widgets in code. Every function makes a child
// object with a RectTransform under `parent` (a canvas object or any UI object) and returns
// the main component; the parts stay reachable as children by name ("Label", "Viewport",
// "Content", "Handle", "Checkmark", "Placeholder", "Text").
//
//   auto* canvasObj = ui::Build::Canvas("Menu", ui::RenderMode::ScreenSpaceOverlay);
//   ui::Build::EventSystem();
//   auto* play = ui::Build::Button(canvasObj, "Play", "Play", {0, -100}, {300, 90});
//   play->onClick.Add([] { ... });
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace engine::ui::Build {

// A root canvas with a CanvasScaler (1920 x 1080 reference, matching `match`).
SceneObject* Canvas(const std::string& name, RenderMode mode = RenderMode::ScreenSpaceOverlay, Camera* cam = nullptr,
                    int sortingOrder = 0, float match = 0.5f);
// The scene's event system (one per scene).
ui::EventSystem* EventSystem();
// A plain UI object: anchored at `anchor` (both anchors), pivot centre.
SceneObject* Node(SceneObject* parent, const std::string& name, Vec2 pos = {0, 0}, Vec2 size = {100, 100},
                  Vec2 anchor = {0.5f, 0.5f});
// A UI object stretched over its parent with insets.
SceneObject* Stretched(SceneObject* parent, const std::string& name, Vec2 insetMin = {0, 0}, Vec2 insetMax = {0, 0});
ui::Image* Image(SceneObject* parent, const std::string& name, SpritePtr sprite, Color c, Vec2 pos, Vec2 size,
                 ui::Image::Type type = ui::Image::Type::Simple);
ui::Text* Text(SceneObject* parent, const std::string& name, const std::string& text, int size, Color c, Vec2 pos,
               Vec2 sz, TextAnchor align = TextAnchor::MiddleCenter);
// Rounded, sliced background with a centred label child "Label" (null label: none).
ui::Button* Button(SceneObject* parent, const std::string& name, const char* label, Vec2 pos, Vec2 size,
                   Color bg = {0.25f, 0.55f, 0.95f, 1}, Color fg = Color::white());
ui::Toggle* Toggle(SceneObject* parent, const std::string& name, const std::string& label, Vec2 pos, bool on = true);
ui::Scrollbar* Scrollbar(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                         ui::Scrollbar::Direction dir = ui::Scrollbar::Direction::LeftToRight);
// Viewport (masked) and content; the content is anchored to the start of the scrolling
// axes and grows with a ContentSizeFitter when `fit` is set.
ui::ScrollRect* ScrollView(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size, bool horizontal,
                           bool vertical, bool fit = true);
ui::InputField* InputField(SceneObject* parent, const std::string& name, const std::string& placeholder, Vec2 pos,
                           Vec2 size, int fontSize = 32);

}  // namespace engine::ui::Build
