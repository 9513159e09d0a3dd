#pragma once
// Where the window was and how big, and whether it filled the screen, kept between runs in a
// small file of the state directory. A damaged or missing file reads as "no saved state".
#include <filesystem>
#include <optional>

namespace engine {

struct WindowState {
  int x = 0, y = 0;
  int width = 0, height = 0;  // the windowed size, also while full screen
  bool fullscreen = false;

  static std::optional<WindowState> Load(const std::filesystem::path& file);
  bool Save(const std::filesystem::path& file) const;
  static constexpr const char* kFileName = "window.json";
};

}  // namespace engine
