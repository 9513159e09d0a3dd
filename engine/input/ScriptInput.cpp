/*
 * Turns a text script of timed input into events sorted by frame and plays them back against the
 * engine's frame counter. Load reads a whole file and hands it to ParseInputScript, which goes
 * line by line, drops the damaged ones and sorts the rest; Poll then moves a cursor through the
 * list and pushes whatever is due. The cursor relies on that order, so both ways of filling the
 * list sort it first.
 */
#include "engine/input/ScriptInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
constexpr size_t kMaxScriptBytes = 4u << 20;
constexpr size_t kMaxEvents = 200000;
// Together with kMaxDragFrames this keeps frame sums inside an int: the latest frame a drag can
// reach is 100000000 + 100000 + 1 = 100100001.
constexpr int kMaxFrame = 100000000;
constexpr int kMaxDragFrames = 100000;
constexpr float kMaxCoord = 1e6f;

// Reads into a long long so that a number too big for int is checked against the bounds before the
// cast; v keeps its old value on failure.
bool readInt(std::istringstream& in, int& v, int lo, int hi) {
  long long x;
  if (!(in >> x) || x < lo || x > hi) return false;
  v = static_cast<int>(x);
  return true;
}

bool readFloat(std::istringstream& in, float& v) {
  if (!(in >> v)) return false;
  return std::isfinite(v) && std::fabs(v) <= kMaxCoord;
}

// Trims blanks at both ends but keeps those inside, so a key name of two words such as "Left
// Shift" stays whole.
std::string restOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  size_t b = rest.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  rest = rest.substr(b);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

using K = InputFrame::Kind;

// Parses one line into zero or more events; false on a damaged line.
bool parseLine(const std::string& line, std::vector<ScriptedEvent>& out) {
  std::istringstream in(line);
  std::string word, verb;
  int frame = 0;
  if (!(in >> word) || word != "frame" || !readInt(in, frame, 1, kMaxFrame) || !(in >> verb)) return false;
  auto add = [&](int f, K kind, int id, Vec2 p, std::string text = {}) {
    out.push_back({f, InputFrame::Event{kind, id, p, std::move(text)}});
  };
  int id = 0;
  float x = 0, y = 0;
  if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel" || verb == "tap") {
    if (!readInt(in, id, 0, 1000) || !readFloat(in, x) || !readFloat(in, y)) return false;
    if (verb == "down") add(frame, K::FingerDown, id, {x, y});
    if (verb == "move") add(frame, K::FingerMove, id, {x, y});
    if (verb == "up") add(frame, K::FingerUp, id, {x, y});
    if (verb == "cancel") add(frame, K::FingerCancel, id, {x, y});
    if (verb == "tap") {
      add(frame, K::FingerDown, id, {x, y});
      add(frame + 1, K::FingerUp, id, {x, y});
    }
  } else if (verb == "drag") {
    float x1, y1;
    int frames;
    if (!readInt(in, id, 0, 1000) || !readFloat(in, x) || !readFloat(in, y) || !readFloat(in, x1) ||
        !readFloat(in, y1) || !readInt(in, frames, 1, kMaxDragFrames))
      return false;
    add(frame, K::FingerDown, id, {x, y});
    // Starting at i = 1 avoids a move on the frame of the touch. A drag at frame 10 from x 0 to
    // 100 over 4 frames moves to 25, 50, 75 and 100 on frames 11 to 14 and lifts on 15.
    for (int i = 1; i <= frames; ++i) {
      float t = static_cast<float>(i) / frames;
      add(frame + i, K::FingerMove, id, {x + (x1 - x) * t, y + (y1 - y) * t});
    }
    add(frame + frames + 1, K::FingerUp, id, {x1, y1});
  } else if (verb == "mousedown" || verb == "mouseup") {
    if (!readInt(in, id, 0, 2) || !readFloat(in, x) || !readFloat(in, y)) return false;
    add(frame, verb == "mousedown" ? K::MouseDown : K::MouseUp, id, {x, y});
  } else if (verb == "mousemove" || verb == "wheel" || verb == "pinch") {
    if (!readFloat(in, x) || !readFloat(in, y)) return false;
    add(frame, verb == "wheel" ? K::Wheel : verb == "pinch" ? K::Pinch : K::MouseMove, 0, {x, y});
  } else if (verb == "keydown" || verb == "keyup" || verb == "key") {
    std::string key = restOfLine(in);
    if (key.empty()) return false;
    // "key" passes both this test and the last one, which gives a press now and a release a frame
    // later.
    if (verb != "keyup") add(frame, K::KeyDown, 0, {}, key);
    if (verb == "keyup") add(frame, K::KeyUp, 0, {}, key);
    if (verb == "key") add(frame + 1, K::KeyUp, 0, {}, key);
  } else if (verb == "text") {
    std::string text = restOfLine(in);
    if (text.empty()) return false;
    add(frame, K::Text, 0, {}, text);
  } else if (verb == "quit") {
    add(frame, K::Quit, 0, {});
  } else if (verb == "close") {
    add(frame, K::Close, 0, {});
  } else if (verb == "pause" || verb == "resume") {
    add(frame, verb == "pause" ? K::Pause : K::Resume, 0, {});
  } else if (verb == "blur" || verb == "focus") {
    add(frame, verb == "blur" ? K::FocusLost : K::FocusGained, 0, {});
  } else {
    return false;
  }
  std::string extra;
  // The key and text verbs have already consumed the rest of the line. For the others a leftover
  // word damages the whole line; events already added to out do no harm, because the caller drops
  // its per-line vector on false.
  if (verb != "keydown" && verb != "keyup" && verb != "key" && verb != "text" && (in >> extra)) return false;
  return true;
}
}  // namespace

