#pragma once
// The widget gallery: one screen showing every UI widget, for looking at and for the
// screenshot tests. Registers the scene "ui-gallery".
namespace engine::ui {
void RegisterUiGalleryScene();
// The gallery is built for this frame size (the screenshot tests use it).
constexpr int kGalleryWidth = 1280;
constexpr int kGalleryHeight = 720;
}  // namespace engine::ui
