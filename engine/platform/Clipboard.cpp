/*
 * Keeps each copied text in memory and also hands it to SDL when a host with video is running;
 * reading makes the same choice of source.
 */
#include "engine/platform/Clipboard.h"

#include <SDL.h>

#include "engine/platform/Host.h"

namespace engine::Clipboard {
namespace {
std::string& Memory() {
  static std::string text;
  return text;
}

bool SystemClipboard() {
  Host* host = Host::Current();
  return host && !host->headless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

bool SetText(const std::string& text) {
  Memory() = text;
  if (!SystemClipboard()) return true;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string Text() {
  if (!SystemClipboard()) return Memory();
  // SDL allocates this string, and the caller must free it with SDL_free.
  char* raw = SDL_GetClipboardText();
  std::string text = raw ? raw : "";
  SDL_free(raw);
  return text;
}

}  // namespace engine::Clipboard
