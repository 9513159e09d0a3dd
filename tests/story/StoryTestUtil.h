/*
 * Builds story test input in two forms and turns record trees into comparable text. Nrbf appends
 * records to one byte string through chained calls, so the caller decides their order and must
 * write the member values itself after a class or array record. The member tables give the layouts
 * such records need. BigStory builds live objects instead, filling its scenes through
 * RecordedAsset, and Dump walks a tree so that content, sharing and list bookkeeping can be
 * compared line by line.
 */
#pragma once
// Helpers for the story tests: a hand encoder for record streams (independent of
// the writer under test), the canonical dump the C# peer prints too, and a
// recorder-like story builder.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "story/EasySerializer.h"

namespace storytest {

inline constexpr std::string_view kLib = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

inline std::string ListName(std::string_view elem, std::string_view lib = kLib) {
  return "System.Collections.Generic.List`1[[" + std::string(elem) + ", " + std::string(lib) + "]]";
}

// Record stream encoder.
struct Nrbf {
  std::string b;

  struct M {
    M(std::string n, int b, int p = 0, std::string c = {}, int l = 2)
        : name(std::move(n)), bin(b), prim(p), cls(std::move(c)), lib(l) {}
    std::string name;
    int bin;          // 0 primitive, 1 string, 3 system class, 4 class
    int prim;         // primitive type
    std::string cls;  // class name for 3 and 4
    int lib;          // library for 4
  };

