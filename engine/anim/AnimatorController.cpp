// Controllers, the named-controller cache, the hook registry and the JSON reader.
//
// JSON format (all keys optional unless noted):
// {
//   "name": "Panel",
//   "parameters": [ {"name": "In", "type": "trigger"},            // required name and type
//                   {"name": "isOut", "type": "bool", "default": false},
//                   {"name": "TransitionType", "type": "int", "default": 0},
//                   {"name": "blend", "type": "float", "default": 0.5} ],
//   "clips": {
//     "PanelIn": {
//       "loop": false, "length": 0.5,                                // length: else last key/event
//       "curves": [
//         {"path": "Content", "property": "localPosition.y", "keys": [[0, -10], [0.5, 0]]},
//         {"property": "CanvasGroup.alpha", "step": true, "keys": [[0, 0], [0.25, 1]]},
//         {"path": "Icon", "property": "SpriteRenderer.sprite", "keys": [[0, "a"], [0.1, "b"]]},
//         {"property": "active", "keys": [[0, 1, "step"], {"time": 0.5, "value": 0}]} ],
//       "events": [ {"time": 0.3, "method": "Explode", "arg": ""} ] } },
//   "default": "Idle",                       // layer 0 may be given at top level ...
//   "states": [
//     {"name": "Idle", "clip": "PanelIdle", "speed": 1,          // clip: a name in "clips" or inline
//      "behaviours": [ {"type": "UI_animScreenClear", "doesNotClear": false} ],
//      "transitions": [ {"to": "In", "conditions": [{"parameter": "In", "mode": "If"}],
//                        "exitTime": 0.9, "duration": 0} ] } ],   // exitTime present = has exit time
//   "anyState": [ {"to": "Closed", "conditions": [{"parameter": "forceClose"}], "canTransitionToSelf": false} ],
//   "layers": [ {"name": "Base", "default": "...", "states": [...], "anyState": [...]} ]  // ... or here
// }
// Condition modes: If, IfNot (trigger/bool), Greater, Less (int/float), Equals, NotEqual (int/float),
// with "threshold". Keys are [time, value], [time, value, "step"] or {"time", "value", "step"};
// string values make a stepped name curve (sprite frames).
#include "engine/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Fields

bool BehaviourFields::GetBool(const std::string& name, bool fallback) const {
  // A JSON number reads as true when it is not 0, so 2 gives true. A stored string is not parsed:
  // "true" yields the fallback, just as a missing name does.
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  if (auto* b = std::get_if<bool>(&it->second)) return *b;
  if (auto* d = std::get_if<double>(&it->second)) return *d != 0;
  return fallback;
}

