/*
 * Turns a binary record stream into the graph of shared story records in one forward pass.
 * ReadRecords runs a Reader, whose loop takes one record at a time and builds its object at once,
 * even when a member names an object id that comes later. IdTable keeps for an id either the first
 * slot waiting for it or the slot that owns its object, so slots must keep their addresses until
 * the stream ends. Finish then settles the leftover references, takes the root and lastly moves
 * array contents into lists, an order that matters because moving empties owning slots.
 */
#include "story/format/Reader.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "story/format/Schema.h"

static_assert(sizeof(void*) == 8, "object table packs pointers into 56 bits");

namespace storyformat {
namespace {

// Object id -> state, kind and where the object (or the slot waiting for it) lives.
// Dense pages for the usual small ids, a hash map for the rest; pages are only
// allocated while their total stays within the file's size.
class IdTable {
 public:
  // Empty must be 0: fresh pages and new sparse_ entries are zero-filled, and that has to read as
  // an id not met yet.
  enum State : uint8_t { kEmpty = 0, kPending = 1, kDefined = 2 };
  static constexpr uint64_t kPtrMask = (uint64_t{1} << 56) - 1;

  // The limits grow with the file so that a small file can't demand a large table. For 1048576
  // bytes, limit_ is 262144 + 4096 = 266240, the directory gets 66 entries and at most 32 + 2 = 34
  // pages of 32 KiB are allocated.
  explicit IdTable(uint64_t fileSize)
      : limit_(static_cast<int32_t>(std::min<uint64_t>(fileSize / 4 + kPage, INT32_MAX))),
        pageBudget_(fileSize / (kPage * sizeof(uint64_t)) + 2) {
    dir_.resize(static_cast<size_t>(limit_) / kPage + 1);
  }

  // The low 56 bits hold the address, the next 5 the kind and the top 3 the state. Kind 3 in state
  // kDefined gives the top byte 0x43, from which Kind masks out 3 and StateOf shifts out 2. A kind
  // above 31 would spill into the state bits.
  static uint64_t Pack(const void* p, uint8_t kind, State s) {
    return (reinterpret_cast<uint64_t>(p) & kPtrMask) | (uint64_t{kind} << 56) | (uint64_t{s} << 61);
  }
  // The entry packs the pointer with its kind and state; this unpacks it.
  static void* Ptr(uint64_t e) { return reinterpret_cast<void*>(e & kPtrMask); }  // NOLINT(performance-no-int-to-ptr)
  static uint8_t Kind(uint64_t e) { return static_cast<uint8_t>((e >> 56) & 0x1f); }
  static State StateOf(uint64_t e) { return static_cast<State>(e >> 61); }

  // Returns the entry for id, creating an empty one if needed. The id must not be negative, as it
  // would pass the limit test and index far outside dir_; the callers reject ids of 0 and below
  // first.
  uint64_t& Get(int32_t id) {
    if (id < limit_) {
      auto& page = dir_[static_cast<size_t>(id) >> kBits];
      // pages_ only grows, so once the budget is used up no further page appears. An id that went
      // to sparse_ therefore stays there, and Find looks for it in the same place.
      if (!page && pages_ < pageBudget_) {
        page = std::make_unique<uint64_t[]>(kPage);
        ++pages_;
      }
      if (page) return page[static_cast<size_t>(id) & (kPage - 1)];
    }
    return sparse_[id];
  }
  // Looks an id up without creating anything. A null result and an entry in state kEmpty both mean
  // that the id was never met, so callers test for both.
  const uint64_t* Find(int32_t id) const {
    if (id < limit_) {
      const auto& page = dir_[static_cast<size_t>(id) >> kBits];
      if (page) return &page[static_cast<size_t>(id) & (kPage - 1)];
    }
    auto it = sparse_.find(id);
    return it == sparse_.end() ? nullptr : &it->second;
  }
  // Some id still waiting for its object (for the error message).
  int32_t AnyPending() const {
    for (size_t p = 0; p < dir_.size(); ++p) {
      if (!dir_[p]) continue;
      for (size_t i = 0; i < kPage; ++i) {
        if (StateOf(dir_[p][i]) == kPending) return static_cast<int32_t>(p * kPage + i);
      }
    }
    for (const auto& [id, e] : sparse_) {
      if (StateOf(e) == kPending) return id;
    }
    return 0;
  }

 private:
  static constexpr size_t kBits = 12;
  static constexpr size_t kPage = size_t{1} << kBits;

