#pragma once
// The authored data beside the asset catalogue: backgrounds (catalogue/backgrounds.json),
// the intro and outro image sequences (catalogue/sequences.json) and the sound libraries
// (catalogue/audiolibs.json). Plain records; the background manager, the image-sequence
// player and the interface sounds take what they need from them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"

namespace scene::content_data {

struct Background {
  int32_t id = 0;
  std::string name;
  engine::SpritePtr icon;
  float iconWidth = 0;
  engine::SpritePtr preview;
  std::vector<std::string> layerPaths;    // relative to the assets directory
  std::vector<engine::SpritePtr> layers;  // at pixelsPerUnit, so a layer covers the stage; when asked for
  float pixelsPerUnit = 100;
  std::string overlayTemplate;  // empty: none
  std::string musicPath;        // relative to the assets directory; empty: none
  engine::AudioClipPtr music;   // loaded only when asked for (decoding takes the most time)
};

struct Backgrounds {
  std::vector<Background> list;
  std::optional<Background> menu;  // the menu screens' background
};

// Damaged entries are logged and kept with what could be read, so ids do not shift. The
// layer pictures (a few MB each) are decoded only with loadLayers; their paths always.
Backgrounds LoadBackgrounds(const std::filesystem::path& file, bool loadMusic, bool loadLayers = true);

struct ImageSequence {
  std::vector<std::string> framePaths;    // sorted by picture name
  std::vector<engine::SpritePtr> frames;  // the same pictures, when asked for
  engine::AudioClipPtr clip;
  float fps = 30;
};

// False when the file is missing or damaged.
bool LoadSequences(const std::filesystem::path& file, ImageSequence& intro, ImageSequence& outro,
                   bool loadFrames = true);

// Library name -> clips.
std::map<std::string, std::vector<engine::AudioClipPtr>> LoadAudioLibs(const std::filesystem::path& file);

// The three files of the built-in assets directory.
std::filesystem::path DefaultBackgroundsFile();
std::filesystem::path DefaultSequencesFile();
std::filesystem::path DefaultAudioLibsFile();

inline constexpr size_t kMaxFileBytes = 1 << 20;
inline constexpr size_t kMaxEntries = 256;
inline constexpr size_t kMaxFrames = 600;

}  // namespace scene::content_data
