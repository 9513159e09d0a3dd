/*
 * Turns a record tree into bytes, breadth first. The root is given an id and queued; writing an
 * object emits its own values and references, and queues each newly met object to be written after
 * those already waiting. Texts are the exception and are written in place at their first use. All
 * ids, the library's included, come from one counter, so the order of lookups decides both the
 * numbers and the layout of the file.
 */
#include "story/format/Writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "story/format/Schema.h"

// I32 and F32 copy numbers straight from memory, so a big-endian host would write their bytes
// reversed.
static_assert(std::endian::native == std::endian::little, "the record format is little-endian");

namespace storyformat {
namespace {

class Writer {
 public:
  std::string out;

  // Meant for one call per Writer, since ids and class records carry over. A null root queues
  // nothing and leaves just the header and the end record.
  void Run(const RecordTree& root) {
    out.reserve(4096);
    U8(kRecHeader);
    I32(1);   // root id
    I32(-1);  // header id
    I32(1);
    I32(0);
    std::visit(
        [&](const auto& p) {
          constexpr uint8_t kind = KindOf<std::remove_cvref_t<decltype(*p)>>::v;
          if (p) Lookup(p.get(), kind, p.get());
        },
        root);
    for (size_t i = 0; i < queue_.size(); ++i) {
      // Copied, not referenced: WriteObject may grow queue_ and move its elements. The loop
      // rereads the size for the same reason.
      const Item it = queue_[i];
      WriteObject(it);
    }
    U8(kRecMessageEnd);
  }

 private:
  // For an array kind, p is the list that holds the items, not an array. The pointers are not
  // owned, so the tree must outlive the run.
  struct Item {
    uint8_t kind;
    const void* p;
    int32_t id;
  };

