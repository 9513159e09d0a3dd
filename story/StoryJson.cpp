/*
 * Turns a record tree into JSON and back while keeping track of which objects are shared. Writing
 * walks the tree twice with one ToJson: the first pass counts how often each address is reached,
 * the second writes the fields and gives an id to what was counted at least twice. Reading builds
 * new records field by field and keeps a table from id to object, so a reference yields the same
 * pointer again. Bad input is thrown as BadJson by the reading helpers and becomes an error text
 * with an empty result in RecordTreeFromJson. Count, J, From and the type names must agree for
 * each record type.
 */
#include "story/StoryJson.h"

#include <cmath>
#include <limits>
#include <typeindex>
#include <unordered_map>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

json F(float v) {
  // JSON has no number for these three values and the library would dump them as null, which GetF
  // refuses. The strings here are the ones GetF accepts.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Widening to double is exact, so narrowing gives back the same float: 0.1f goes out as
  // 0.10000000149011612 and is read as 0.1f.
  return static_cast<double>(v);
}

// Records -> JSON. An object that the tree reaches more than once (a record, a list or a text,
// as the runtime's serialiser shares them) carries "$id" where it is first written and is
// {"$ref": id} everywhere after, so writing the JSON back gives the same sharing and the
// same file. A shared text is {"$id": n, "$text": "..."}.
class ToJson {
 public:
  // First pass: how often each object is reached, walking as the second pass writes.
  void Count(const Text& t) { Seen(t.get()); }
  // Records without pointers have nothing to walk, but CountPtr needs an overload to call. It has
  // counted the record's own address by then.
  void Count(const SerializableVector3&) {}
  void Count(const TransformKeyframe& k) { CountPtr(k.vector); }
  void Count(const IncidentalKeyframe&) {}
  void Count(const AudioKeyframe&) {}
  // Each pointer field that J writes has to be counted here too. One left out would be counted
  // short, and a shared object would be written in full twice.
  void Count(const SequenceObject& o) {
    Count(o.name);
    CountList(o.frames);
  }
  void Count(const SequenceHolder& h) {
    Count(h.name);
    CountList(h.objects);
    CountList(h.incidentals);
    CountList(h.audios);
  }
  void Count(const Sequence& s) {
    CountList(s.objects);
    Count(s.imageFilename);
    Count(s.audioFilename);
  }
  void Count(const Story& s) { CountList(s.objects); }
  void Count(const StoryMetadata& m) {
    Count(m.name);
    Count(m.videoFilepath);
  }

  json T(const Text& t) {
    if (!t) return nullptr;
    json out;
    // Shared leaves one of three results: a finished reference, an object with "$id" that still
    // needs its text, or null for an unshared text, which goes out as a bare string.
    if (Shared(t.get(), out)) return out;
    if (out.is_object()) {
      out["$text"] = *t;
      return out;
    }
    return *t;
  }
  json J(const SerializableVector3& v) { return {{"x", F(v.x)}, {"y", F(v.y)}, {"z", F(v.z)}}; }
  json J(const TransformKeyframe& k) { return {{"time", F(k.time)}, {"vector", P(k.vector)}}; }
  json J(const IncidentalKeyframe& k) { return {{"time", F(k.time)}, {"emoteId", k.emoteId}}; }
  json J(const AudioKeyframe& k) { return {{"time", F(k.time)}, {"audioId", k.audioId}}; }
  json J(const SequenceObject& o) { return {{"name", T(o.name)}, {"objectId", o.objectId}, {"frames", L(o.frames)}}; }
  json J(const SequenceHolder& h) {
    // Ids are handed out while these values are built, so they are built in the order in which
    // From reads the fields. Otherwise a "$ref" could be read before its "$id".
    json name = T(h.name), objects = L(h.objects);
    json incidentals = L(h.incidentals);
    json audios = L(h.audios);
    return {{"name", std::move(name)}, {"objects", std::move(objects)},         {"prefabID", h.prefabID},
            {"emoteID", h.emoteID},    {"incidentals", std::move(incidentals)}, {"audios", std::move(audios)}};
  }
  json J(const Sequence& s) {
    // If the image and audio names are one shared text, the image gets {"$id": 1, "$text": ...}
    // and the audio {"$ref": 1}. From reads the image name first, so the reference resolves.
    json objects = L(s.objects);
    json image = T(s.imageFilename);
    json audio = T(s.audioFilename);
    return {{"objects", std::move(objects)},     {"sequenceLength", F(s.sequenceLength)},
            {"backgroundId", s.backgroundId},    {"hasBeenRecorded", s.hasBeenRecorded},
            {"imageFilename", std::move(image)}, {"sequenceIndex", s.sequenceIndex},
            {"audioFilename", std::move(audio)}};
  }
  json J(const Story& s) { return {{"objects", L(s.objects)}}; }
  json J(const StoryMetadata& m) {
    json name = T(m.name);
    json video = T(m.videoFilepath);
    return {{"name", std::move(name)},
            {"videoFilepath", std::move(video)},
            {"previewBackgroundId", m.previewBackgroundId},
            {"completed", m.completed}};
  }

