/*
 * Reads the JSON files for backgrounds, image sequences and sound libraries into plain structures.
 * The loaders start from readJson, which gives null JSON on failure, and check each value's type
 * before using it, so a missing or mistyped field is passed over instead of throwing. Picture and
 * clip paths go through safeRelative before they are loaded here. The load flags choose between
 * decoding now and keeping just the paths.
 */
#include "scene/ContentData.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "diagnostics/Debug.h"
#include "engine/audio/AudioDecode.h"
#include "engine/platform/Paths.h"

using nlohmann::json;

namespace {

// Rejects empty paths, ones over 512 bytes, a leading slash, backslashes and parent steps. The
// last are compared as whole parts: "a/../b.png" is refused, while "a..b.png" passes.
bool safeRelative(const std::string& rel) {
  if (rel.empty() || rel.size() > 512 || rel.front() == '/' || rel.find('\\') != std::string::npos) return false;
  for (const auto& part : std::filesystem::path(rel))
    if (part == "..") return false;
  return true;
}

std::string str(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A field that is absent arrives as an empty string, which safeRelative refuses, so the result is
// null without a load.
engine::SpritePtr sprite(const std::string& rel) {
  return safeRelative(rel) ? engine::Textures::LoadSprite(rel) : nullptr;
}

engine::AudioClipPtr clip(const std::string& rel) {
  return safeRelative(rel) ? engine::LoadAudioFile(engine::Paths::AssetsDir() / rel) : nullptr;
}

json readJson(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  std::string content;
  if (ec || size > scene::content_data::kMaxFileBytes || !engine::Paths::ReadFile(file, content)) {
    Debug::Log("content file missing or too large: " + file.string());
    return json();
  }
  // The false turns parse exceptions off; bad input then gives a discarded value. The root must be
  // an object because the callers look keys up in it.
  json j = json::parse(content, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Debug::Log("content file unreadable: " + file.string());
    return json();
  }
  return j;
}

scene::content_data::Background background(const json& e, int32_t fallbackId, bool loadMusic, bool loadLayers) {
  scene::content_data::Background b;
  // Set before the type check, so even a damaged entry comes back with a usable id.
  b.id = fallbackId;
  if (!e.is_object()) return b;
  if (auto it = e.find("id"); it != e.end() && it->is_number_integer()) b.id = it->get<int32_t>();
  b.name = str(e, "name");
  b.icon = sprite(str(e, "icon"));
  if (auto it = e.find("iconWidth"); it != e.end() && it->is_number()) b.iconWidth = it->get<float>();
  b.preview = sprite(str(e, "preview"));
  if (auto it = e.find("pixelsPerUnit"); it != e.end() && it->is_number())
    b.pixelsPerUnit = std::clamp(it->get<float>(), 1.0f, 1000.0f);
  // Keeps the first eight usable paths in file order, which is also the order of the layers;
  // refused ones do not count towards the eight.
  if (auto it = e.find("layers"); it != e.end() && it->is_array())
    for (const auto& l : *it)
      if (l.is_string() && b.layerPaths.size() < 8 && safeRelative(l.get<std::string>()))
        b.layerPaths.push_back(l.get<std::string>());
  if (loadLayers)
    for (const auto& l : b.layerPaths) b.layers.push_back(engine::Textures::LoadSprite(l, b.pixelsPerUnit));
  b.overlayTemplate = str(e, "overlay");
  b.musicPath = str(e, "music");
  if (loadMusic && !b.musicPath.empty()) b.music = clip(b.musicPath);
  return b;
}

bool sequence(const json& j, scene::content_data::ImageSequence& out, float fps, bool loadFrames) {
  if (!j.is_object() || !j.contains("frames") || !j["frames"].is_array()) return false;
  // The limit applies in file order, before sorting, so names past it are dropped even if they
  // would sort first.
  std::vector<std::string> names;
  for (const auto& f : j["frames"])
    if (f.is_string() && names.size() < scene::content_data::kMaxFrames) names.push_back(f.get<std::string>());
  // Frames play in name order, compared character by character: "f10" comes before "f2", so
  // numbers in the names need leading zeros.
  std::sort(names.begin(), names.end());
  out.frames.clear();
  out.framePaths.clear();
  for (const auto& n : names)
    if (safeRelative(n)) out.framePaths.push_back(n);
  if (loadFrames)
    for (const auto& n : out.framePaths) out.frames.push_back(sprite(n));
  out.clip = clip(str(j, "clip"));
  out.fps = fps;
  return !out.framePaths.empty();
}

}  // namespace

namespace scene::content_data {

Backgrounds LoadBackgrounds(const std::filesystem::path& file, bool loadMusic, bool loadLayers) {
  Backgrounds out;
  json root = readJson(file);
  if (root.is_null()) return out;
  if (auto it = root.find("backgrounds"); it != root.end() && it->is_array()) {
    for (const auto& e : *it) {
      if (out.list.size() >= kMaxEntries) break;
      if (!e.is_object()) Debug::Log("background " + std::to_string(out.list.size()) + " is damaged: " + file.string());
      // A damaged entry is still added, which keeps the later fallback ids in place: if the second
      // of three is broken, the third still falls back to 2.
      out.list.push_back(background(e, static_cast<int32_t>(out.list.size()), loadMusic, loadLayers));
    }
  }
  if (auto it = root.find("default"); it != root.end() && it->is_object())
    out.menu = background(*it, -1, loadMusic, loadLayers);
  return out;
}

bool LoadSequences(const std::filesystem::path& file, ImageSequence& intro, ImageSequence& outro, bool loadFrames) {
  json root = readJson(file);
  if (root.is_null()) return false;
  float fps = 30;
  if (auto it = root.find("fps"); it != root.end() && it->is_number()) fps = std::clamp(it->get<float>(), 1.0f, 120.0f);
  // Two separate statements, so the outro is read even when the intro fails; the result is true
  // only if both have frames.
  const bool a = root.contains("intro") && sequence(root["intro"], intro, fps, loadFrames);
  const bool b = root.contains("outro") && sequence(root["outro"], outro, fps, loadFrames);
  return a && b;
}

std::map<std::string, std::vector<engine::AudioClipPtr>> LoadAudioLibs(const std::filesystem::path& file) {
  std::map<std::string, std::vector<engine::AudioClipPtr>> out;
  json root = readJson(file);
  if (root.is_null() || !root.contains("libraries") || !root["libraries"].is_object()) return out;
  for (const auto& [name, clips] : root["libraries"].items()) {
    if (out.size() >= kMaxEntries || !clips.is_array()) continue;
    // Creates the library before its clips are tried, so one whose clips all fail is present with
    // an empty list. The limit of 64 counts loaded clips, not names.
    auto& list = out[name];
    for (const auto& c : clips)
      if (c.is_string() && list.size() < 64)
        if (auto p = clip(c.get<std::string>())) list.push_back(std::move(p));
  }
  return out;
}

std::filesystem::path DefaultBackgroundsFile() { return engine::Paths::AssetsDir() / "catalogue" / "backgrounds.json"; }
std::filesystem::path DefaultSequencesFile() { return engine::Paths::AssetsDir() / "catalogue" / "sequences.json"; }
std::filesystem::path DefaultAudioLibsFile() { return engine::Paths::AssetsDir() / "catalogue" / "audiolibs.json"; }

}  // namespace scene::content_data
