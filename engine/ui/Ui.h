#pragma once
// The UI toolkit in one include.
//
// A screen is a tree of scene objects under a root Canvas. Every UI object carries a
// RectTransform beside its Transform; graphics (Image, RawImage, Text) draw in tree order,
// widgets (Button, Toggle, Scrollbar, ScrollRect, InputField) take pointer events from the
// scene's EventSystem, layout groups and fitters size and place children each frame.
// UiBuild.h has shorthands that make the usual widgets with their parts.
//
// Start-up, once: RegisterUiAnimProperties() (clips can drive UI values); the app also
// installs its text shaper (SetTextShaper) for Arabic.
// Drawing hooks itself into the render pipeline when the first canvas is enabled: camera
// and world canvases draw after their camera's sprites, overlays after all cameras.
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAnim.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"
#include "engine/ui/Widgets.h"
