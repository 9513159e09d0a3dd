// Animator controller JSON under hostile input: no crash, and a controller it returns keeps
// the loader's limits (parameters, layers, states), unique names, and validates without crashing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"

namespace {
// Builds a controller from the raw input and walks what comes back, aborting on the first broken
// rule so that libFuzzer records the input as a crash. A refused input is a normal result and ends
// the run early. The walk goes from the parameters to the layers and their states, and CheckClip
// samples the clip of each state that has one. Validate runs last with its result ignored, since
// it only has to survive.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Loaded clips have bounded times, sorted keys, and curves that stay between their key values.
void CheckClip(const engine::AnimationClip& clip) {
  const float d = clip.duration();
  // NaN makes both range comparisons false, so it needs the separate finite test.
  if (!std::isfinite(d) || d < 0 || d > 3600) Fail("clip duration");
  for (const auto& c : clip.curves) {
    if (c.keys.empty()) Fail("curve without keys");
    float lo = c.keys.front().value, hi = lo;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (i && c.keys[i].time < c.keys[i - 1].time) Fail("curve keys not sorted");
      lo = std::min(lo, c.keys[i].value);
      hi = std::max(hi, c.keys[i].value);
    }
    // The slack scales with the largest key value: keys of -2 and 4 allow 4e-5, while a curve of
    // zeros must return exactly zero.
    const float slack = 1e-5f * std::max(std::fabs(lo), std::fabs(hi));  // rounding of the blend
    for (size_t i = 0; i < c.keys.size(); ++i) {
      // The last key has no successor, so a point one second later stands in. Keys at 0 and 2 are
      // sampled at 0, 1, 2 and 2.5, plus -1 and the clip's duration.
      const float next = i + 1 < c.keys.size() ? c.keys[i + 1].time : c.keys[i].time + 1;
      for (float t : {c.keys[i].time, (c.keys[i].time + next) / 2, -1.0f, d}) {
        const float v = c.Evaluate(t);
        if (!std::isfinite(v) || v < lo - slack || v > hi + slack) Fail("curve value outside its keys");
      }
    }
  }
  for (const auto& r : clip.references) {
    if (r.keys.empty()) Fail("reference curve without keys");
    for (size_t i = 1; i < r.keys.size(); ++i)
      if (r.keys[i].time < r.keys[i - 1].time) Fail("reference keys not sorted");
    if (!r.Evaluate(d) || !r.Evaluate(-1)) Fail("reference curve gives no value");
  }
  for (size_t i = 1; i < clip.events.size(); ++i)
    if (clip.events[i].time < clip.events[i - 1].time) Fail("events not sorted");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto ctrl = engine::AnimatorController::FromJson(text, "fuzz.json");
  if (!ctrl) return 0;
  if (ctrl->parameters().size() > 256) Fail("too many parameters");
  std::set<std::string> names;
  for (const auto& p : ctrl->parameters())
    if (!names.insert(p.name).second) Fail("duplicate parameter");
  if (ctrl->layers().empty() || ctrl->layers().size() > 8) Fail("layer count");
  size_t states = 0;
  for (const auto& l : ctrl->layers()) {
    // A fresh set per layer lets two layers use the same state name.
    std::set<std::string> stateNames;
    for (const auto& s : l.states) {
      if (!stateNames.insert(s.name).second) Fail("duplicate state in a layer");
      if (s.clip) CheckClip(*s.clip);
      if (s.transitions.size() > 64 || s.behaviours.size() > 16) Fail("transitions or behaviours over the limit");
      for (const auto& t : s.transitions)
        if (t.conditions.size() > 16) Fail("conditions over the limit");
    }
    if (l.anyStateTransitions.size() > 64) Fail("any-state transitions over the limit");
    states += l.states.size();
    const int d = l.defaultIndex();
    // With three states, -1 to 2 pass; an empty layer accepts only negative values. The cast keeps
    // -1 from turning into a huge unsigned number in the comparison.
    if (d >= static_cast<int>(l.states.size()) || (l.states.empty() ? false : d < -1)) Fail("default index");
  }
  if (states > 512) Fail("too many states");
  (void)ctrl->Validate();
  return 0;
}
