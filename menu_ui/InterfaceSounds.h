#pragma once
// The shipped interface sound libraries (catalogue/audiolibs.json) and the passes that give
// every button its click and every panel its opening sound once a scene is built.
#include <string>

#include "engine/core/Object.h"
#include "scene/BackgroundData.h"

namespace menu_ui::sounds {

inline constexpr const char* kButtons = "buttons";
inline constexpr const char* kTransitions = "transitions";
// Seconds per lock step: a click locks its button for 15 steps, long enough to swallow a
// double click, short enough that a child never waits on it.
inline constexpr float kClickLockStep = 0.01f;

// The named library, read once per process; null when it is missing or empty.
AudioLibPtr Library(const std::string& name);

// Gives every button under `root` (active or not) the click sound and the re-click lock:
// a ButtonEX is added where none is, and one without a clip gets the clicks. Returns how
// many buttons were given a sound.
int GiveClickSounds(engine::SceneObject& root, const AudioLibPtr& clicks);
// Every switchable screen under `root` without an opening sound gets one from `lib`.
int GiveOpenSounds(engine::SceneObject& root, const AudioLibPtr& lib);
// The click of a button made at run time (list entries, templates).
void GiveClickSound(engine::SceneObject& button);

// Gives the whole scene its clicks and opening sounds when the scene starts, so that panels
// built after it in the same scene are included.
class InterfaceSoundPass : public engine::Component {
 public:
  void Start() override;
};

}  // namespace menu_ui::sounds