  int32_t limit_;
  uint64_t pageBudget_;
  uint64_t pages_ = 0;
  std::vector<std::unique_ptr<uint64_t[]>> dir_;
  std::unordered_map<int32_t, uint64_t> sparse_;
};

// The items array of a list, kept apart from the list because the two may come in either order.
// Trailing nulls are only counted in length: references at 0 and 2 in an array of 8 give three
// elems.
template <class T>
struct ArrayNode {
  int32_t length = 0;
  // Set once a list has moved elems out, so that a second list can't silently receive an empty
  // array.
  bool taken = false;
  std::vector<std::shared_ptr<T>> elems;  // up to the last non-null slot
};

// What a list object said about itself, held until the stream ends because its array may come
// later. The list pointer is not owning; the list is kept alive by the slot or orphan that Define
// gave it.
template <class T>
struct ListFix {
  RecordList<T>* list;
  int32_t arrayId;  // 0: no array
  int32_t size;
  int32_t version;
};

// A slot to fill at the end of the stream. The table entry has room for one waiting slot only, so
// the second and later ones for the same id are noted here.
template <class T>
struct Late {
  int32_t id;
  std::shared_ptr<T>* slot;
};

// A deque is needed for orphans: the table stores the address of an element, and push_back on a
// deque leaves existing elements where they are.
template <class T>
struct Pool {
  std::deque<std::shared_ptr<T>> orphans;  // objects met before any reference to them
  std::vector<Late<T>> late;               // further forward references to one id
};

// ArrayNode addresses go into the table as well, so arrays is a deque for the same reason as
// orphans.
template <class T>
struct ElemPool {
  std::deque<ArrayNode<T>> arrays;
  std::vector<ListFix<T>> fixes;
};

struct Action {
  int8_t field;  // -1: member not in the class, skipped
  uint8_t bin;
  uint8_t prim;
};

// The members of a class in the order this file writes them. It is checked once, in
// ReadClassRecord, and then replayed by later objects that name the same metadata id.
struct Layout {
  uint8_t kind;
  std::vector<Action> actions;
};

class Reader {
 public:
  // The slot budget starts at a quarter of the file's bytes plus 1024, so a file of 400 bytes may
  // fill 1124 list slots.
  explicit Reader(Input& in) : in_(in), ids_(in.Total()), slotBudget_(static_cast<int64_t>(in.Total() / 4) + 1024) {}

  RecordTree Run() {
    if (in_.Total() == 0) in_.Fail("empty file");
    if (in_.U8() != kRecHeader) in_.Fail("not a serialized record stream (no header)");
    const int32_t rootId = in_.I32();
    in_.I32();  // header id
    const int32_t major = in_.I32();
    const int32_t minor = in_.I32();
    if (major != 1 || minor != 0)
      in_.Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));

    // Objects may come in any order, but a library or class layout must come before the record
    // that uses it. Reading stops at the end record, and only then are open references judged.
    for (bool done = false; !done;) {
      const uint8_t rt = in_.U8();
      switch (rt) {
        case kRecClassWithId: ReadClassWithId(); break;
        case kRecSystemClassWithMembersAndTypes: ReadClassRecord(false); break;
        case kRecClassWithMembersAndTypes: ReadClassRecord(true); break;
        case kRecObjectString: {
          const int32_t id = in_.I32();
          std::string s;
          in_.Str(s);
          // No slot waits at this place, so the text goes to an earlier reference to its id or
          // becomes an orphan.
          Define<const std::string>(id, nullptr, std::move(s));
          break;
        }
        case kRecBinaryArray: ReadArray(); break;
        case kRecLibrary: ReadLibrary(); break;
        case kRecMessageEnd: done = true; break;
        case kRecSystemClassWithMembers:
        case kRecClassWithMembers: in_.Fail("class record without member types (type " + std::to_string(rt) + ")");
        default: in_.Fail("unexpected record type " + std::to_string(rt));
      }
    }
    return Finish(rootId);
  }

 private:
  template <class T>
  Pool<T>& pool() {
    return std::get<Pool<T>>(pools_);
  }
  template <class T>
  ElemPool<T>& elemPool() {
    return std::get<ElemPool<T>>(elemPools_);
  }

  static std::string KindName(uint8_t k) { return ClassSpecOf(k).name; }

  // Charges list slots before they are allocated. A run of nulls takes a few bytes but can stand
  // for millions of slots, so the file's size alone would not bound the memory used.
  void Spend(int64_t slots) {
    slotBudget_ -= slots;
    if (slotBudget_ < 0) in_.Fail("lists hold more entries than the file can describe");
  }

  // The result points into libraries_, so it holds only until the next library is added.
  const std::string* Library(int32_t id) const {
    for (const auto& [lid, name] : libraries_) {
      if (lid == id) return &name;
    }
    return nullptr;
  }

  void ReadLibrary() {
    const int32_t id = in_.I32();
    std::string name;
    in_.Str(name);
    if (Library(id)) in_.Fail("library id " + std::to_string(id) + " defined twice");
    if (libraries_.size() >= 64) in_.Fail("too many libraries");
    libraries_.emplace_back(id, std::move(name));
  }

