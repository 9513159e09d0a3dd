#pragma once
// The system clipboard, text only (SDL2 offers no file lists). A headless run, or one without
// video, keeps the text in memory so tests can read it back.
#include <string>

namespace engine::Clipboard {

// Puts `text` on the clipboard; false when the system refused it (the memory copy still holds).
bool SetText(const std::string& text);
// The text last put there by this program (headless), or the system clipboard's text.
std::string Text();

}  // namespace engine::Clipboard