int BehaviourFields::GetInt(const std::string& name, int fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  if (auto* d = std::get_if<double>(&it->second)) {
    // The bound keeps the value inside int before the cast. lround rounds halves away from zero,
    // so 2.5 gives 3 and -2.5 gives -3; 3e9 gives the fallback.
    if (std::isfinite(*d) && std::fabs(*d) < 2e9) return static_cast<int>(std::lround(*d));
    return fallback;
  }
  // A flag written as true or false can be read as 1 or 0, the mirror of GetBool accepting
  // numbers.
  if (auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
  return fallback;
}

float BehaviourFields::GetFloat(const std::string& name, float fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  // Unlike GetInt, this does not convert bools: a field stored as true returns the fallback.
  if (auto* d = std::get_if<double>(&it->second)) return static_cast<float>(*d);
  return fallback;
}

std::string BehaviourFields::GetString(const std::string& name, const std::string& fallback) const {
  // Numbers and bools are not turned into text; they return the fallback.
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

// ---------------------------------------------------------------------------------------------
// Layers and controllers

AnimatorState& AnimatorLayer::AddState(std::string stateName, ClipPtr clip, float speed) {
  // Names are not checked for duplicates here; ReadLayer does that before calling. It also
  // finishes filling the returned state before adding the next one, so it never holds the
  // reference across another push_back.
  states.push_back({});
  auto& s = states.back();
  s.name = std::move(stateName);
  s.clip = std::move(clip);
  s.speed = speed;
  return s;
}

int AnimatorLayer::IndexOf(const std::string& stateName) const {
  // Exact, case-sensitive match in list order. If code adds two states with one name, the first is
  // found.
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorLayer::defaultIndex() const {
  // Returns -1 only for a layer without states, so callers must test for it before indexing. No
  // default name means the first state; a name that matches nothing also falls back to the first
  // state, and Validate reports it.
  if (states.empty()) return -1;
  if (defaultState.empty()) return 0;
  int i = IndexOf(defaultState);
  return i >= 0 ? i : 0;
}

AnimatorState* AnimatorLayer::Find(const std::string& stateName) {
  int i = IndexOf(stateName);
  return i >= 0 ? &states[static_cast<size_t>(i)] : nullptr;
}

const AnimatorState* AnimatorLayer::Find(const std::string& stateName) const {
  int i = IndexOf(stateName);
  return i >= 0 ? &states[static_cast<size_t>(i)] : nullptr;
}

// A controller starts with one layer, so layers_[0] exists for the single-layer JSON form and for
// controllers built in code.
AnimatorController::AnimatorController(std::string name) : name_(std::move(name)) { layers_.emplace_back(); }

AnimatorLayer& AnimatorController::AddLayer(std::string layerName) {
  layers_.emplace_back();
  layers_.back().name = std::move(layerName);
  return layers_.back();
}

AnimatorController& AnimatorController::AddTrigger(std::string n) {
  // Returns the controller so that calls can be chained. Neither this nor the other Add methods
  // look for an existing name; FromJson checks before calling them.
  parameters_.push_back({std::move(n), ParameterType::Trigger});
  return *this;
}
AnimatorController& AnimatorController::AddBool(std::string n, bool def) {
  AnimatorParameter p{std::move(n), ParameterType::Bool};
  p.defaultBool = def;
  parameters_.push_back(std::move(p));
  return *this;
}
AnimatorController& AnimatorController::AddInt(std::string n, int def) {
  AnimatorParameter p{std::move(n), ParameterType::Int};
  p.defaultInt = def;
  parameters_.push_back(std::move(p));
  return *this;
}
AnimatorController& AnimatorController::AddFloat(std::string n, float def) {
  AnimatorParameter p{std::move(n), ParameterType::Float};
  p.defaultFloat = def;
  parameters_.push_back(std::move(p));
  return *this;
}

int AnimatorController::FindParameter(const std::string& n) const {
  // The index is the position in the order of adding. With a repeated name the first one is
  // returned.
  for (size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].name == n) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> AnimatorController::Validate() const {
  // Collects every problem as text instead of stopping at the first, and changes nothing. FromJson
  // logs the result as warnings and still returns the controller.
  std::vector<std::string> out;
  auto checkTransition = [&](const AnimatorLayer& l, const std::string& from, const AnimatorTransition& t) {
    std::string where = "layer '" + l.name + "' " + from + " -> '" + t.to + "'";
    if (l.IndexOf(t.to) < 0) out.push_back(where + ": unknown target state");
    // An exit time alone is enough to make a transition usable, so only the lack of both is
    // reported.
    if (t.conditions.empty() && !t.hasExitTime) out.push_back(where + ": no condition and no exit time (never taken)");
    for (auto& c : t.conditions) {
      int pi = FindParameter(c.parameter);
      if (pi < 0) {
        out.push_back(where + ": unknown parameter '" + c.parameter + "'");
        continue;
      }
      ParameterType type = parameters_[static_cast<size_t>(pi)].type;
      // Modes and types both fall into two groups: If and IfNot go with trigger and bool, the rest
      // with int and float. Greater on a bool gives logical false against isLogical true, so it is
      // reported.
      bool logical = c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot;
      bool isLogical = type == ParameterType::Trigger || type == ParameterType::Bool;
      if (logical != isLogical) out.push_back(where + ": condition mode does not fit parameter '" + c.parameter + "'");
      // IfNot on a trigger passes the group test above, since both sides are logical, so it needs
      // its own check.
      if (type == ParameterType::Trigger && c.mode == ConditionMode::IfNot)
        out.push_back(where + ": IfNot on trigger '" + c.parameter + "'");
    }
  };
  for (auto& l : layers_) {
    if (l.states.empty()) out.push_back("layer '" + l.name + "': no states");
    // An empty default name is no problem, because defaultIndex then takes the first state.
    if (!l.defaultState.empty() && l.IndexOf(l.defaultState) < 0)
      out.push_back("layer '" + l.name + "': unknown default state '" + l.defaultState + "'");
    for (auto& s : l.states) {
      for (auto& t : s.transitions) checkTransition(l, "'" + s.name + "'", t);
    }
    // Any-state transitions belong to no state, so the fixed label stands in for the source name
    // in the messages.
    for (auto& t : l.anyStateTransitions) checkTransition(l, "AnyState", t);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// JSON

namespace {

using nlohmann::json;

// 4u << 20 is 4194304 bytes, or 4 MiB. Load tests it against the file size and FromJson against
// the text.
constexpr size_t kMaxFileBytes = 4u << 20;
constexpr int kMaxDepth = 24;
// Each limit caps one list or object, and going over it fails the load instead of cutting the data
// short. kMaxStates does double duty: it caps each "states" list and also the total over all
// layers.
constexpr size_t kMaxParameters = 256, kMaxLayers = 8, kMaxStates = 512, kMaxTransitions = 64, kMaxConditions = 16,
                 kMaxClips = 512, kMaxCurves = 256, kMaxKeys = 4096, kMaxEvents = 256, kMaxBehaviours = 16,
                 kMaxFields = 32, kMaxName = 256;
constexpr double kMaxTime = 3600;

// Thrown by the readers below and caught in FromJson, so one bad value abandons the whole load and
// no half-filled controller gets out. The "what" strings passed down tell the message where in the
// file the reader was.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// nlohmann's parser recurses per nesting level: refuse deep input before parsing.
bool DepthWithin(const std::string& text, int limit) {
  // Brackets inside strings must not count, so the scan tracks quotes, and the escape flag keeps
  // \" from ending a string early.
  int depth = 0;
  bool inString = false, escape = false;
  for (char ch : text) {
    if (inString) {
      if (escape)
        escape = false;
      else if (ch == '\\')
        escape = true;
      else if (ch == '"')
        inString = false;
      continue;
    }
    if (ch == '"')
      inString = true;
    else if (ch == '[' || ch == '{') {
      // With a limit of 24, the 24th open bracket still passes and the 25th is refused at once,
      // without scanning the rest.
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

const json* Member(const json& o, const char* key) {
  // Returns null for a missing key or a non-object. A key explicitly set to null is present, so it
  // gets a pointer and then fails the caller's type check. The pointer refers into the parsed tree
  // and is good only while that tree lives.
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

std::string Str(const json& o, const char* key, bool required, const std::string& what) {
  // "Required" demands that the key be present, not that it hold text: "" passes. For an optional
  // key, missing and "" look the same to the caller. The length limit counts bytes.
  const json* v = Member(o, key);
  if (!v) {
    if (required) throw LoadError(what + ": missing \"" + key + "\"");
    return {};
  }
  if (!v->is_string()) throw LoadError(what + ": \"" + key + "\" is not a string");
  std::string s = v->get<std::string>();
  if (s.size() > kMaxName) throw LoadError(what + ": \"" + key + "\" too long");
  return s;
}

double Num(const json& v, const std::string& what) {
  if (!v.is_number()) throw LoadError(what + ": not a number");
  double d = v.get<double>();
  // Every number in the file that gets used passes through here, so the later casts to float and
  // int start from a finite value of at most 1e9 in size.
  if (!std::isfinite(d) || std::fabs(d) > 1e9) throw LoadError(what + ": number out of range");
  return d;
}

double NumOr(const json& o, const char* key, double fallback, const std::string& what) {
  // The fallback is only for a missing key; a value of the wrong type throws.
  const json* v = Member(o, key);
  return v ? Num(*v, what + " \"" + key + "\"") : fallback;
}

bool BoolOr(const json& o, const char* key, bool fallback, const std::string& what) {
  const json* v = Member(o, key);
  if (!v) return fallback;
  if (!v->is_boolean()) throw LoadError(what + ": \"" + key + "\" is not true/false");
  return v->get<bool>();
}

const json& Array(const json& o, const char* key, size_t cap, const std::string& what) {
  // A missing key gives this shared empty list, so callers can loop over the result without a null
  // test. It is static because the function returns a reference that must outlive the call.
  static const json kEmpty = json::array();
  const json* v = Member(o, key);
  if (!v) return kEmpty;
  if (!v->is_array()) throw LoadError(what + ": \"" + key + "\" is not a list");
  // The size is checked before any element is read, so an oversized list costs no further work.
  if (v->size() > cap) throw LoadError(what + ": too many \"" + key + "\"");
  return *v;
}

double Time(const json& v, const std::string& what) {
  double t = Num(v, what);
  // Both ends are allowed: 0 and 3600 pass. Exit times and transition durations go through the
  // same range as key times.
  if (t < 0 || t > kMaxTime) throw LoadError(what + ": time out of range");
  return t;
}

ClipPtr ReadClip(const json& c, const std::string& clipName) {
  // Used both for entries of "clips" and for clips written inline in a state; in the second case
  // clipName is the state's name.
  std::string what = "clip '" + clipName + "'";
  if (!c.is_object()) throw LoadError(what + ": not an object");
  auto clip = std::make_shared<AnimationClip>(clipName);
  clip->loop = BoolOr(c, "loop", false, what);
  // Without the key the clip's length is not set here at all, which differs from setting it to 0.
  if (Member(c, "length")) clip->length = static_cast<float>(Time(*Member(c, "length"), what + " length"));
  for (auto& cv : Array(c, "curves", kMaxCurves, what)) {
    if (!cv.is_object()) throw LoadError(what + ": curve is not an object");
    std::string path = Str(cv, "path", false, what);
    std::string prop = Str(cv, "property", true, what);
    std::string cw = what + " curve '" + path + ":" + prop + "'";
    // Sets the default for the curve's keys. A list key can only turn stepping on with a third
    // item, while an object key can also turn it off with "step": false.
    bool stepAll = BoolOr(cv, "step", false, cw);
    const json& keys = Array(cv, "keys", kMaxKeys, cw);
    if (keys.empty()) throw LoadError(cw + ": no keys");
    // A curve fills just one of these two lists. The first key's value decides which, and a later
    // key of the other kind throws.
    std::vector<Keyframe> fk;
    std::vector<ReferenceKey> rk;
    for (auto& k : keys) {
      const json *t = nullptr, *v = nullptr;
      bool step = stepAll;
      if (k.is_array()) {
        if (k.size() < 2 || k.size() > 3) throw LoadError(cw + ": key must be [time, value(, \"step\")]");
        t = &k[0];
        v = &k[1];
        if (k.size() == 3) {
          // The short form has no room for a flag name, so anything but the word "step" is an
          // error and not a silent no.
          if (!k[2].is_string() || k[2].get<std::string>() != "step")
            throw LoadError(cw + ": third key item must be \"step\"");
          step = true;
        }
      } else if (k.is_object()) {
        t = Member(k, "time");
        v = Member(k, "value");
        if (!t || !v) throw LoadError(cw + ": key needs time and value");
        step = BoolOr(k, "step", stepAll, cw);
      } else {
        throw LoadError(cw + ": bad key");
      }
      // t and v are both set by now: each branch above either assigns them or throws.
      float time = static_cast<float>(Time(*t, cw + " key time"));
      if (v->is_string()) {
        if (!fk.empty()) throw LoadError(cw + ": mixes names and numbers");
        std::string s = v->get<std::string>();
        if (s.size() > kMaxName) throw LoadError(cw + ": name too long");
        // The step flag is not stored for names, as there is nothing to blend between two of them.
        rk.push_back({time, std::move(s)});
      } else {
        if (!rk.empty()) throw LoadError(cw + ": mixes names and numbers");
        // Num throws for true, false and null, so those cannot slip in as 1 or 0.
        fk.push_back({time, static_cast<float>(Num(*v, cw + " key value")), step});
      }
    }
    // Since keys was not empty, an empty rk means that fk has entries, so one test settles which
    // call to make.
    if (!rk.empty())
      clip->Reference(path, prop, std::move(rk));
    else
      clip->Curve(path, prop, std::move(fk));
  }
  for (auto& e : Array(c, "events", kMaxEvents, what)) {
    if (!e.is_object()) throw LoadError(what + ": event is not an object");
    // An event without a time fires at 0. The method name is the only key it must have.
    const json* t = Member(e, "time");
    clip->Event(t ? static_cast<float>(Time(*t, what + " event time")) : 0.0f, Str(e, "method", true, what + " event"),
                Str(e, "arg", false, what + " event"));
  }
  return clip;
}

ConditionMode ReadMode(const std::string& s, const std::string& what) {
  // A condition without a mode means If, which lets trigger and bool conditions name just the
  // parameter. Matching is case-sensitive, so "if" throws.
  if (s.empty() || s == "If") return ConditionMode::If;
  if (s == "IfNot") return ConditionMode::IfNot;
  if (s == "Greater") return ConditionMode::Greater;
  if (s == "Less") return ConditionMode::Less;
  if (s == "Equals") return ConditionMode::Equals;
  if (s == "NotEqual") return ConditionMode::NotEqual;
  throw LoadError(what + ": unknown condition mode '" + s + "'");
}

AnimatorTransition ReadTransition(const json& t, const std::string& what, bool anyState) {
  if (!t.is_object()) throw LoadError(what + ": transition is not an object");
  AnimatorTransition tr;
  // The target is kept as a name and not looked up yet, because it may be a state further down the
  // list. Validate checks it once all layers are read, and an unknown one is then only a warning.
  tr.to = Str(t, "to", true, what);
  std::string tw = what + " -> '" + tr.to + "'";
  for (auto& c : Array(t, "conditions", kMaxConditions, tw)) {
    if (!c.is_object()) throw LoadError(tw + ": condition is not an object");
    TransitionCondition cond;
    cond.parameter = Str(c, "parameter", true, tw);
    cond.mode = ReadMode(Str(c, "mode", false, tw), tw);
    cond.threshold = static_cast<float>(NumOr(c, "threshold", 0, tw));
    tr.conditions.push_back(std::move(cond));
  }
  // Presence of the key counts, not its value: "exitTime": 0 still sets hasExitTime, which a test
  // on the number would miss.
  if (const json* e = Member(t, "exitTime")) {
    tr.hasExitTime = true;
    tr.exitTime = static_cast<float>(Time(*e, tw + " exitTime"));
  }
  if (const json* d = Member(t, "duration")) tr.duration = static_cast<float>(Time(*d, tw + " duration"));
  // Read only for any-state transitions, where the current state can itself be the target. In a
  // state's own list the key is ignored without an error.
  if (anyState) tr.canTransitionToSelf = BoolOr(t, "canTransitionToSelf", false, tw);
  return tr;
}

BehaviourSpec ReadBehaviour(const json& b, const std::string& what) {
  if (!b.is_object()) throw LoadError(what + ": behaviour is not an object");
  // The size includes "type", so at most 31 fields of the hook's own fit.
  if (b.size() > kMaxFields) throw LoadError(what + ": behaviour has too many fields");
  BehaviourSpec behaviourSpec;
  behaviourSpec.type = Str(b, "type", true, what);
  for (auto it = b.begin(); it != b.end(); ++it) {
    // The remaining keys are handed to the hook as they are, without knowing which ones it uses,
    // so a misspelt field gives no message here. Whether the type is registered is not checked
    // either.
    if (it.key() == "type") continue;
    const json& v = it.value();
    if (v.is_boolean())
      behaviourSpec.fields.Set(it.key(), v.get<bool>());
    else if (v.is_number())
      behaviourSpec.fields.Set(it.key(), Num(v, what + " field '" + it.key() + "'"));
    else if (v.is_string())
      behaviourSpec.fields.Set(it.key(), Str(b, it.key().c_str(), true, what));
    else
      throw LoadError(what + ": field '" + it.key() + "' must be a bool, number or string");
  }
  return behaviourSpec;
}

void ReadLayer(const json& l, AnimatorLayer& layer, const std::map<std::string, ClipPtr>& clips, size_t& stateBudget) {
  // The layer's name must be set before the call, since the messages use it. The object l is
  // either an entry of "layers" or the root of the file, which has the same keys.
  std::string what = "layer '" + layer.name + "'";
  layer.defaultState = Str(l, "default", false, what);
  for (auto& s : Array(l, "states", kMaxStates, what)) {
    // The budget is shared by all layers through the reference. Starting at 512, the 512th state
    // sees 1 and passes and the 513th sees 0 and throws. The wrap-around at that point does no
    // harm, as the load is abandoned.
    if (stateBudget-- == 0) throw LoadError("too many states");
    if (!s.is_object()) throw LoadError(what + ": state is not an object");
    std::string name = Str(s, "name", true, what);
    std::string sw = "state '" + name + "'";
    // Transitions and the default refer to states by name, so a second state with the same name
    // could never be reached.
    if (layer.IndexOf(name) >= 0) throw LoadError(what + ": duplicate " + sw);
    // Stays null for a state without a clip, which is allowed.
    ClipPtr clip;
    if (const json* c = Member(s, "clip")) {
      if (c->is_string()) {
        auto it = clips.find(c->get<std::string>());
        if (it == clips.end()) throw LoadError(sw + ": unknown clip '" + c->get<std::string>() + "'");
        // States that name the same clip share one object; nothing is copied.
        clip = it->second;
      } else {
        clip = ReadClip(*c, name);
      }
    }
    float speed = static_cast<float>(NumOr(s, "speed", 1, sw));
    AnimatorState& st = layer.AddState(name, clip, speed);
    for (auto& b : Array(s, "behaviours", kMaxBehaviours, sw)) st.behaviours.push_back(ReadBehaviour(b, sw));
    for (auto& t : Array(s, "transitions", kMaxTransitions, sw)) st.transitions.push_back(ReadTransition(t, sw, false));
  }
  for (auto& t : Array(l, "anyState", kMaxTransitions, what))
    layer.anyStateTransitions.push_back(ReadTransition(t, what + " AnyState", true));
}

}  // namespace

// The order of the steps matters: size and depth are tested before the parser sees the text, clips
// are read before the layers that name them, and Validate runs last because it needs all
// parameters and states.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const std::string& text, const std::string& source) {
  try {
    if (text.size() > kMaxFileBytes) throw LoadError("file too large");
    if (!DepthWithin(text, kMaxDepth)) throw LoadError("nested too deeply");
    json root = json::parse(text);
    if (!root.is_object()) throw LoadError("not a JSON object");
    auto ctrl = std::make_shared<AnimatorController>(Str(root, "name", false, "controller"));
    // Covers both a missing name and an empty one, so log messages can still tell controllers
    // apart by their source.
    if (ctrl->name_.empty()) ctrl->name_ = source;

    for (auto& p : Array(root, "parameters", kMaxParameters, "controller")) {
      if (!p.is_object()) throw LoadError("parameter is not an object");
      std::string name = Str(p, "name", true, "parameter");
      std::string pw = "parameter '" + name + "'";
      if (ctrl->FindParameter(name) >= 0) throw LoadError("duplicate " + pw);
      std::string type = Str(p, "type", true, pw);
      const json* def = Member(p, "default");
      if (type == "trigger") {
        // A "default" on a trigger is ignored.
        ctrl->AddTrigger(name);
      } else if (type == "bool") {
        ctrl->AddBool(
            name, def ? (def->is_boolean() ? def->get<bool>() : throw LoadError(pw + ": default must be true/false"))
                      : false);
      } else if (type == "int") {
        double d = def ? Num(*def, pw + " default") : 0;
        // Refuses fractions instead of rounding them: 3 and 3.0 pass, 2.5 throws.
        if (d != std::floor(d) || std::fabs(d) > 2e9) throw LoadError(pw + ": default must be an integer");
        ctrl->AddInt(name, static_cast<int>(d));
      } else if (type == "float") {
        ctrl->AddFloat(name, def ? static_cast<float>(Num(*def, pw + " default")) : 0.0f);
      } else {
        throw LoadError(pw + ": unknown type '" + type + "'");
      }
    }

    // Only needed while reading. The states hold shared pointers to their clips, so a clip that no
    // state uses is freed when this map goes away.
    std::map<std::string, ClipPtr> clips;
    if (const json* c = Member(root, "clips")) {
      if (!c->is_object()) throw LoadError("\"clips\" is not an object");
      if (c->size() > kMaxClips) throw LoadError("too many clips");
      for (auto it = c->begin(); it != c->end(); ++it) {
        if (it.key().size() > kMaxName) throw LoadError("clip name too long");
        clips[it.key()] = ReadClip(it.value(), it.key());
      }
    }

    size_t stateBudget = kMaxStates;
    const json& layers = Array(root, "layers", kMaxLayers, "controller");
    // An empty "layers" list counts as absent and leads to the top-level form.
    if (!layers.empty()) {
      if (Member(root, "states")) throw LoadError("both \"states\" and \"layers\" given");
      // Drops the layer made by the constructor, so that layer indices match the order in the
      // file.
      ctrl->layers_.clear();
      for (auto& l : layers) {
        if (!l.is_object()) throw LoadError("layer is not an object");
        AnimatorLayer layer;
        layer.name = Str(l, "name", false, "layer");
        // The number is the index the layer is about to get: an unnamed first layer becomes "Layer
        // 0".
        if (layer.name.empty()) layer.name = "Layer " + std::to_string(ctrl->layers_.size());
        ReadLayer(l, layer, clips, stateBudget);
        ctrl->layers_.push_back(std::move(layer));
      }
    } else {
      // The root object itself is read as the layer, into the one the constructor made.
      ReadLayer(root, ctrl->layers_[0], clips, stateBudget);
    }

    for (auto& problem : ctrl->Validate()) Log::Warning("anim: " + source + ": " + problem);
    return ctrl;
  } catch (const std::exception& e) {
    // Also catches the exceptions of json::parse, so malformed text and refused content end the
    // same way: one error line and a null result.
    Log::Error("anim: cannot read controller " + source + ": " + e.what());
    return nullptr;
  }
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::filesystem::path& file) {
  // The error_code form reports a missing or unreadable file without throwing.
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    Log::Error("anim: cannot read controller " + file.string() + ": " + ec.message());
    return nullptr;
  }
  // Tested before reading, so an oversized file is never brought into memory. FromJson repeats the
  // test for callers that pass text directly.
  if (size > kMaxFileBytes) {
    Log::Error("anim: cannot read controller " + file.string() + ": file too large");
    return nullptr;
  }
  std::string text;
  if (!Paths::ReadFile(file, text)) {
    Log::Error("anim: cannot read controller " + file.string());
    return nullptr;
  }
  // Only the file name is passed as the source, so Panel.json without a "name" key gives a
  // controller named "Panel.json".
  return FromJson(text, file.filename().string());
}

// ---------------------------------------------------------------------------------------------
// Named controllers

namespace {
// Holds results of both kinds: byName keeps controllers alive, and failed remembers names not to
// try again. Only the presence of a key in failed matters, not its bool.
struct ControllerCache {
  std::map<std::string, ControllerPtr> byName;
  std::map<std::string, bool> failed;
};
ControllerCache& cache() {
  // Built on first use, so Register also works from static initialisers that run before this
  // file's own.
  static ControllerCache c;
  return c;
}
}  // namespace

namespace AnimatorControllers {

// Replaces an earlier entry of that name; whoever already holds the old controller keeps it.
// Because Get looks here first, a registered controller wins over a file and over an earlier
// failure.
void Register(const std::string& name, ControllerPtr controller) { cache().byName[name] = std::move(controller); }

ControllerPtr Get(const std::string& name) {
  auto& c = cache();
  if (auto it = c.byName.find(name); it != c.byName.end()) return it->second;
  // A failed name is not tried or logged again until Clear, so a caller asking every frame does
  // not reread the disk or flood the log.
  if (c.failed.count(name)) return nullptr;
  // Must come before the name is joined into a path, since the lookup is meant to stay within the
  // anim folder.
  if (!Paths::IsPlainFileName(name + ".json")) {
    Log::Error("anim: refusing controller name '" + name + "'");
    c.failed[name] = true;
    return nullptr;
  }
  // "Panel" is looked up as anim/Panel.json under the assets directory. Callers asking for the
  // same name later share this one controller.
  auto loaded = AnimatorController::Load(Paths::AssetsDir() / "anim" / (name + ".json"));
  if (!loaded) {
    c.failed[name] = true;
    return nullptr;
  }
  c.byName[name] = loaded;
  return loaded;
}

void Clear() {
  // Also drops controllers added through Register, which must be registered again, while those
  // from files reload on the next Get. Controllers still held elsewhere stay alive.
  cache().byName.clear();
  cache().failed.clear();
}

}  // namespace AnimatorControllers

// ---------------------------------------------------------------------------------------------
// Hook types

namespace {
std::map<std::string, StateBehaviours::Maker>& makers() {
  // Built on first use for the same reason as the controller cache: hook types may register during
  // static initialisation.
  static std::map<std::string, StateBehaviours::Maker> m;
  return m;
}
}  // namespace

namespace StateBehaviours {

// The last registration of a type wins. Hooks already created are not touched.
void Register(const std::string& type, Maker maker) { makers()[type] = std::move(maker); }

bool IsRegistered(const std::string& type) { return makers().count(type) != 0; }

std::unique_ptr<StateMachineBehaviour> Create(const std::string& type, const BehaviourFields& fields) {
  auto it = makers().find(type);
  // An unknown type and an empty maker both give null without a log line, so the caller must test
  // the result and do any reporting.
  if (it == makers().end() || !it->second) return nullptr;
  // Each call asks the maker for an instance and passes ownership to the caller; nothing is kept
  // here.
  return it->second(fields);
}

}  // namespace StateBehaviours

}  // namespace engine