  // Resolves a class named in a record; libraryId 0 means a system class.
  std::optional<uint8_t> Resolve(std::string_view name, int32_t libraryId) {
    std::string_view assembly = kSystemLibrary;
    if (libraryId != 0) {
      const std::string* lib = Library(libraryId);
      if (!lib) in_.Fail("reference to undefined library id " + std::to_string(libraryId));
      assembly = *lib;
    }
    // The class is matched by library and name together, and an unknown pair gives nullopt, which
    // the callers turn into an error naming the class.
    auto rc = VersionDeserializationBinder::BindToType(assembly, name);
    if (!rc) return std::nullopt;
    return K(*rc);
  }

  // Points slot at object id, now or once the object is read. The slot's address may be kept, so
  // it must not move before Finish has run: members live inside heap objects, and array slots are
  // sized before this is called.
  template <class T>
  void RefTo(int32_t id, std::shared_ptr<T>* slot) {
    constexpr uint8_t k = KindOf<T>::v;
    if (id <= 0) in_.Fail("reference to invalid object id " + std::to_string(id));
    uint64_t& e = ids_.Get(id);
    switch (IdTable::StateOf(e)) {
      case IdTable::kEmpty:
        // The first waiting slot is stored in the entry itself. Define will fill it and make it
        // the owner, so an object that is referred to once needs no extra bookkeeping.
        e = IdTable::Pack(slot, k, IdTable::kPending);
        ++pending_;
        break;
      case IdTable::kPending:
        // The expected class is fixed by the first reference. Without this check Define or
        // ResolveLate would later treat a slot of one pointer type as another.
        if (IdTable::Kind(e) != k) in_.Fail("object id " + std::to_string(id) + " is referred to as two classes");
        pool<T>().late.push_back({id, slot});
        break;
      // The pointer is copied and not moved, since later references to the same id read it from
      // the owning slot again.
      case IdTable::kDefined:
        if (IdTable::Kind(e) != k)
          in_.Fail("object id " + std::to_string(id) + " is a " + KindName(IdTable::Kind(e)) + " where a " +
                   KindName(k) + " is expected");
        *slot = *static_cast<std::shared_ptr<T>*>(IdTable::Ptr(e));
        break;
    }
  }

  // Creates the object for id and picks the slot that owns it: the one already waiting, else the
  // given slot, else a new orphan. The table then stores that slot's address, not the object's, so
  // that references can copy the shared_ptr. The returned pointer stays good for as long as the
  // owner holds the object.
  template <class T, class... A>
  T* Define(int32_t id, std::shared_ptr<T>* slot, A&&... args) {
    constexpr uint8_t k = KindOf<T>::v;
    if (id <= 0) in_.Fail("invalid object id " + std::to_string(id));
    uint64_t& e = ids_.Get(id);
    const auto st = IdTable::StateOf(e);
    if (st == IdTable::kDefined) in_.Fail("object id " + std::to_string(id) + " defined twice");
    if (st == IdTable::kPending && IdTable::Kind(e) != k)
      in_.Fail("object id " + std::to_string(id) + " is a " + KindName(k) + " where a " + KindName(IdTable::Kind(e)) +
               " is expected");
    std::shared_ptr<T> obj = std::make_shared<T>(std::forward<A>(args)...);
    std::shared_ptr<T>* owner;
    if (st == IdTable::kPending) {
      auto* waiting = static_cast<std::shared_ptr<T>*>(IdTable::Ptr(e));
      // pending_ counts ids, not references, so it drops by one here even if more slots for this
      // id are still in the late list.
      --pending_;
      // A text can be written inside one member while an earlier member already waits for it, so
      // both slots get the same object.
      if (slot) *slot = obj;
      *waiting = std::move(obj);
      owner = waiting;
    } else if (slot) {
      *slot = std::move(obj);
      owner = slot;
    } else {
      auto& d = pool<T>().orphans;
      d.push_back(std::move(obj));
      owner = &d.back();
    }
    e = IdTable::Pack(owner, k, IdTable::kDefined);
    return owner->get();
  }

  // Registers an array under the kind of its list plus kListToArray, which keeps arrays and lists
  // apart in the table.
  template <class T>
  ArrayNode<T>* DefineArray(int32_t id) {
    constexpr uint8_t k = KindOf<RecordList<T>>::v + kListToArray;
    if (id <= 0) in_.Fail("invalid object id " + std::to_string(id));
    uint64_t& e = ids_.Get(id);
    const auto st = IdTable::StateOf(e);
    if (st == IdTable::kDefined) in_.Fail("object id " + std::to_string(id) + " defined twice");
    // Lists note their array id in a ListFix and not through RefTo, so a waiting entry here means
    // that some member expected a record, list or text under this id.
    if (st == IdTable::kPending)
      in_.Fail("object id " + std::to_string(id) + " is an array where a " + KindName(IdTable::Kind(e)) +
               " is expected");
    auto& d = elemPool<T>().arrays;
    d.emplace_back();
    e = IdTable::Pack(&d.back(), k, IdTable::kDefined);
    return &d.back();
  }

