#include "story/StoryJson.h"

#include <cmath>
#include <limits>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

json F(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return static_cast<double>(v);
}
json T(const Text& t) { return t ? json(*t) : json(nullptr); }

json J(const SerializableVector3& v) { return {{"x", F(v.x)}, {"y", F(v.y)}, {"z", F(v.z)}}; }
json J(const TransformKeyframe& k) {
  return {{"time", F(k.time)}, {"vector", k.vector ? J(*k.vector) : json(nullptr)}};
}
json J(const IncidentalKeyframe& k) { return {{"time", F(k.time)}, {"emoteId", k.emoteId}}; }
json J(const AudioKeyframe& k) { return {{"time", F(k.time)}, {"audioId", k.audioId}}; }

json J(const SequenceObject& o);
json J(const SequenceHolder& h);
json J(const Sequence& s);

template <class E>
json L(const ListPtr<E>& l) {
  if (!l) return nullptr;
  json items = json::array();
  for (const auto& e : *l) items.push_back(e ? J(*e) : json(nullptr));
  return {{"_capacity", l->Capacity()}, {"_version", l->Version()}, {"_items", std::move(items)}};
}

json J(const SequenceObject& o) { return {{"name", T(o.name)}, {"objectId", o.objectId}, {"frames", L(o.frames)}}; }
json J(const SequenceHolder& h) {
  return {{"name", T(h.name)},    {"objects", L(h.objects)},         {"prefabID", h.prefabID},
          {"emoteID", h.emoteID}, {"incidentals", L(h.incidentals)}, {"audios", L(h.audios)}};
}
json J(const Sequence& s) {
  return {{"objects", L(s.objects)},
          {"sequenceLength", F(s.sequenceLength)},
          {"backgroundId", s.backgroundId},
          {"hasBeenRecorded", s.hasBeenRecorded},
          {"imageFilename", T(s.imageFilename)},
          {"sequenceIndex", s.sequenceIndex},
          {"audioFilename", T(s.audioFilename)}};
}
json J(const Story& s) { return {{"objects", L(s.objects)}}; }
json J(const StoryMetadata& m) {
  return {{"name", T(m.name)},
          {"videoFilepath", T(m.videoFilepath)},
          {"previewBackgroundId", m.previewBackgroundId},
          {"completed", m.completed}};
}

const char* TypeName(const Story&) { return "Story"; }
const char* TypeName(const StoryMetadata&) { return "StoryMetadata"; }
const char* TypeName(const Sequence&) { return "Sequence"; }
const char* TypeName(const SequenceHolder&) { return "SequenceHolder"; }
const char* TypeName(const SequenceObject&) { return "SequenceObject"; }
const char* TypeName(const TransformKeyframe&) { return "TransformKeyframe"; }
const char* TypeName(const IncidentalKeyframe&) { return "IncidentalKeyframe"; }
const char* TypeName(const AudioKeyframe&) { return "AudioKeyframe"; }
const char* TypeName(const SerializableVector3&) { return "SerializableVector3"; }

// JSON -> records. The schema has a fixed depth, so plain recursion over it is bounded.
struct BadJson {
  std::string message;
};

const json& Field(const json& o, const char* name, const char* cls) {
  if (!o.is_object()) throw BadJson{std::string(cls) + " is not a JSON object"};
  auto it = o.find(name);
  if (it == o.end()) throw BadJson{std::string(cls) + " lacks field \"" + name + "\""};
  return *it;
}
float GetF(const json& o, const char* name, const char* cls) {
  const json& v = Field(o, name, cls);
  if (v.is_number()) return static_cast<float>(v.get<double>());
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<float>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  }
  throw BadJson{std::string(cls) + "." + name + " is not a number"};
}
int32_t GetI(const json& o, const char* name, const char* cls) {
  const json& v = Field(o, name, cls);
  if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    if (n >= INT32_MIN && n <= INT32_MAX && !(v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX))
      return static_cast<int32_t>(n);
  }
  throw BadJson{std::string(cls) + "." + name + " is not a 32-bit integer"};
}
bool GetB(const json& o, const char* name, const char* cls) {
  const json& v = Field(o, name, cls);
  if (!v.is_boolean()) throw BadJson{std::string(cls) + "." + name + " is not true or false"};
  return v.get<bool>();
}
Text GetT(const json& o, const char* name, const char* cls) {
  const json& v = Field(o, name, cls);
  if (v.is_null()) return nullptr;
  if (!v.is_string()) throw BadJson{std::string(cls) + "." + name + " is neither text nor null"};
  return MakeText(v.get<std::string>());
}

void From(const json& j, SerializableVector3& v) {
  v.x = GetF(j, "x", "SerializableVector3");
  v.y = GetF(j, "y", "SerializableVector3");
  v.z = GetF(j, "z", "SerializableVector3");
}
void From(const json& j, TransformKeyframe& k) {
  k.time = GetF(j, "time", "TransformKeyframe");
  const json& v = Field(j, "vector", "TransformKeyframe");
  if (!v.is_null()) {
    k.vector = std::make_shared<SerializableVector3>();
    From(v, *k.vector);
  }
}
void From(const json& j, IncidentalKeyframe& k) {
  k.time = GetF(j, "time", "IncidentalKeyframe");
  k.emoteId = GetI(j, "emoteId", "IncidentalKeyframe");
}
void From(const json& j, AudioKeyframe& k) {
  k.time = GetF(j, "time", "AudioKeyframe");
  k.audioId = GetI(j, "audioId", "AudioKeyframe");
}

