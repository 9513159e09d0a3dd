#pragma once
// The first step of the very first start: the child picks the language before anything else
// (the agreements and the main scene come after it, in that language).
#include <functional>

#include "engine/core/Object.h"

namespace app {

// Whether this start still needs the language chosen: no language stored yet.
bool NeedsFirstStartLanguage();

// Shows the language grid on a canvas of its own, with the system's language selected (English
// when the grid does not offer it); once a language is confirmed the grid goes and `next` runs.
// When no choice is needed `next` runs at once. Returns whether the grid is shown.
// On `canvas` when given (the grid alone goes afterwards), else on a canvas of its own.
bool ShowFirstStartLanguageGrid(std::function<void()> next, engine::SceneObject* canvas = nullptr);

// Makes the grid the legal scene's first step (FirstStartLanguageStep).
void InstallFirstStartLanguageStep();

}  // namespace app