 private:
  // True the first time p is reached.
  bool Seen(const void* p) { return p && ++counts_[p] == 1; }
  template <class E>
  void CountPtr(const std::shared_ptr<E>& p) {
    if (Seen(p.get())) Count(*p);
  }
  template <class E>
  void CountList(const ListPtr<E>& l) {
    // Contents are counted on the first visit only, because they are written only once. A list
    // reached twice with one entry gives the list 2 and the entry 1, so the entry gets no id.
    if (!Seen(l.get())) return;
    for (const auto& e : *l) CountPtr(e);
  }

  // For an object reached more than once: true with out = {"$ref": id} when it was written
  // already; otherwise out = {"$id": id} to be completed, or left null when it is not shared.
  bool Shared(const void* p, json& out) {
    auto c = counts_.find(p);
    if (c == counts_.end() || c->second < 2) return false;
    // The size is taken before the insertion, so ids run 1, 2, 3 in order of first writing. A
    // shared parent is numbered before its contents.
    auto [it, first] = ids_.try_emplace(p, static_cast<int64_t>(ids_.size()) + 1);
    if (!first) {
      out = {{"$ref", it->second}};
      return true;
    }
    out = {{"$id", it->second}};
    return false;
  }
  template <class E>
  json P(const std::shared_ptr<E>& p) {
    if (!p) return nullptr;
    json out;
    if (Shared(p.get(), out)) return out;
    // The body is built after Shared has given this record its id, and only then merged in, which
    // leaves "$id" as the first key of the ordered object.
    json body = J(*p);
    if (!out.is_object()) return body;
    for (auto& [k, v] : body.items()) out[k] = std::move(v);
    return out;
  }
  template <class E>
  json L(const ListPtr<E>& l) {
    if (!l) return nullptr;
    json out;
    if (Shared(l.get(), out)) return out;
    // An unshared list is still an object, since its capacity and version have to travel with the
    // entries.
    if (!out.is_object()) out = json::object();
    out["_capacity"] = l->Capacity();
    out["_version"] = l->Version();
    json items = json::array();
    // A null entry is written as null, so the positions of the others do not shift.
    for (const auto& e : *l) items.push_back(P(e));
    out["_items"] = std::move(items);
    return out;
  }

  // Keyed by address, not by content: two separate texts with equal letters are not shared. The
  // tree must stay alive and unchanged between the two passes.
  std::unordered_map<const void*, int> counts_;
  std::unordered_map<const void*, int64_t> ids_;
};

// These names become "$type" and must match the comparisons in RecordTreeFromJson letter for
// letter, or a dump could not be read back.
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
  // Names the class and field at fault where known. The type does not derive from std::exception,
  // so the helpers that throw it must run inside the try block of RecordTreeFromJson.
  std::string message;
};