ScriptParseResult ParseInputScript(const std::string& text) {
  ScriptParseResult r;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Scripts with CRLF line ends leave a '\r' here, which restOfLine would not trim from a key
    // name or text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    std::vector<ScriptedEvent> evs;
    if (!parseLine(line.substr(b), evs)) {
      ++r.badLines;
      Log::Warning("input script line " + std::to_string(lineNo) + " is not understood; skipped");
      continue;
    }
    // Counts the line as a whole, so a drag that would cross the limit is left out entirely, while
    // the events before it are kept.
    if (r.events.size() + evs.size() > kMaxEvents) {
      Log::Error("input script has more than " + std::to_string(kMaxEvents) + " events; the rest is ignored");
      break;
    }
    for (auto& e : evs) r.events.push_back(std::move(e));
  }
  // A drag writes later frames ahead of the next line's earlier ones, hence the sort; it must be
  // stable to keep file order within a frame.
  std::stable_sort(r.events.begin(), r.events.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
  return r;
}

ScriptInputSource::ScriptInputSource(std::vector<ScriptedEvent> events) : events_(std::move(events)) {
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
}

// Events and cursor change only on success, so a failed load leaves the previous script where it
// was. Damaged lines do not make it fail.
bool ScriptInputSource::Load(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    Log::Error("input script " + file.string() + " cannot be read");
    return false;
  }
  if (size > kMaxScriptBytes) {
    Log::Error("input script " + file.string() + " is larger than 4 MiB; refused");
    return false;
  }
  std::ifstream f(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  if (!f || !f.read(text.data(), static_cast<std::streamsize>(size))) {
    Log::Error("input script " + file.string() + " cannot be read");
    return false;
  }
  events_ = ParseInputScript(text).events;
  next_ = 0;
  return true;
}

void ScriptInputSource::Poll(InputFrame& frame) {
  const int now = Time::frameCount();
  // Comparing with <= delivers events whose frame has already passed, late but in order; with ==
  // one missed frame would block the cursor for good.
  while (next_ < events_.size() && events_[next_].frame <= now) {
    frame.Push(events_[next_].event);
    ++next_;
  }
}

}  // namespace engine
