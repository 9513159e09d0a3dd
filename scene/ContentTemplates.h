#pragma once
// Templates of the catalogue's assets, assembled from the "build" data of each entry in
// catalogue/assets.json, and the shared effect templates every asset uses (spawn
// particles, entry and exit sound), the background overlays and the stage's
// out-of-bounds triggers.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace scene::content_templates {

// Template names of the shared pieces.
inline constexpr const char* kSpawnParticles = "fx_spawn_particles";
inline constexpr const char* kEntrySound = "fx_entry_sound";
inline constexpr const char* kExitSound = "fx_exit_sound";

// Registers the shared templates and one template per entry that carries build data.
// Returns the names of the asset templates registered; damaged entries are logged and
// skipped (their ids stay taken).
std::vector<std::string> RegisterFromJson(const std::string& text, const std::string& origin);
std::vector<std::string> RegisterFromFile(const std::filesystem::path& catalogue);
// catalogue/assets.json and catalogue/backgrounds.json of the built-in assets.
std::vector<std::string> RegisterDefault();
// The overlay templates named by catalogue/backgrounds.json ("bg_overlay_<name>"): a root
// animator with the triggers "Intro" and "Outro" (Outro ends in a state whose entry means the
// overlay is gone; the "BGRemover" hook is attached when it is registered), pieces drifting
// over the stage.
std::vector<std::string> RegisterOverlays(const std::filesystem::path& backgrounds);
// Called on every overlay root as it is built: the backgrounds attach their overlay
// animation handler here.
void SetOverlayRootHook(std::function<void(engine::SceneObject&)> hook);
void RegisterShared();

// Four trigger boxes (`OutOfBounds`) around the stage rectangle, as children of `parent`:
// an asset that gets that far leaves the scene. The margin keeps them beyond the camera's
// view, so an asset dragged to the screen's edge (and drifting back) is never caught.
void BuildOutOfBoundsTriggers(engine::SceneObject& parent, engine::Vec3 bottomLeft, engine::Vec3 topRight,
                              float thickness = 2.0f, float margin = 3.5f);
// "stage_out_of_bounds": the triggers around the default 16 x 9 stage at depth 10.
inline constexpr const char* kOutOfBounds = "stage_out_of_bounds";

// Hard limits on what one entry may ask for.
inline constexpr size_t kMaxLimbs = 8;
inline constexpr size_t kMaxParts = 8;
inline constexpr size_t kMaxParticleSystems = 8;
inline constexpr size_t kMaxFileBytes = 1 << 20;

}  // namespace scene::content_templates
