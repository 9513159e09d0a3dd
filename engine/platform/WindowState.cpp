/*
 * Turns the window's place, size and full-screen flag into JSON text and back. Loading is all or
 * nothing for the four numbers: if one is missing, not an integer or out of range, the caller gets
 * no state.
 */
#include "engine/platform/WindowState.h"

#include <nlohmann/json.hpp>

#include "engine/platform/Paths.h"

namespace engine {

std::optional<WindowState> WindowState::Load(const std::filesystem::path& file) {
  std::string text;
  std::error_code ec;
  // A failed size query sets ec and ends the load here; the 4096-byte limit keeps an oversized
  // file from being read and parsed.
  if (std::filesystem::file_size(file, ec) > 4096 || ec || !Paths::ReadFile(file, text)) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  WindowState s;
  auto integer = [&](const char* key, int lo, int hi, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    long long v = it->get<long long>();
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
  };
  if (!integer("x", -100000, 100000, s.x) || !integer("y", -100000, 100000, s.y) ||
      !integer("width", 16, 16384, s.width) || !integer("height", 16, 16384, s.height))
    return std::nullopt;
  auto fs = j.find("fullscreen");
  // Unlike the numbers, a missing or non-boolean flag doesn't reject the file; it reads as
  // windowed.
  s.fullscreen = fs != j.end() && fs->is_boolean() && fs->get<bool>();
  return s;
}

bool WindowState::Save(const std::filesystem::path& file) const {
  nlohmann::json j = {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fullscreen", fullscreen}};
  const std::string text = j.dump(2) + "\n";
  return Paths::WriteFileAtomic(file, text.data(), text.size());
}

}  // namespace engine