template <class E>
ListPtr<E> GetL(const json& o, const char* name, const char* cls);
void From(const json& j, SequenceObject& o);
void From(const json& j, SequenceHolder& h);
void From(const json& j, Sequence& s);

void From(const json& j, SequenceObject& o) {
  o.name = GetT(j, "name", "SequenceObject");
  o.objectId = GetI(j, "objectId", "SequenceObject");
  o.frames = GetL<TransformKeyframe>(j, "frames", "SequenceObject");
}
void From(const json& j, SequenceHolder& h) {
  h.name = GetT(j, "name", "SequenceHolder");
  h.objects = GetL<SequenceObject>(j, "objects", "SequenceHolder");
  h.prefabID = GetI(j, "prefabID", "SequenceHolder");
  h.emoteID = GetI(j, "emoteID", "SequenceHolder");
  h.incidentals = GetL<IncidentalKeyframe>(j, "incidentals", "SequenceHolder");
  h.audios = GetL<AudioKeyframe>(j, "audios", "SequenceHolder");
}
void From(const json& j, Sequence& s) {
  s.objects = GetL<SequenceHolder>(j, "objects", "Sequence");
  s.sequenceLength = GetF(j, "sequenceLength", "Sequence");
  s.backgroundId = GetI(j, "backgroundId", "Sequence");
  s.hasBeenRecorded = GetB(j, "hasBeenRecorded", "Sequence");
  s.imageFilename = GetT(j, "imageFilename", "Sequence");
  s.sequenceIndex = GetI(j, "sequenceIndex", "Sequence");
  s.audioFilename = GetT(j, "audioFilename", "Sequence");
}
void From(const json& j, Story& s) { s.objects = GetL<Sequence>(j, "objects", "Story"); }
void From(const json& j, StoryMetadata& m) {
  m.name = GetT(j, "name", "StoryMetadata");
  m.videoFilepath = GetT(j, "videoFilepath", "StoryMetadata");
  m.previewBackgroundId = GetI(j, "previewBackgroundId", "StoryMetadata");
  m.completed = GetB(j, "completed", "StoryMetadata");
}

template <class E>
std::shared_ptr<E> Make() {
  if constexpr (std::is_constructible_v<E, RecordBlank>)
    return std::make_shared<E>(RecordBlank{});
  else
    return std::make_shared<E>();
}

// Capacity a list reaches by adding its entries one by one.
int32_t GrownCapacity(size_t n) {
  if (n == 0) return 0;
  int64_t c = 4;
  while (c < static_cast<int64_t>(n)) c *= 2;
  return static_cast<int32_t>(std::min<int64_t>(c, INT32_MAX));
}

template <class E>
ListPtr<E> GetL(const json& o, const char* name, const char* cls) {
  const json& v = Field(o, name, cls);
  if (v.is_null()) return nullptr;
  const std::string where = std::string(cls) + "." + name;
  if (!v.is_object()) throw BadJson{where + " is neither a list nor null"};
  auto items = v.find("_items");
  if (items == v.end() || !items->is_array()) throw BadJson{where + " lacks its \"_items\" array"};
  if (items->size() > static_cast<size_t>(INT32_MAX)) throw BadJson{where + " is too long"};
  std::vector<std::shared_ptr<E>> entries;
  entries.reserve(items->size());
  for (const json& e : *items) {
    if (e.is_null()) {
      entries.push_back(nullptr);
      continue;
    }
    auto rec = Make<E>();
    From(e, *rec);
    entries.push_back(std::move(rec));
  }
  int32_t capacity = GrownCapacity(entries.size());
  if (v.contains("_capacity")) {
    capacity = GetI(v, "_capacity", where.c_str());
    if (capacity < static_cast<int64_t>(entries.size()))
      throw BadJson{where + "._capacity is smaller than its entries"};
  }
  const int32_t version = v.contains("_version") ? GetI(v, "_version", where.c_str()) : 0;
  auto list = std::make_shared<RecordList<E>>();
  list->Restore(std::move(entries), capacity, version);
  return list;
}

template <class R>
RecordTree Root(const json& j) {
  auto r = Make<R>();
  From(j, *r);
  return r;
}

}  // namespace

json RecordTreeToJson(const RecordTree& tree) {
  return std::visit(
      [](const auto& p) {
        if (!p) return json(nullptr);
        json j = J(*p);
        json out = {{"$type", TypeName(*p)}};
        for (auto& [k, v] : j.items()) out[k] = v;
        return out;
      },
      tree);
}

std::optional<RecordTree> RecordTreeFromJson(const json& j, std::string* error) {
  try {
    if (!j.is_object() || !j.contains("$type") || !j["$type"].is_string())
      throw BadJson{"the top level needs a \"$type\" naming the record class"};
    const std::string type = j["$type"].get<std::string>();
    if (type == "Story") return Root<Story>(j);
    if (type == "StoryMetadata") return Root<StoryMetadata>(j);
    if (type == "Sequence") return Root<Sequence>(j);
    if (type == "SequenceHolder") return Root<SequenceHolder>(j);
    if (type == "SequenceObject") return Root<SequenceObject>(j);
    if (type == "TransformKeyframe") return Root<TransformKeyframe>(j);
    if (type == "IncidentalKeyframe") return Root<IncidentalKeyframe>(j);
    if (type == "AudioKeyframe") return Root<AudioKeyframe>(j);
    if (type == "SerializableVector3") return Root<SerializableVector3>(j);
    throw BadJson{"unknown record class \"" + type + "\""};
  } catch (const BadJson& e) {
    if (error) *error = e.message;
  } catch (const json::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}