// A missing field is an error even where null is allowed; an absent text or list has to be given
// as null. Extra fields are ignored.
const json& Field(const json& o, const char* name, const char* cls) {
  if (!o.is_object()) throw BadJson{std::string(cls) + " is not a JSON object"};
  auto it = o.find(name);
  if (it == o.end()) throw BadJson{std::string(cls) + " lacks field \"" + name + "\""};
  return *it;
}
float GetF(const json& o, const char* name, const char* cls) {
  const json& v = Field(o, name, cls);
  if (v.is_number()) return static_cast<float>(v.get<double>());
  // Any string other than the three that F writes falls through to the error below.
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
    // An unsigned value above the int64 range wraps when read as signed: 18446744073709551615
    // becomes -1 and would pass the range test. The second test looks at the unsigned value and
    // refuses it. A number such as 2.0 is not an integer here.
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
template <class E>
std::shared_ptr<E> Make() {
  // Records that can be built from a RecordBlank get one; the others use their default
  // constructor. From fills in the fields afterwards.
  if constexpr (std::is_constructible_v<E, RecordBlank>)
    return std::make_shared<E>(RecordBlank{});
  else
    return std::make_shared<E>();
}

// Capacity a list reaches by adding its entries one by one.
int32_t GrownCapacity(size_t n) {
  if (n == 0) return 0;
  // Starts at 4 and doubles: 4 entries give 4, 5 give 8, 9 give 16. The 64-bit counter lets the
  // doubling pass INT32_MAX without overflow before the result is clamped.
  int64_t c = 4;
  while (c < static_cast<int64_t>(n)) c *= 2;
  return static_cast<int32_t>(std::min<int64_t>(c, INT32_MAX));
}

// JSON -> records, with the sharing that "$id" and "$ref" describe. A reference must come
// after its "$id" in field order, as the dump writes them.
class FromJson {
 public:
  Text GetT(const json& o, const char* name, const char* cls) {
    const json& v = Field(o, name, cls);
    if (v.is_null()) return nullptr;
    // A bare string makes a text with no id, so no later reference can name it.
    if (v.is_string()) return MakeText(v.get<std::string>());
    const std::string where = std::string(cls) + "." + name;
    if (v.is_object()) {
      if (auto ref = Ref<const std::string>(v, where)) return ref;
      auto text = v.find("$text");
      if (text != v.end() && text->is_string()) {
        Text t = MakeText(text->get<std::string>());
        // Without an "$id" this registers nothing, and the text is read like a bare string.
        Define(v, t, where);
        return t;
      }
    }
    throw BadJson{where + " is neither text nor null"};
  }

  void From(const json& j, SerializableVector3& v) {
    v.x = GetF(j, "x", "SerializableVector3");
    v.y = GetF(j, "y", "SerializableVector3");
    v.z = GetF(j, "z", "SerializableVector3");
  }
  void From(const json& j, TransformKeyframe& k) {
    k.time = GetF(j, "time", "TransformKeyframe");
    k.vector = GetP<SerializableVector3>(Field(j, "vector", "TransformKeyframe"), "TransformKeyframe.vector");
  }
  void From(const json& j, IncidentalKeyframe& k) {
    k.time = GetF(j, "time", "IncidentalKeyframe");
    k.emoteId = GetI(j, "emoteId", "IncidentalKeyframe");
  }
  void From(const json& j, AudioKeyframe& k) {
    k.time = GetF(j, "time", "AudioKeyframe");
    k.audioId = GetI(j, "audioId", "AudioKeyframe");
  }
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
  // The fields are read in the order J writes them, not in the order of the JSON keys. Changing
  // one side alone can put a "$ref" ahead of its "$id".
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

  template <class R>
  RecordTree Root(const json& j) {
    // The root takes no part in the id table, just as RecordTreeToJson gives it no "$id".
    auto r = Make<R>();
    From(j, *r);
    return r;
  }

 private:
  struct Defined {
    // The exact type the object was stored as, which Ref compares before it casts the untyped
    // pointer back.
    std::type_index type;
    std::shared_ptr<const void> object;
  };

  static int64_t IdOf(const json& v, const char* key, const std::string& where) {
    const json& id = v.at(key);
    // Ids need not be consecutive or start at 1, as long as they are whole numbers and no two
    // definitions share one.
    if (!id.is_number_integer()) throw BadJson{where + " has a " + key + " that is not a whole number"};
    return id.get<int64_t>();
  }
  // The object a {"$ref": n} names, or null when v is no reference.
  template <class E>
  std::shared_ptr<E> Ref(const json& v, const std::string& where) {
    if (!v.is_object() || !v.contains("$ref")) return nullptr;
    const int64_t id = IdOf(v, "$ref", where);
    auto it = defined_.find(id);
    if (it == defined_.end()) throw BadJson{where + " refers to $id " + std::to_string(id) + ", not defined before"};
    // Records, lists and texts share one id space, so this test is what makes the cast below
    // valid. Lists of different entry types count as different kinds.
    if (it->second.type != std::type_index(typeid(E)))
      throw BadJson{where + " refers to $id " + std::to_string(id) + ", which is of another kind"};
    return std::const_pointer_cast<E>(std::static_pointer_cast<const E>(it->second.object));
  }
  template <class E>
  void Define(const json& v, const std::shared_ptr<E>& p, const std::string& where) {
    if (!v.contains("$id")) return;
    const int64_t id = IdOf(v, "$id", where);
    if (!defined_.emplace(id, Defined{std::type_index(typeid(E)), p}).second)
      throw BadJson{where + " defines $id " + std::to_string(id) + " a second time"};
  }

  template <class E>
  std::shared_ptr<E> GetP(const json& v, const std::string& where) {
    if (v.is_null()) return nullptr;
    if (auto ref = Ref<E>(v, where)) return ref;
    auto rec = Make<E>();
    // Registered before its fields are read, so an inner object that repeats the same "$id" is
    // reported at its own place. A value that is not an object registers nothing and is refused by
    // Field inside From.
    Define(v, rec, where);
    From(v, *rec);
    return rec;
  }

  template <class E>
  ListPtr<E> GetL(const json& o, const char* name, const char* cls) {
    const json& v = Field(o, name, cls);
    if (v.is_null()) return nullptr;
    const std::string where = std::string(cls) + "." + name;
    if (!v.is_object()) throw BadJson{where + " is neither a list nor null"};
    if (auto ref = Ref<RecordList<E>>(v, where)) return ref;
    auto items = v.find("_items");
    if (items == v.end() || !items->is_array()) throw BadJson{where + " lacks its \"_items\" array"};
    if (items->size() > static_cast<size_t>(INT32_MAX)) throw BadJson{where + " is too long"};
    auto list = std::make_shared<RecordList<E>>();
    // The list takes its id while still empty and is filled by Restore below; references copy the
    // pointer and so see the entries too.
    Define(v, list, where);
    std::vector<std::shared_ptr<E>> entries;
    entries.reserve(items->size());
    for (const json& e : *items) entries.push_back(GetP<E>(e, where));
    // Used when "_capacity" is left out, as in JSON written by hand.
    int32_t capacity = GrownCapacity(entries.size());
    if (v.contains("_capacity")) {
      // Passing the path as the class name gives messages such as "Sequence.objects._capacity is
      // not a 32-bit integer".
      capacity = GetI(v, "_capacity", where.c_str());
      // Also refuses a negative capacity, even for an empty list.
      if (capacity < static_cast<int64_t>(entries.size()))
        throw BadJson{where + "._capacity is smaller than its entries"};
    }
    const int32_t version = v.contains("_version") ? GetI(v, "_version", where.c_str()) : 0;
    list->Restore(std::move(entries), capacity, version);
    return list;
  }

  std::unordered_map<int64_t, Defined> defined_;
};

}  // namespace