  Nrbf& u8(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  Nrbf& i32(int32_t v) {
    // Copies the host's byte order, so the stream gets the little-endian integers of the format
    // only on a little-endian host.
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  Nrbf& f32(float v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  // The length goes first in groups of seven bits, lowest group first, with the high bit set while
  // more follow: 300 bytes gives AC 02. It counts bytes, not characters.
  Nrbf& str(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      u8(static_cast<int>((n & 0x7f) | 0x80));
      n >>= 7;
    }
    u8(static_cast<int>(n));
    b.append(s);
    return *this;
  }
  Nrbf& header(int root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
  Nrbf& lib(int id = 2, std::string_view name = kLib) { return u8(12).i32(id).str(name); }
  Nrbf& end() { return u8(11); }
  Nrbf& ref(int id) { return u8(9).i32(id); }
  Nrbf& null() { return u8(10); }
  // Picks the record by run length: 1 gives a plain null, 255 still fits the one-byte count, 256
  // needs the four-byte form.
  Nrbf& nulls(int n) { return n == 1 ? u8(10) : n < 256 ? u8(13).u8(n) : u8(14).i32(n); }
  Nrbf& text(int id, std::string_view s) { return u8(6).i32(id).str(s); }
  // Reuses the names and types of the class record with id meta, so only the member values follow,
  // in that record's order.
  Nrbf& withId(int id, int meta) { return u8(1).i32(id).i32(meta); }
  // Full class record; lib 0 writes a system class record.
  Nrbf& cls(int id, std::string_view name, const std::vector<M>& ms, int lib = 2) {
    // Data is grouped by kind: all names, all type bytes, the extra type details, then the library
    // id. Writing these member by member would misplace everything after the first.
    u8(lib ? 5 : 4).i32(id).str(name).i32(static_cast<int32_t>(ms.size()));
    for (const M& m : ms) str(m.name);
    for (const M& m : ms) u8(m.bin);
    for (const M& m : ms) {
      if (m.bin == 0) u8(m.prim);
      if (m.bin == 3) str(m.cls);
      if (m.bin == 4) str(m.cls).i32(m.lib);
    }
    if (lib) i32(lib);
    return *this;
  }
  Nrbf& array(int id, std::string_view elem, int length, int lib = 2) {
    return u8(7).i32(id).u8(0).i32(1).i32(length).u8(4).str(elem).i32(lib);
  }
};

// The list is a system class (3) even though its elements are not; their library stands only
// inside the list's type name.
inline std::vector<Nrbf::M> StoryMembers() { return {{"objects", 3, 0, ListName("Sequence")}}; }
inline std::vector<Nrbf::M> ListMembers(std::string_view elem) {
  return {{"_items", 4, 0, std::string(elem) + "[]"}, {"_size", 0, 8}, {"_version", 0, 8}};
}
// The order here is the order in which a caller must append the values. Code 11 is the float, 8
// the 32-bit integer and 1 the bool.
inline std::vector<Nrbf::M> SequenceMembers() {
  return {{"objects", 3, 0, ListName("SequenceHolder")},
          {"sequenceLength", 0, 11},
          {"backgroundId", 0, 8},
          {"hasBeenRecorded", 0, 1},
          {"imageFilename", 1},
          {"sequenceIndex", 0, 8},
          {"audioFilename", 1}};
}
inline std::vector<Nrbf::M> MetadataMembers() {
  return {{"name", 1}, {"videoFilepath", 1}, {"previewBackgroundId", 0, 8}, {"completed", 0, 1}};
}

// Canonical dump, token per line, objects numbered in first-visit order.
class Dumper {
 public:
  std::string out;

  void Root(const RecordTree& t) {
    std::visit([&](const auto& p) { Rec(p.get()); }, t);
  }

 private:
  // Keyed by address, so equal strings in separate objects get separate numbers, while a shared
  // object shows up as a ref. The tree must stay alive during the walk, or an address could be
  // reused.
  std::unordered_map<const void*, int> ids_;
  int next_ = 1;

  void Line(const std::string& s) { out += s + "\n"; }
  // Prints the bits, not a decimal, so rounding can't hide a difference and -0 differs from 0.
  // 1.0f gives f:3F800000.
  static std::string F(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "f:%08X", u);
    return buf;
  }
  static std::string I(int32_t v) { return "i:" + std::to_string(v); }
  static std::string B(bool v) { return v ? "b:1" : "b:0"; }

  // Returns true only on the first sight of a non-null object, and the caller then prints its
  // content. Null and repeats are finished here and use up no number. A null what leaves the
  // heading to Text and List, which put more on that line.
  bool Visit(const void* p, const char* what) {
    if (!p) {
      Line("null");
      return false;
    }
    auto [it, isNew] = ids_.try_emplace(p, next_);
    if (!isNew) {
      Line("ref " + std::to_string(it->second));
      return false;
    }
    ++next_;
    if (what) Line(std::string(what) + " " + std::to_string(it->second));
    return true;
  }
  // The :: is needed because this method's name hides the type. An empty string still gets a
  // number and a str line, which keeps it apart from null.
  void Text(const ::Text& t) {
    if (!Visit(t.get(), nullptr)) return;
    std::string hex;
    char buf[4];
    // As a signed char, d9 would widen to ffffffd9, and the four-byte buffer would cut it to the
    // wrong digits.
    for (unsigned char c : *t) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      hex += buf;
    }
    Line("str " + std::to_string(ids_[t.get()]) + " " + hex);
  }
  template <class T>
  void List(const ListPtr<T>& l) {
    if (!Visit(l.get(), nullptr)) return;
    Line("list " + std::to_string(ids_[l.get()]) + " cap=" + std::to_string(l->Capacity()) +
         " ver=" + std::to_string(l->Version()) + " n=" + std::to_string(l->Count()));
    for (const auto& e : *l) Rec(e.get());
  }
  void Rec(const SerializableVector3* v) {
    if (!Visit(v, "SerializableVector3")) return;
    Line(".x " + F(v->x));
    Line(".y " + F(v->y));
    Line(".z " + F(v->z));
  }
  void Rec(const TransformKeyframe* k) {
    if (!Visit(k, "TransformKeyframe")) return;
    Line(".time " + F(k->time));
    Line(".vector");
    Rec(k->vector.get());
  }
  void Rec(const IncidentalKeyframe* k) {
    if (!Visit(k, "IncidentalKeyframe")) return;
    Line(".time " + F(k->time));
    Line(".emoteId " + I(k->emoteId));
  }
  void Rec(const AudioKeyframe* k) {
    if (!Visit(k, "AudioKeyframe")) return;
    Line(".time " + F(k->time));
    Line(".audioId " + I(k->audioId));
  }
  void Rec(const SequenceObject* o) {
    if (!Visit(o, "SequenceObject")) return;
    Line(".name");
    Text(o->name);
    Line(".objectId " + I(o->objectId));
    Line(".frames");
    List(o->frames);
  }
  void Rec(const SequenceHolder* h) {
    if (!Visit(h, "SequenceHolder")) return;
    Line(".name");
    Text(h->name);
    Line(".objects");
    List(h->objects);
    Line(".prefabID " + I(h->prefabID));
    Line(".emoteID " + I(h->emoteID));
    Line(".incidentals");
    List(h->incidentals);
    Line(".audios");
    List(h->audios);
  }
  void Rec(const Sequence* s) {
    if (!Visit(s, "Sequence")) return;
    Line(".objects");
    List(s->objects);
    Line(".sequenceLength " + F(s->sequenceLength));
    Line(".backgroundId " + I(s->backgroundId));
    Line(".hasBeenRecorded " + B(s->hasBeenRecorded));
    Line(".imageFilename");
    Text(s->imageFilename);
    Line(".sequenceIndex " + I(s->sequenceIndex));
    Line(".audioFilename");
    Text(s->audioFilename);
  }
  void Rec(const Story* s) {
    if (!Visit(s, "Story")) return;
    Line(".objects");
    List(s->objects);
  }
  void Rec(const StoryMetadata* m) {
    if (!Visit(m, "StoryMetadata")) return;
    Line(".name");
    Text(m->name);
    Line(".videoFilepath");
    Text(m->videoFilepath);
    Line(".previewBackgroundId " + I(m->previewBackgroundId));
    Line(".completed " + B(m->completed));
  }
};

inline std::string Dump(const RecordTree& t) {
  Dumper d;
  d.Root(t);
  return d.out;
}

// An asset recorded for `frames` frames, as the recorder fills it.
inline std::shared_ptr<SequenceHolder> RecordedAsset(const std::string& name, int prefab, int channels, int frames,
                                                     uint32_t seed) {
  // The generator relies on unsigned wraparound. The top 24 bits fit a float exactly, so results
  // run from 0 to just under 1. The seed is this function's own copy; the caller's stays
  // unchanged.
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  static const char* kinds[] = {"_move", "_rotate", "_scale"};
  auto h = std::make_shared<SequenceHolder>();
  h->name = MakeText(name);
  h->prefabID = prefab;
  h->objects = MakeList<SequenceObject>();
  h->incidentals = MakeList<IncidentalKeyframe>();
  h->audios = MakeList<AudioKeyframe>();
  for (int c = 0; c < channels; ++c) {
    auto o = std::make_shared<SequenceObject>();
    o->name = MakeText(name + kinds[c % 3]);
    o->objectId = c;
    o->frames = MakeList<TransformKeyframe>();
    // This opening key comes before the loop, so each channel ends up with frames + 1 keys. Its
    // time keeps the default.
    auto k = std::make_shared<TransformKeyframe>();
    k->vector = std::make_shared<SerializableVector3>(rnd() * 20 - 10, rnd() * 10 - 5, -1.0f);
    o->frames->Add(k);
    h->objects->Add(o);
  }
  float t = 0;
  for (int f = 0; f < frames; ++f) {
    t += 1.0f / 30.0f;
    auto in = std::make_shared<IncidentalKeyframe>();
    in->time = t;
    // Changes every 40 frames: 0 to 39 give 0, 40 to 79 give 1, and frame 160 starts over at 0.
    in->emoteId = (f / 40) % 4;
    h->incidentals->Add(in);
    auto au = std::make_shared<AudioKeyframe>();
    au->time = t;
    au->audioId = f % 45 == 7 ? 1 : -1;
    h->audios->Add(au);
    for (const auto& o : *h->objects) {
      auto k = std::make_shared<TransformKeyframe>();
      k->time = t;
      k->vector = std::make_shared<SerializableVector3>(rnd() * 20 - 10, rnd() * 360, 1.0f);
      o->frames->Add(k);
    }
  }
  return h;
}

inline std::shared_ptr<Story> BigStory(int scenes, int assets, int channels, int frames, uint32_t seed = 1) {
  auto s = std::make_shared<Story>();
  // Starts at 1 because a new Story already holds one scene: 3 adds two more, and 0 still yields
  // one.
  for (int i = 1; i < scenes; ++i) s->objects->Add(std::make_shared<Sequence>(i));
  for (const auto& q : *s->objects) {
    // Each scene and each asset takes one seed. From seed 1 with two assets, scene 0 uses 1, its
    // assets 2 and 3, and scene 1 uses 4.
    q->backgroundId = static_cast<int32_t>(seed++ % 12);
    q->hasBeenRecorded = true;
    q->sequenceLength = static_cast<float>(frames) / 30.0f;
    q->audioFilename = MakeText("story_1.story_audio_" + std::to_string(q->sequenceIndex) + ".wav");
    for (int a = 0; a < assets; ++a)
      q->objects->Add(RecordedAsset("asset" + std::to_string(a) + "(Clone)", a, channels, frames, seed++));
  }
  return s;
}

}  // namespace storytest
