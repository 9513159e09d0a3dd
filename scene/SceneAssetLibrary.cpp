/*
 * Turns the catalogue's JSON into a list of entries whose index is their id. LoadDefault and
 * LoadFromFile end in LoadFromJson, which reads the entries in order and fills each through small
 * helpers that check paths and load pictures and sounds. A catalogue that cannot be read gives
 * null, whereas a bad entry or field costs only itself. Nothing here throws on malformed JSON:
 * wrong types are tested for and treated as absent.
 */
#include "scene/SceneAssetLibrary.h"

#include <nlohmann/json.hpp>

#include "diagnostics/Debug.h"
#include "engine/audio/AudioDecode.h"
#include "engine/platform/Paths.h"

namespace {

using nlohmann::json;

// A missing key and a value that is not a string both give an empty string, which the callers take
// as "not set".
std::string text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Asset paths stay inside the assets directory.
bool safeRelative(const std::string& rel) {
  // Refuses absolute paths and backslashes, so the check by parts below sees each folder separated
  // by '/'.
  if (rel.empty() || rel.size() > 512 || rel.front() == '/' || rel.find('\\') != std::string::npos) return false;
  std::filesystem::path p(rel);
  // Compares whole path parts: "a/../b.png" is refused, while "a..b.png" passes.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

engine::SpritePtr sprite(const std::string& rel) {
  if (!safeRelative(rel)) return nullptr;
  return engine::Textures::LoadSprite(rel);
}

// LoadAudioFile takes a full path, unlike LoadSprite, so the assets directory is put in front
// here.
engine::AudioClipPtr clip(const std::string& rel) {
  if (!safeRelative(rel)) return nullptr;
  return engine::LoadAudioFile(engine::Paths::AssetsDir() / rel);
}

// Appends at most kMaxListItems results. A path that is refused is still pushed, as null, so emote
// i and outline i keep matching; an item that is not a string takes no slot.
template <class T, class F>
void list(const json& j, const char* key, std::vector<T>& out, F load) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  for (const auto& item : *it) {
    if (out.size() >= SceneAssetLibrary::kMaxListItems) break;
    if (item.is_string()) out.push_back(load(item.get<std::string>()));
  }
}

}  // namespace

const char* ToString(assetType t) {
  switch (t) {
    case assetType::prop: return "prop";
    case assetType::character: return "character";
    case assetType::effect: return "effect";
    case assetType::fullscreenEffect: return "fullscreenEffect";
    case assetType::other: return "other";
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  return "other";
}

// Matches the exact names ToString gives, so the two cannot drift apart; a new type must also be
// added to this list. On failure `out` is left unchanged.
bool ParseAssetType(const std::string& s, assetType& out) {
  for (assetType t :
       {assetType::prop, assetType::character, assetType::effect, assetType::fullscreenEffect, assetType::other}) {
    if (s == ToString(t)) {
      out = t;
      return true;
    }
  }
  return false;
}

// Every pointer in m_objects must be set. Reordering the list first would change the ids that
// saved stories refer to.
void SceneAssetLibrary::AssignIDs() {
  for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_id = static_cast<int32_t>(i);
}

std::shared_ptr<SceneAssetLibrary> SceneAssetLibrary::LoadFromJson(const std::string& textIn,
                                                                   const std::string& origin) {
  // The last argument turns exceptions off; bad text comes back as a discarded value, tested next.
  json root = json::parse(textIn, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("assets") || !root["assets"].is_array()) {
    Debug::Log("asset catalogue unreadable: " + origin);
    return nullptr;
  }
  auto lib = std::make_shared<SceneAssetLibrary>();
  for (const auto& e : root["assets"]) {
    if (lib->m_objects.size() >= kMaxEntries) {
      Debug::Log("asset catalogue has too many entries, the rest is ignored: " + origin);
      break;
    }
    auto entry = std::make_shared<SceneAssetObject>();
    entry->m_id = static_cast<int32_t>(lib->m_objects.size());
    // Added before any field is checked, so the position is taken whatever follows: if entry 2 is
    // damaged, the next one still gets id 3.
    lib->m_objects.push_back(entry);
    if (!e.is_object()) {
      Debug::Log("asset catalogue entry " + std::to_string(entry->m_id) + " is damaged: " + origin);
      continue;
    }
    // The stored id documents the position; a file where they differ was edited wrongly.
    if (auto it = e.find("id"); it != e.end() && (!it->is_number_integer() || it->get<long long>() != entry->m_id))
      Debug::Log("asset catalogue entry at " + std::to_string(entry->m_id) +
                 " carries another id; position wins: " + origin);
    entry->m_template = text(e, "template");
    // An unknown or missing type falls back to `other` and the entry stays usable.
    if (!ParseAssetType(text(e, "type"), entry->m_type)) entry->m_type = assetType::other;
    entry->m_icon = sprite(text(e, "icon"));
    if (auto it = e.find("iconWidth"); it != e.end() && it->is_number()) entry->m_iconWidth = it->get<float>();
    if (std::string intro = text(e, "introAudio"); !intro.empty()) entry->m_introAudio = clip(intro);
    list(e, "interactAudio", entry->m_interactAudio, clip);
    list(e, "emotes", entry->m_emotes, sprite);
    list(e, "emoteOutlines", entry->m_emoteOutlines, sprite);
  }
  return lib;
}

std::shared_ptr<SceneAssetLibrary> SceneAssetLibrary::LoadFromFile(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  // Checked before reading, so an oversized file is never brought into memory. The error comes
  // first because the size means nothing when the call failed; exactly 1048576 bytes is still
  // accepted.
  if (ec || size > kMaxFileBytes) {
    Debug::Log("asset catalogue missing or too large: " + file.string());
    return nullptr;
  }
  std::string content;
  if (!engine::Paths::ReadFile(file, content)) {
    Debug::Log("asset catalogue unreadable: " + file.string());
    return nullptr;
  }
  return LoadFromJson(content, file.string());
}

std::shared_ptr<SceneAssetLibrary> SceneAssetLibrary::LoadDefault() {
  return LoadFromFile(engine::Paths::AssetsDir() / "catalogue" / "assets.json");
}