  // Reads a member that holds an object. Null leaves the slot as it was, which is why objects have
  // to start with absent members; an object written in place is refused, as only references are
  // accepted here.
  template <class T>
  void RefMember(std::shared_ptr<T>& slot) {
    const uint8_t rt = in_.U8();
    if (rt == kRecObjectNull) return;
    if (rt == kRecMemberReference) return RefTo<T>(in_.I32(), &slot);
    in_.Fail("unexpected record type " + std::to_string(rt) + " as a member value");
  }

  void TextMember(Text& slot) {
    const uint8_t rt = in_.U8();
    if (rt == kRecObjectNull) return;
    if (rt == kRecMemberReference) return RefTo<const std::string>(in_.I32(), &slot);
    if (rt == kRecObjectString) {
      const int32_t id = in_.I32();
      std::string s;
      in_.Str(s);
      // A text may be written in place at its first use. Giving it its id here lets later members
      // share the same string.
      Define<const std::string>(id, &slot, std::move(s));
      return;
    }
    in_.Fail("unexpected record type " + std::to_string(rt) + " as a text member");
  }

  // Gives the byte count of a primitive value, or 0 for a code that can't be skipped.
  // ReadClassRecord refuses an unknown member with size 0, as the reader would otherwise lose its
  // place in the stream.
  static int PrimitiveSize(uint8_t prim) {
    switch (prim) {
      case 1:
      case 2:
      case 10: return 1;  // Boolean, Byte, SByte
      case 7:
      case 14: return 2;  // Int16, UInt16
      case 8:
      case 11:
      case 15: return 4;  // Int32, Single, UInt32
      case 6:
      case 9:
      case 12:
      case 13:
      case 16: return 8;  // Double, Int64, TimeSpan, DateTime, UInt64
      default: return 0;
    }
  }

  // A member the record type does not have: its value is read and dropped.
  void SkipMember(const Action& a) {
    if (a.bin == kPrimitive) return in_.Skip(static_cast<size_t>(PrimitiveSize(a.prim)));
    const uint8_t rt = in_.U8();
    if (rt == kRecObjectNull) return;
    if (rt == kRecMemberReference) {
      // The id is read but not registered, so a dropped member doesn't oblige the file to define
      // the object.
      in_.I32();
      return;
    }
    if (rt == kRecObjectString) {
      const int32_t id = in_.I32();
      std::string s;
      in_.Str(s);
      // The text is dropped from this object but must still be defined, as a member that is kept
      // may refer to its id.
      Define<const std::string>(id, nullptr, std::move(s));
      return;
    }
    in_.Fail("unexpected record type " + std::to_string(rt) + " as a member value");
  }

  bool ReadBool() { return in_.U8() != 0; }

  // In the ReadField overloads the number is the member's index in the class's ClassSpec, not its
  // place in the file. The cases must therefore follow the order of the members in the schema;
  // reordering one alone would put values into the wrong fields.
  void ReadField(Story* o, int) { RefMember(o->objects); }
  void ReadField(StoryMetadata* o, int f) {
    switch (f) {
      case 0: TextMember(o->name); break;
      case 1: TextMember(o->videoFilepath); break;
      case 2: o->previewBackgroundId = in_.I32(); break;
      case 3: o->completed = ReadBool(); break;
    }
  }
  void ReadField(Sequence* o, int f) {
    switch (f) {
      case 0: RefMember(o->objects); break;
      case 1: o->sequenceLength = in_.F32(); break;
      case 2: o->backgroundId = in_.I32(); break;
      case 3: o->hasBeenRecorded = ReadBool(); break;
      case 4: TextMember(o->imageFilename); break;
      case 5: o->sequenceIndex = in_.I32(); break;
      case 6: TextMember(o->audioFilename); break;
    }
  }
  void ReadField(SequenceHolder* o, int f) {
    switch (f) {
      case 0: TextMember(o->name); break;
      case 1: RefMember(o->objects); break;
      case 2: o->prefabID = in_.I32(); break;
      case 3: o->emoteID = in_.I32(); break;
      case 4: RefMember(o->incidentals); break;
      case 5: RefMember(o->audios); break;
    }
  }
  void ReadField(SequenceObject* o, int f) {
    switch (f) {
      case 0: TextMember(o->name); break;
      case 1: o->objectId = in_.I32(); break;
      case 2: RefMember(o->frames); break;
    }
  }
  void ReadField(TransformKeyframe* o, int f) {
    if (f == 0)
      o->time = in_.F32();
    else
      RefMember(o->vector);
  }
  void ReadField(IncidentalKeyframe* o, int f) {
    if (f == 0)
      o->time = in_.F32();
    else
      o->emoteId = in_.I32();
  }
  void ReadField(AudioKeyframe* o, int f) {
    if (f == 0)
      o->time = in_.F32();
    else
      o->audioId = in_.I32();
  }
  void ReadField(SerializableVector3* o, int f) {
    float v = in_.F32();
    (f == 0 ? o->x : f == 1 ? o->y : o->z) = v;
  }

