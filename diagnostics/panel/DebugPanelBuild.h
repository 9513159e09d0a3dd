#pragma once
// Builds the debug panel on a canvas of its own, over every screen, hidden until F12.
// `camera` (may be null) gets the keyboard mover, which answers only while the panel shows.
#include "engine/core/Object.h"

class DebugPanel;

namespace diagnostics {
DebugPanel* BuildDebugPanel(engine::SceneObject* camera);
}
