// Input script parser under hostile input: no crash, the event list stays within its bounds,
// comes out sorted by frame and carries only finite, bounded positions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/ScriptInput.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
using K = engine::InputFrame::Kind;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const engine::ScriptParseResult r = engine::ParseInputScript(text);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (r.badLines < 0 || size_t(r.badLines) > lines) Fail("more bad lines than lines");
  if (r.events.size() > 200000) Fail("more than 200000 events");
  int last = 1;
  for (const auto& e : r.events) {
    // Frames start at 1; the latest is a drag's release after the largest start and length.
    if (e.frame < last || e.frame > 100000000 + 100000 + 1) Fail("frame order or range");
    last = e.frame;
    const auto& p = e.event.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f)
      Fail("position not finite or out of range");
    const K k = e.event.kind;
    if ((k == K::KeyDown || k == K::KeyUp || k == K::Text) && e.event.text.empty())
      Fail("key or text event without text");
    if ((k == K::MouseDown || k == K::MouseUp) && (e.event.id < 0 || e.event.id > 2)) Fail("mouse button");
    if ((k == K::FingerDown || k == K::FingerUp || k == K::FingerMove || k == K::FingerCancel) &&
        (e.event.id < 0 || e.event.id > 1000))
      Fail("finger id");
  }
  return 0;
}
