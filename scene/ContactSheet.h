#pragma once
// `storystage --headless contact-sheet OUT.png`: one picture of the whole catalogue, drawn
// by the software renderer. Per asset a card with its id, its template on a neutral stage,
// its icon and every emote; then a row of the backgrounds' previews.
#include <filesystem>
#include <string>
#include <vector>

namespace scene::contact_sheet {
// Renders the sheet of the built-in catalogue; false (logged) when nothing could be drawn.
bool Render(const std::filesystem::path& out);
// The `contact-sheet` command: exit status 0 written, 1 nothing drawn, 2 usage.
int ToolMain(const std::vector<std::string>& args);
}  // namespace scene::contact_sheet