json RecordTreeToJson(const RecordTree& tree) {
  return std::visit(
      [](const auto& p) {
        // A null record becomes JSON null, which RecordTreeFromJson does not accept as a top
        // level.
        if (!p) return json(nullptr);
        ToJson to;
        // Counting has to finish before J starts, since Shared decides from the final counts
        // whether the first appearance needs an "$id".
        to.Count(*p);
        json j = to.J(*p);
        json out = {{"$type", TypeName(*p)}};
        for (auto& [k, v] : j.items()) out[k] = v;
        return out;
      },
      tree);
}

std::optional<RecordTree> RecordTreeFromJson(const json& j, std::string* error) {
  try {
    // The tests run in this order because operator[] on a const object requires the key to exist.
    if (!j.is_object() || !j.contains("$type") || !j["$type"].is_string())
      throw BadJson{"the top level needs a \"$type\" naming the record class"};
    const std::string type = j["$type"].get<std::string>();
    // One reader serves the whole document, so an id defined in one branch can be referred to in a
    // later one.
    FromJson from;
    if (type == "Story") return from.Root<Story>(j);
    if (type == "StoryMetadata") return from.Root<StoryMetadata>(j);
    if (type == "Sequence") return from.Root<Sequence>(j);
    if (type == "SequenceHolder") return from.Root<SequenceHolder>(j);
    if (type == "SequenceObject") return from.Root<SequenceObject>(j);
    if (type == "TransformKeyframe") return from.Root<TransformKeyframe>(j);
    if (type == "IncidentalKeyframe") return from.Root<IncidentalKeyframe>(j);
    if (type == "AudioKeyframe") return from.Root<AudioKeyframe>(j);
    if (type == "SerializableVector3") return from.Root<SerializableVector3>(j);
    throw BadJson{"unknown record class \"" + type + "\""};
  } catch (const BadJson& e) {
    // The caller may pass null to do without the text. On success *error is left untouched.
    if (error) *error = e.message;
  } catch (const json::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}