  // Defines the object before reading its members, so that its id is already known if a member
  // refers back to it, then replays the layout in file order.
  template <class T>
  void ReadRecordObject(int32_t id, const Layout& layout) {
    T* obj;
    // The normal constructors of Story and Sequence create lists. As a null member leaves its slot
    // alone, an absent list would otherwise come out as an empty one, or for Story as a list with
    // one scene.
    if constexpr (std::is_constructible_v<T, RecordBlank>)
      obj = Define<T>(id, nullptr, RecordBlank{});
    else
      obj = Define<T>(id, nullptr);
    for (const Action& a : layout.actions) {
      if (a.field < 0)
        SkipMember(a);
      else
        ReadField(obj, a.field);
    }
  }

  // Reads a list's own members and leaves the list empty. Its entries are put in by ResolveLists,
  // since the array is often not read yet.
  template <class T>
  void ReadListObject(int32_t id, const Layout& layout) {
    RecordList<T>* list = Define<RecordList<T>>(id, nullptr);
    ListFix<T> fix{list, 0, 0, 0};
    for (const Action& a : layout.actions) {
      switch (a.field) {
        case 0: {
          const uint8_t rt = in_.U8();
          if (rt == kRecMemberReference) {
            // The array id is only noted. RefTo can't be used, because an ArrayNode is not held by
            // a shared_ptr that a slot could receive.
            fix.arrayId = in_.I32();
            if (fix.arrayId <= 0) in_.Fail("reference to invalid object id " + std::to_string(fix.arrayId));
          } else if (rt != kRecObjectNull) {
            in_.Fail("unexpected record type " + std::to_string(rt) + " as a list's items");
          }
          break;
        }
        case 1: fix.size = in_.I32(); break;
        case 2: fix.version = in_.I32(); break;
        default: SkipMember(a); break;
      }
    }
    if (fix.size < 0) in_.Fail("list with negative size");
    elemPool<T>().fixes.push_back(fix);
  }

  // There is no default case: ReadClassRecord lets a layout through only if its kind is a record
  // or a list.
  void ReadObject(int32_t id, const Layout& layout) {
    switch (layout.kind) {
      case K(RC::Story): return ReadRecordObject<Story>(id, layout);
      case K(RC::StoryMetadata): return ReadRecordObject<StoryMetadata>(id, layout);
      case K(RC::Sequence): return ReadRecordObject<Sequence>(id, layout);
      case K(RC::SequenceHolder): return ReadRecordObject<SequenceHolder>(id, layout);
      case K(RC::SequenceObject): return ReadRecordObject<SequenceObject>(id, layout);
      case K(RC::TransformKeyframe): return ReadRecordObject<TransformKeyframe>(id, layout);
      case K(RC::IncidentalKeyframe): return ReadRecordObject<IncidentalKeyframe>(id, layout);
      case K(RC::AudioKeyframe): return ReadRecordObject<AudioKeyframe>(id, layout);
      case K(RC::SerializableVector3): return ReadRecordObject<SerializableVector3>(id, layout);
      case K(RC::ListOfSequence): return ReadListObject<Sequence>(id, layout);
      case K(RC::ListOfSequenceHolder): return ReadListObject<SequenceHolder>(id, layout);
      case K(RC::ListOfSequenceObject): return ReadListObject<SequenceObject>(id, layout);
      case K(RC::ListOfTransformKeyframe): return ReadListObject<TransformKeyframe>(id, layout);
      case K(RC::ListOfIncidentalKeyframe): return ReadListObject<IncidentalKeyframe>(id, layout);
      case K(RC::ListOfAudioKeyframe): return ReadListObject<AudioKeyframe>(id, layout);
    }
  }

  // Reads a further object of a class already described. The metadata id is the object id of the
  // record that carried the description, so that record must come first.
  void ReadClassWithId() {
    const int32_t id = in_.I32();
    const int32_t metaId = in_.I32();
    auto it = layouts_.find(metaId);
    if (it == layouts_.end())
      in_.Fail("object refers to class metadata of undefined object id " + std::to_string(metaId));
    ReadObject(id, *it->second);
  }

