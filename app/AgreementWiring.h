#pragma once
// The agreement page's place in a scene: an overlay canvas above every screen that carries
// the agreement manager and its page view, with the close bar named from the text store.
#include <functional>

#include "engine/core/Object.h"

namespace app {

engine::SceneObject* BuildAgreementLayer();

// The first-start language grid of the legal scene: shown before the agreements, it calls
// `done` once a language is chosen. Unset, the legal scene starts with the agreements.
using LanguageStep = std::function<void(engine::SceneObject* canvas, std::function<void()> done)>;
LanguageStep& FirstStartLanguageStep();

}  // namespace app