  void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void I32(int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  void F32(float v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  // The length in bytes goes first, seven bits at a time from the low end, with the high bit set
  // while more follow: 300 becomes AC 02. An empty text is a single zero byte.
  void Str(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      U8(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    U8(static_cast<uint8_t>(n));
    out.append(s);
  }

  // Object ids as the runtime's writer hands them out: every lookup of an object
  // advances the counter, even when the object already has an id, unless it is
  // the same object as the lookup just before. That is where the gaps come from.
  int32_t Lookup(const void* key, uint8_t kind, const void* p, bool* isNewOut = nullptr) {
    if (isNewOut) *isNewOut = false;
    // Example from a fresh counter: looking up A, B, A, A, C gives 1, 2, 1, 1, 4. The second A
    // uses up 3, while the third A returns here and uses nothing.
    if (key == prev_) return prevId_;
    auto [it, isNew] = ids_.try_emplace(key, next_);
    ++next_;
    // A caller that asks whether the object is new writes it itself, so it must not be queued as
    // well.
    if (isNewOut)
      *isNewOut = isNew;
    else if (isNew)
      queue_.push_back({kind, p, it->second});
    prev_ = key;
    prevId_ = it->second;
    return it->second;
  }

  // A null takes no id. Otherwise the reference usually points forward, to an object still waiting
  // in the queue.
  void RefMember(uint8_t kind, const void* p) {
    if (!p) {
      U8(kRecObjectNull);
      return;
    }
    const int32_t id = Lookup(p, kind, p);
    U8(kRecMemberReference);
    I32(id);
  }

  // Texts are matched by address, not content: two equal texts held separately are both written in
  // full. A null text gives a null record, an empty one a text of length zero.
  void TextMember(const Text& t) {
    if (!t) {
      U8(kRecObjectNull);
      return;
    }
    bool isNew = false;
    const int32_t id = Lookup(t.get(), kText, nullptr, &isNew);  // texts are written in place
    if (isNew) {
      U8(kRecObjectString);
      I32(id);
      Str(*t);
    } else {
      U8(kRecMemberReference);
      I32(id);
    }
  }

  // The items array of a list. Lists that never held anything share one empty array
  // per element class, as the runtime's lists do.
  template <class T>
  void ItemsMember(const RecordList<T>& l) {
    constexpr uint8_t arrayKind = KindOf<RecordList<T>>::v + kListToArray;
    // The list's own address is already its key in ids_, so its array uses the address one byte
    // further in. Empty lists use the address of a slot shared by their kind, so the array is
    // queued once, and any of those lists describes it equally well.
    const void* key = std::max(l.Capacity(), l.Count()) == 0 ? static_cast<const void*>(&emptyArrayKey_[arrayKind])
                                                             : reinterpret_cast<const char*>(&l) + 1;
    const int32_t id = Lookup(key, arrayKind, &l);
    U8(kRecMemberReference);
    I32(id);
  }

  // Runs before the first byte of a record, so the library record never lands inside another. The
  // root has taken id 1 by then, so the library gets 2. Setting prev_ makes a following lookup of
  // the earlier object advance the counter again.
  void EnsureLibrary() {
    if (lib_) return;
    lib_ = next_++;
    prev_ = &lib_;
    prevId_ = lib_;
    U8(kRecLibrary);
    I32(lib_);
    Str(EasySerializer::kLibraryName);
  }

  void BeginObject(uint8_t kind, int32_t id) {
    // Only the first object of a kind spells out its class. Later ones give their own id and that
    // first object's id: after a Sequence with id 5, one with id 8 writes 8, 5 and then its
    // values.
    if (meta_[kind] != 0) {
      U8(kRecClassWithId);
      I32(id);
      I32(meta_[kind]);
      return;
    }
    // Lists need the library too, because the type entry of _items carries its id.
    EnsureLibrary();
    const ClassSpec& c = ClassSpecOf(kind);
    U8(c.system ? kRecSystemClassWithMembersAndTypes : kRecClassWithMembersAndTypes);
    I32(id);
    Str(c.name);
    I32(static_cast<int32_t>(c.members.size()));
    for (const MemberSpec& m : c.members) Str(m.name);
    for (const MemberSpec& m : c.members) U8(m.bin);
    // Extra type details follow all the type bytes, in member order; text members have none.
    for (const MemberSpec& m : c.members) {
      if (m.bin == kPrimitive)
        U8(m.prim);
      else if (m.bin == kSystemClass)
        Str(ClassSpecOf(m.ref).name);
      else if (m.bin == kClass) {
        Str(ClassSpecOf(m.ref).name);
        I32(lib_);
      }
    }
    if (!c.system) I32(lib_);
    meta_[kind] = id;
  }

  // Runs of 2 to 255 fit the one-byte count; longer ones take four bytes. Zero writes nothing, so
  // callers need not test for it.
  void Nulls(int64_t n) {
    if (n <= 0) return;
    if (n == 1) {
      U8(kRecObjectNull);
    } else if (n < 256) {
      U8(kRecNullMultiple256);
      U8(static_cast<uint8_t>(n));
    } else {
      U8(kRecNullMultiple);
      I32(static_cast<int32_t>(n));
    }
  }

  template <class T>
  void WriteArray(int32_t id, const RecordList<T>& l) {
    constexpr uint8_t elemKind = KindOf<T>::v;
    // The array is as long as the list's capacity, and unused slots are written as nulls.
    const int32_t length = std::max(l.Capacity(), l.Count());
    EnsureLibrary();
    U8(kRecBinaryArray);
    I32(id);
    U8(0);  // single-dimensional
    I32(1);
    I32(length);
    U8(kClass);
    Str(ClassSpecOf(elemKind).name);
    I32(lib_);
    int64_t nulls = 0;
    for (const auto& e : l) {
      if (!e) {
        ++nulls;
        continue;
      }
      // Pending nulls must go out before the next reference, or the items would shift to other
      // slots.
      Nulls(nulls);
      nulls = 0;
      RefMember(elemKind, e.get());
    }
    // Trailing nulls and unused slots form one run: capacity 8 holding A, null, null gives a
    // reference to A and then 2 + 8 - 3 = 7 nulls.
    Nulls(nulls + length - l.Count());
  }

  template <class T>
  void WriteList(const RecordList<T>& l) {
    // Same order as _items, _size and _version in the schema.
    ItemsMember(l);
    I32(l.Count());
    I32(l.Version());
  }

  void WriteObject(const Item& it) {
    // Arrays carry their element class in their own record, so they bypass BeginObject and meta_.
    if (IsArrayKind(it.kind)) {
      switch (it.kind) {
        case K(RC::ArrayOfSequence): return WriteArray(it.id, *static_cast<const RecordList<Sequence>*>(it.p));
        case K(RC::ArrayOfSequenceHolder):
          return WriteArray(it.id, *static_cast<const RecordList<SequenceHolder>*>(it.p));
        case K(RC::ArrayOfSequenceObject):
          return WriteArray(it.id, *static_cast<const RecordList<SequenceObject>*>(it.p));
        case K(RC::ArrayOfTransformKeyframe):
          return WriteArray(it.id, *static_cast<const RecordList<TransformKeyframe>*>(it.p));
        case K(RC::ArrayOfIncidentalKeyframe):
          return WriteArray(it.id, *static_cast<const RecordList<IncidentalKeyframe>*>(it.p));
        case K(RC::ArrayOfAudioKeyframe):
          return WriteArray(it.id, *static_cast<const RecordList<AudioKeyframe>*>(it.p));
      }
      return;
    }
    BeginObject(it.kind, it.id);
    // Values carry no names, so each case must follow the schema's member order and types exactly.
    // The kind is also the sole guide for casting the untyped pointer.
    switch (it.kind) {
      case K(RC::Story): {
        auto& o = *static_cast<const Story*>(it.p);
        RefMember(K(RC::ListOfSequence), o.objects.get());
        break;
      }
      case K(RC::StoryMetadata): {
        auto& o = *static_cast<const StoryMetadata*>(it.p);
        TextMember(o.name);
        TextMember(o.videoFilepath);
        I32(o.previewBackgroundId);
        U8(o.completed ? 1 : 0);
        break;
      }
      case K(RC::Sequence): {
        auto& o = *static_cast<const Sequence*>(it.p);
        RefMember(K(RC::ListOfSequenceHolder), o.objects.get());
        F32(o.sequenceLength);
        I32(o.backgroundId);
        U8(o.hasBeenRecorded ? 1 : 0);
        TextMember(o.imageFilename);
        I32(o.sequenceIndex);
        TextMember(o.audioFilename);
        break;
      }
      case K(RC::SequenceHolder): {
        auto& o = *static_cast<const SequenceHolder*>(it.p);
        TextMember(o.name);
        RefMember(K(RC::ListOfSequenceObject), o.objects.get());
        I32(o.prefabID);
        I32(o.emoteID);
        RefMember(K(RC::ListOfIncidentalKeyframe), o.incidentals.get());
        RefMember(K(RC::ListOfAudioKeyframe), o.audios.get());
        break;
      }
      case K(RC::SequenceObject): {
        auto& o = *static_cast<const SequenceObject*>(it.p);
        TextMember(o.name);
        I32(o.objectId);
        RefMember(K(RC::ListOfTransformKeyframe), o.frames.get());
        break;
      }
      case K(RC::TransformKeyframe): {
        auto& o = *static_cast<const TransformKeyframe*>(it.p);
        F32(o.time);
        // The vector is an object with its own id, written later from the queue and not inline.
        RefMember(K(RC::SerializableVector3), o.vector.get());
        break;
      }
      case K(RC::IncidentalKeyframe): {
        auto& o = *static_cast<const IncidentalKeyframe*>(it.p);
        F32(o.time);
        I32(o.emoteId);
        break;
      }
      case K(RC::AudioKeyframe): {
        auto& o = *static_cast<const AudioKeyframe*>(it.p);
        F32(o.time);
        I32(o.audioId);
        break;
      }
      case K(RC::SerializableVector3): {
        auto& o = *static_cast<const SerializableVector3*>(it.p);
        F32(o.x);
        F32(o.y);
        F32(o.z);
        break;
      }
      case K(RC::ListOfSequence): WriteList(*static_cast<const RecordList<Sequence>*>(it.p)); break;
      case K(RC::ListOfSequenceHolder): WriteList(*static_cast<const RecordList<SequenceHolder>*>(it.p)); break;
      case K(RC::ListOfSequenceObject): WriteList(*static_cast<const RecordList<SequenceObject>*>(it.p)); break;
      case K(RC::ListOfTransformKeyframe): WriteList(*static_cast<const RecordList<TransformKeyframe>*>(it.p)); break;
      case K(RC::ListOfIncidentalKeyframe): WriteList(*static_cast<const RecordList<IncidentalKeyframe>*>(it.p)); break;
      case K(RC::ListOfAudioKeyframe): WriteList(*static_cast<const RecordList<AudioKeyframe>*>(it.p)); break;
    }
  }

  std::vector<Item> queue_;
  // Keyed by address, so no object may be moved or freed during the run.
  std::unordered_map<const void*, int32_t> ids_;
  // Id of the first object written of each kind, or 0 while there is none.
  std::array<int32_t, kKindCount> meta_{};
  // Just the addresses of these slots are used, never their contents.
  std::array<char, kKindCount> emptyArrayKey_{};
  const void* prev_ = nullptr;
  int32_t prevId_ = 0;
  // Starting at 1 keeps 0 free to mean "not yet written" in meta_ and lib_.
  int32_t next_ = 1;
  int32_t lib_ = 0;
};

}  // namespace

// Each call uses a fresh Writer, so numbering restarts at 1. The explicit move avoids copying the
// buffer, since a member of a local is not moved out by itself.
std::string WriteRecords(const RecordTree& root) {
  Writer w;
  w.Run(root);
  return std::move(w.out);
}

}  // namespace storyformat