  // Reads a class description together with its first object. The stream gives all names, then all
  // member types, then the extra type details, and only after those the library id and the values.
  void ReadClassRecord(bool withLibrary) {
    const int32_t id = in_.I32();
    std::string name;
    in_.Str(name);
    const int32_t count = in_.I32();
    if (count < 0 || count > 64) in_.Fail("class " + name + " with " + std::to_string(count) + " members");
    std::vector<std::string> names(static_cast<size_t>(count));
    for (auto& n : names) in_.Str(n);
    std::vector<uint8_t> bins(static_cast<size_t>(count));
    for (auto& b : bins) {
      b = in_.U8();
      if (b > kPrimitiveArray) in_.Fail("invalid member type " + std::to_string(b));
    }
    struct Info {
      uint8_t prim = 0;
      std::string cls;
      int32_t lib = 0;
    };
    std::vector<Info> infos(static_cast<size_t>(count));
    // Only primitives, primitive arrays and the two class types carry extra details. Reading a
    // byte for any other type would shift everything after it.
    for (size_t i = 0; i < infos.size(); ++i) {
      if (bins[i] == kPrimitive || bins[i] == kPrimitiveArray) {
        infos[i].prim = in_.U8();
      } else if (bins[i] == kSystemClass) {
        in_.Str(infos[i].cls);
      } else if (bins[i] == kClass) {
        in_.Str(infos[i].cls);
        infos[i].lib = in_.I32();
        if (!Library(infos[i].lib)) in_.Fail("reference to undefined library id " + std::to_string(infos[i].lib));
      }
    }
    int32_t lib = 0;
    if (withLibrary) {
      lib = in_.I32();
      if (!Library(lib)) in_.Fail("reference to undefined library id " + std::to_string(lib));
      if (Library(lib)->empty()) in_.Fail("class " + name + " in a library without a name");
    }
    auto kind = Resolve(name, lib);
    if (!kind || !(IsRecordKind(*kind) || IsListKind(*kind))) in_.Fail("unknown class \"" + name + "\"");

    const ClassSpec& classSpec = ClassSpecOf(*kind);
    auto layout = std::make_unique<Layout>();
    layout->kind = *kind;
    uint32_t seen = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      int field = -1;
      for (size_t f = 0; f < classSpec.members.size(); ++f) {
        // Members are matched by name, so the file may list them in another order than the schema.
        if (classSpec.members[f].name == names[i]) field = static_cast<int>(f);
      }
      Action a{static_cast<int8_t>(field), bins[i], infos[i].prim};
      if (field < 0) {
        // An unknown member is tolerated only if SkipMember can step over its value: a primitive
        // of known size or a text.
        const bool skippable = (bins[i] == kPrimitive && PrimitiveSize(infos[i].prim) > 0) || bins[i] == kString;
        if (!skippable) in_.Fail("class " + name + " has an unexpected member " + names[i]);
      } else {
        if (seen & (1u << field)) in_.Fail("class " + name + " names member " + names[i] + " twice");
        // One bit is kept for each schema member, so a ClassSpec must stay within 32. With three
        // members, finding indexes 0 and 2 gives 5, and the unset bit 1 makes the check below
        // report the missing one.
        seen |= 1u << field;
        const MemberSpec& m = classSpec.members[static_cast<size_t>(field)];
        bool ok = bins[i] == m.bin;
        if (ok && m.bin == kPrimitive) ok = infos[i].prim == m.prim;
        if (ok && (m.bin == kSystemClass || m.bin == kClass)) {
          // A member's class must resolve to exactly the kind the schema names. System classes are
          // looked up with library id 0, others with the library the file gives for that member.
          auto ref = Resolve(infos[i].cls, m.bin == kClass ? infos[i].lib : 0);
          ok = ref && *ref == m.ref;
        }
        if (!ok) in_.Fail("member " + names[i] + " of class " + name + " has an unexpected type");
      }
      layout->actions.push_back(a);
    }
    for (size_t f = 0; f < classSpec.members.size(); ++f) {
      if (!(seen & (1u << f))) in_.Fail("class " + name + " lacks member " + std::string(classSpec.members[f].name));
    }
    // The map owns the Layout through a unique_ptr, so this pointer outlives the move and any
    // rehash of the map.
    const Layout* l = layout.get();
    if (!layouts_.emplace(id, std::move(layout)).second) in_.Fail("object id " + std::to_string(id) + " defined twice");
    ReadObject(id, *l);
  }

  void ReadArray() {
    const int32_t id = in_.I32();
    const uint8_t shape = in_.U8();
    if (shape != 0) in_.Fail("array of shape " + std::to_string(shape) + " where a single-dimensional one is expected");
    const int32_t rank = in_.I32();
    if (rank != 1) in_.Fail("array of rank " + std::to_string(rank));
    const int32_t length = in_.I32();
    if (length < 0) in_.Fail("array of negative length");
    const uint8_t type = in_.U8();
    if (type != kClass) in_.Fail("array of member type " + std::to_string(type) + " where records are expected");
    std::string name;
    in_.Str(name);
    const int32_t lib = in_.I32();
    auto kind = Resolve(name, lib);
    if (!kind || !IsElementKind(*kind)) in_.Fail("array of unknown class \"" + name + "\"");
    switch (*kind) {
      case K(RC::Sequence): return ReadArrayElems<Sequence>(id, length);
      case K(RC::SequenceHolder): return ReadArrayElems<SequenceHolder>(id, length);
      case K(RC::SequenceObject): return ReadArrayElems<SequenceObject>(id, length);
      case K(RC::TransformKeyframe): return ReadArrayElems<TransformKeyframe>(id, length);
      case K(RC::IncidentalKeyframe): return ReadArrayElems<IncidentalKeyframe>(id, length);
      case K(RC::AudioKeyframe): return ReadArrayElems<AudioKeyframe>(id, length);
    }
  }

  // Collects the references first and creates the array afterwards. RefTo keeps slot addresses, so
  // elems must have its final size before the first reference is registered.
  template <class T>
  void ReadArrayElems(int32_t id, int32_t length) {
    scratch_.clear();
    // 64 bits, because a run can add up to INT32_MAX to a position just below INT32_MAX before the
    // bound is checked.
    int64_t pos = 0;
    while (pos < length) {
      const uint8_t rt = in_.U8();
      switch (rt) {
        case kRecMemberReference: {
          const int32_t ref = in_.I32();
          scratch_.push_back({static_cast<int32_t>(pos), ref});
          ++pos;
          break;
        }
        case kRecObjectNull: ++pos; break;
        case kRecNullMultiple256: {
          const uint8_t n = in_.U8();
          if (n == 0) in_.Fail("empty run of nulls");
          pos += n;
          break;
        }
        case kRecNullMultiple: {
          const int32_t n = in_.I32();
          if (n <= 0) in_.Fail("empty run of nulls");
          pos += n;
          break;
        }
        default: in_.Fail("unexpected record type " + std::to_string(rt) + " in an array");
      }
      if (pos > length) in_.Fail("run of nulls beyond the array's length");
    }
    // With length 8, a reference, a null, a reference and a run of 5 nulls take pos to 1, 2, 3 and
    // 8. The last reference sits at 2, so dense is 3 and the trailing nulls cost no memory.
    const int64_t dense = scratch_.empty() ? 0 : int64_t{scratch_.back().first} + 1;
    Spend(dense);
    ArrayNode<T>* a = DefineArray<T>(id);
    a->length = length;
    a->elems.resize(static_cast<size_t>(dense));
    for (const auto& [p, ref] : scratch_) RefTo<T>(ref, &a->elems[static_cast<size_t>(p)]);
  }

  // Fills the slots that were second or later in line for an id. It must run before ResolveLists,
  // which moves pointers out of array slots that may be the owners read here.
  template <class T>
  void ResolveLate() {
    constexpr uint8_t k = KindOf<T>::v;
    for (const Late<T>& l : pool<T>().late) {
      const uint64_t* e = ids_.Find(l.id);
      if (!e || IdTable::StateOf(*e) != IdTable::kDefined || IdTable::Kind(*e) != k)
        in_.Fail("reference to object id " + std::to_string(l.id) + " that is never defined");
      *l.slot = *static_cast<std::shared_ptr<T>*>(IdTable::Ptr(*e));
    }
  }

  template <class T>
  void ResolveLists() {
    constexpr uint8_t k = KindOf<RecordList<T>>::v + kListToArray;
    for (const ListFix<T>& f : elemPool<T>().fixes) {
      if (f.arrayId == 0) {
        // A list without an array can only be empty; any other size has nothing to take its
        // entries from.
        if (f.size != 0) in_.Fail("list of " + std::to_string(f.size) + " entries without an items array");
        f.list->Restore({}, 0, f.version);
        continue;
      }
      const uint64_t* e = ids_.Find(f.arrayId);
      if (!e || IdTable::StateOf(*e) != IdTable::kDefined)
        in_.Fail("reference to object id " + std::to_string(f.arrayId) + " that is never defined");
      if (IdTable::Kind(*e) != k)
        in_.Fail("list items object " + std::to_string(f.arrayId) + " is a " + KindName(IdTable::Kind(*e)) +
                 " where a " + KindName(k) + " is expected");
      auto* a = static_cast<ArrayNode<T>*>(IdTable::Ptr(*e));
      if (f.size > a->length)
        in_.Fail("list of " + std::to_string(f.size) + " entries in an array of " + std::to_string(a->length));
      // Empty arrays may be shared, as they have no slots to hand out twice.
      if (a->taken && a->length > 0) in_.Fail("two lists share one items array");
      std::vector<std::shared_ptr<T>> items;
      if (!a->taken) items = std::move(a->elems);
      a->taken = true;
      // Nulls left out of elems come back through the resize below and are charged now. With
      // length 8, size 5 and 3 stored slots, 2 more are spent and the list gets 5 entries and
      // capacity 8.
      if (items.size() < static_cast<size_t>(f.size)) Spend(f.size - static_cast<int64_t>(items.size()));
      // Slots past the size are dropped only once every list is resolved: they may own
      // records whose lists are still waiting here.
      for (size_t i = static_cast<size_t>(f.size); i < items.size(); ++i) {
        if (items[i]) dropped_.push_back(std::move(items[i]));
      }
      items.resize(static_cast<size_t>(f.size));
      f.list->Restore(std::move(items), a->length, f.version);
    }
  }

  template <class... T>
  void ResolveAllLate() {
    (ResolveLate<T>(), ...);
  }
  template <class... T>
  void ResolveAllLists() {
    (ResolveLists<T>(), ...);
  }

  // Copies the owner's pointer into the result. The caller must have switched on the entry's kind,
  // as the cast itself checks nothing.
  template <class T>
  RecordTree RootAs(const uint64_t& e) {
    return *static_cast<std::shared_ptr<T>*>(IdTable::Ptr(e));
  }

  RecordTree Finish(int32_t rootId) {
    // Past this point every referenced id has its object, so no table entry still holds a waiting
    // slot that could be mistaken for an owner.
    if (pending_ > 0)
      in_.Fail("reference to object id " + std::to_string(ids_.AnyPending()) + " that is never defined");
    ResolveAllLate<Story, StoryMetadata, Sequence, SequenceHolder, SequenceObject, TransformKeyframe,
                   IncidentalKeyframe, AudioKeyframe, SerializableVector3, const std::string, RecordList<Sequence>,
                   RecordList<SequenceHolder>, RecordList<SequenceObject>, RecordList<TransformKeyframe>,
                   RecordList<IncidentalKeyframe>, RecordList<AudioKeyframe>>();
    // The root is taken before list entries move, as its owner may be an array slot.
    const uint64_t* e = rootId > 0 ? ids_.Find(rootId) : nullptr;
    if (!e || IdTable::StateOf(*e) != IdTable::kDefined)
      in_.Fail("root object " + std::to_string(rootId) + " is never defined");
    RecordTree root;
    switch (IdTable::Kind(*e)) {
      case K(RC::Story): root = RootAs<Story>(*e); break;
      case K(RC::StoryMetadata): root = RootAs<StoryMetadata>(*e); break;
      case K(RC::Sequence): root = RootAs<Sequence>(*e); break;
      case K(RC::SequenceHolder): root = RootAs<SequenceHolder>(*e); break;
      case K(RC::SequenceObject): root = RootAs<SequenceObject>(*e); break;
      case K(RC::TransformKeyframe): root = RootAs<TransformKeyframe>(*e); break;
      case K(RC::IncidentalKeyframe): root = RootAs<IncidentalKeyframe>(*e); break;
      case K(RC::AudioKeyframe): root = RootAs<AudioKeyframe>(*e); break;
      case K(RC::SerializableVector3): root = RootAs<SerializableVector3>(*e); break;
      default: in_.Fail("the root object is a " + KindName(IdTable::Kind(*e)) + ", not a record");
    }
    // This comes last: afterwards an owning slot inside an array may be null, so the table can no
    // longer be used to find records.
    ResolveAllLists<Sequence, SequenceHolder, SequenceObject, TransformKeyframe, IncidentalKeyframe, AudioKeyframe>();
    return root;
  }

  Input& in_;
  IdTable ids_;
  // List slots that may still be filled; going below zero ends the read.
  int64_t slotBudget_;
  // Ids that have been referred to but not defined so far.
  int64_t pending_ = 0;
  std::vector<std::pair<int32_t, std::string>> libraries_;
  std::unordered_map<int32_t, std::unique_ptr<Layout>> layouts_;
  // Position and object id of the references in the array being read, kept as a member so that its
  // memory is reused from one array to the next.
  std::vector<std::pair<int32_t, int32_t>> scratch_;
  // The pointer type is const void so that records of any class fit; each shared_ptr still
  // destroys its object as the right type.
  std::vector<std::shared_ptr<const void>> dropped_;
  std::tuple<Pool<Story>, Pool<StoryMetadata>, Pool<Sequence>, Pool<SequenceHolder>, Pool<SequenceObject>,
             Pool<TransformKeyframe>, Pool<IncidentalKeyframe>, Pool<AudioKeyframe>, Pool<SerializableVector3>,
             Pool<const std::string>, Pool<RecordList<Sequence>>, Pool<RecordList<SequenceHolder>>,
             Pool<RecordList<SequenceObject>>, Pool<RecordList<TransformKeyframe>>,
             Pool<RecordList<IncidentalKeyframe>>, Pool<RecordList<AudioKeyframe>>>
      pools_;
  std::tuple<ElemPool<Sequence>, ElemPool<SequenceHolder>, ElemPool<SequenceObject>, ElemPool<TransformKeyframe>,
             ElemPool<IncidentalKeyframe>, ElemPool<AudioKeyframe>>
      elemPools_;
};

}  // namespace

// Returns the root record, or nullopt with the reason in error, which may be null. The text is
// written only on failure. Damage and lack of memory are handled here; other exceptions pass
// through to the caller.
std::optional<RecordTree> ReadRecords(Input& in, std::string* error) {
  try {
    Reader r(in);
    // The result holds its own share of the root before the Reader goes away, so records reachable
    // from it survive while unreferenced ones are released with the pools.
    return r.Run();
  } catch (const ParseError& e) {
    if (error) *error = e.message;
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
  }
  return std::nullopt;
}

}  // namespace storyformat
