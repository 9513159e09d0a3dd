#include "story/EasySerializer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <deque>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

static_assert(std::endian::native == std::endian::little, "the record format is little-endian");
static_assert(sizeof(void*) == 8, "object table packs pointers into 56 bits");

namespace {

using RC = RecordClass;

constexpr uint8_t K(RC c) { return static_cast<uint8_t>(c); }
// Texts are objects of their own in the file, but not one of the record classes.
constexpr uint8_t kText = 22;
constexpr int kKindCount = 23;
constexpr uint8_t kListToArray = K(RC::ArrayOfSequence) - K(RC::ListOfSequence);
constexpr uint8_t kElemToList = K(RC::ListOfSequence) - K(RC::Sequence);

// Record types of the format.
enum : uint8_t {
  kRecHeader = 0,
  kRecClassWithId = 1,
  kRecSystemClassWithMembers = 2,
  kRecClassWithMembers = 3,
  kRecSystemClassWithMembersAndTypes = 4,
  kRecClassWithMembersAndTypes = 5,
  kRecObjectString = 6,
  kRecBinaryArray = 7,
  kRecMemberReference = 9,
  kRecObjectNull = 10,
  kRecMessageEnd = 11,
  kRecLibrary = 12,
  kRecNullMultiple256 = 13,
  kRecNullMultiple = 14,
};
// Member types.
enum : uint8_t { kPrimitive = 0, kString = 1, kObject = 2, kSystemClass = 3, kClass = 4, kObjectArray = 5,
                 kStringArray = 6, kPrimitiveArray = 7 };
// Primitive types used by the records.
enum : uint8_t { kBoolean = 1, kInt32 = 8, kSingle = 11 };

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kSystemLibrary = "mscorlib";

struct MemberSpec {
  std::string_view name;
  uint8_t bin;
  uint8_t prim;  // for primitives
  uint8_t ref;   // kind referred to, for texts and references
};

struct ClassSpec {
  std::string name;         // class name as written in class records
  std::string elementName;  // arrays: element class name in the array record
  bool system = false;
  std::vector<MemberSpec> members;
};

const std::array<ClassSpec, kKindCount>& Specs() {
  static const std::array<ClassSpec, kKindCount> specs = [] {
    std::array<ClassSpec, kKindCount> s;
    auto app = [&](RC k, std::string name, std::vector<MemberSpec> m) {
      s[K(k)].name = std::move(name);
      s[K(k)].members = std::move(m);
    };
    app(RC::Story, "Story", {{"objects", kSystemClass, 0, K(RC::ListOfSequence)}});
    app(RC::StoryMetadata, "StoryMetadata",
        {{"name", kString, 0, kText},
         {"videoFilepath", kString, 0, kText},
         {"previewBackgroundId", kPrimitive, kInt32, 0},
         {"completed", kPrimitive, kBoolean, 0}});
    app(RC::Sequence, "Sequence",
        {{"objects", kSystemClass, 0, K(RC::ListOfSequenceHolder)},
         {"sequenceLength", kPrimitive, kSingle, 0},
         {"backgroundId", kPrimitive, kInt32, 0},
         {"hasBeenRecorded", kPrimitive, kBoolean, 0},
         {"imageFilename", kString, 0, kText},
         {"sequenceIndex", kPrimitive, kInt32, 0},
         {"audioFilename", kString, 0, kText}});
    app(RC::SequenceHolder, "SequenceHolder",
        {{"name", kString, 0, kText},
         {"objects", kSystemClass, 0, K(RC::ListOfSequenceObject)},
         {"prefabID", kPrimitive, kInt32, 0},
         {"emoteID", kPrimitive, kInt32, 0},
         {"incidentals", kSystemClass, 0, K(RC::ListOfIncidentalKeyframe)},
         {"audios", kSystemClass, 0, K(RC::ListOfAudioKeyframe)}});
    app(RC::SequenceObject, "SequenceObject",
        {{"name", kString, 0, kText},
         {"objectId", kPrimitive, kInt32, 0},
         {"frames", kSystemClass, 0, K(RC::ListOfTransformKeyframe)}});
    app(RC::TransformKeyframe, "TransformKeyframe",
        {{"time", kPrimitive, kSingle, 0}, {"vector", kClass, 0, K(RC::SerializableVector3)}});
    app(RC::IncidentalKeyframe, "IncidentalKeyframe",
        {{"time", kPrimitive, kSingle, 0}, {"emoteId", kPrimitive, kInt32, 0}});
    app(RC::AudioKeyframe, "AudioKeyframe", {{"time", kPrimitive, kSingle, 0}, {"audioId", kPrimitive, kInt32, 0}});
    app(RC::SerializableVector3, "SerializableVector3",
        {{"x", kPrimitive, kSingle, 0}, {"y", kPrimitive, kSingle, 0}, {"z", kPrimitive, kSingle, 0}});
    for (uint8_t e = K(RC::Sequence); e <= K(RC::AudioKeyframe); ++e) {
      const std::string& elem = s[e].name;
      ClassSpec& list = s[e + kElemToList];
      list.name = std::string(kListPrefix) + elem + ", " + std::string(EasySerializer::kLibraryName) + "]]";
      list.system = true;
      const uint8_t arrayKind = e + kElemToList + kListToArray;
      list.members = {{"_items", kClass, 0, arrayKind}, {"_size", kPrimitive, kInt32, 0}, {"_version", kPrimitive, kInt32, 0}};
      s[arrayKind].name = elem + "[]";
      s[arrayKind].elementName = elem;
    }
    s[kText].name = "String";
    return s;
  }();
  return specs;
}

const ClassSpec& ClassSpecOf(uint8_t kind) { return Specs()[kind]; }

bool IsRecordKind(uint8_t k) { return k >= K(RC::Story) && k <= K(RC::SerializableVector3); }
bool IsListKind(uint8_t k) { return k >= K(RC::ListOfSequence) && k <= K(RC::ListOfAudioKeyframe); }
bool IsArrayKind(uint8_t k) { return k >= K(RC::ArrayOfSequence) && k <= K(RC::ArrayOfAudioKeyframe); }
bool IsElementKind(uint8_t k) { return k >= K(RC::Sequence) && k <= K(RC::AudioKeyframe); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::optional<uint8_t> AppClassByName(std::string_view name) {
  for (uint8_t k = K(RC::Story); k <= K(RC::SerializableVector3); ++k) {
    if (ClassSpecOf(k).name == name) return k;
  }
  return std::nullopt;
}

// Kind <-> C++ type.
template <class T> struct KindOf;
template <> struct KindOf<Story> { static constexpr uint8_t v = K(RC::Story); };
template <> struct KindOf<StoryMetadata> { static constexpr uint8_t v = K(RC::StoryMetadata); };
template <> struct KindOf<Sequence> { static constexpr uint8_t v = K(RC::Sequence); };
template <> struct KindOf<SequenceHolder> { static constexpr uint8_t v = K(RC::SequenceHolder); };
template <> struct KindOf<SequenceObject> { static constexpr uint8_t v = K(RC::SequenceObject); };
template <> struct KindOf<TransformKeyframe> { static constexpr uint8_t v = K(RC::TransformKeyframe); };
template <> struct KindOf<IncidentalKeyframe> { static constexpr uint8_t v = K(RC::IncidentalKeyframe); };
template <> struct KindOf<AudioKeyframe> { static constexpr uint8_t v = K(RC::AudioKeyframe); };
template <> struct KindOf<SerializableVector3> { static constexpr uint8_t v = K(RC::SerializableVector3); };
template <> struct KindOf<const std::string> { static constexpr uint8_t v = kText; };
template <class T> struct KindOf<RecordList<T>> { static constexpr uint8_t v = KindOf<T>::v + kElemToList; };

// ---------------------------------------------------------------------------
// Writer

class Writer {
 public:
  std::string out;

  void Run(const RecordTree& root) {
    out.reserve(4096);
    U8(kRecHeader);
    I32(1);   // root id
    I32(-1);  // header id
    I32(1);
    I32(0);
    std::visit([&](const auto& p) {
      constexpr uint8_t kind = KindOf<std::remove_cvref_t<decltype(*p)>>::v;
      if (p) Lookup(p.get(), kind, p.get());
    }, root);
    for (size_t i = 0; i < queue_.size(); ++i) {
      const Item it = queue_[i];
      WriteObject(it);
    }
    U8(kRecMessageEnd);
  }

 private:
  struct Item {
    uint8_t kind;
    const void* p;
    int32_t id;
  };

  void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void I32(int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  void F32(float v) { out.append(reinterpret_cast<const char*>(&v), 4); }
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
    if (key == prev_) return prevId_;
    auto [it, isNew] = ids_.try_emplace(key, next_);
    ++next_;
    if (isNewOut) *isNewOut = isNew;
    else if (isNew) queue_.push_back({kind, p, it->second});
    prev_ = key;
    prevId_ = it->second;
    return it->second;
  }

  void RefMember(uint8_t kind, const void* p) {
    if (!p) {
      U8(kRecObjectNull);
      return;
    }
    const int32_t id = Lookup(p, kind, p);
    U8(kRecMemberReference);
    I32(id);
  }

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
    const void* key = std::max(l.Capacity(), l.Count()) == 0 ? static_cast<const void*>(&emptyArrayKey_[arrayKind])
                                                              : reinterpret_cast<const char*>(&l) + 1;
    const int32_t id = Lookup(key, arrayKind, &l);
    U8(kRecMemberReference);
    I32(id);
  }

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
    if (meta_[kind] != 0) {
      U8(kRecClassWithId);
      I32(id);
      I32(meta_[kind]);
      return;
    }
    EnsureLibrary();
    const ClassSpec& c = ClassSpecOf(kind);
    U8(c.system ? kRecSystemClassWithMembersAndTypes : kRecClassWithMembersAndTypes);
    I32(id);
    Str(c.name);
    I32(static_cast<int32_t>(c.members.size()));
    for (const MemberSpec& m : c.members) Str(m.name);
    for (const MemberSpec& m : c.members) U8(m.bin);
    for (const MemberSpec& m : c.members) {
      if (m.bin == kPrimitive) U8(m.prim);
      else if (m.bin == kSystemClass) Str(ClassSpecOf(m.ref).name);
      else if (m.bin == kClass) {
        Str(ClassSpecOf(m.ref).name);
        I32(lib_);
      }
    }
    if (!c.system) I32(lib_);
    meta_[kind] = id;
  }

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
      Nulls(nulls);
      nulls = 0;
      RefMember(elemKind, e.get());
    }
    Nulls(nulls + length - l.Count());
  }

  template <class T>
  void WriteList(const RecordList<T>& l) {
    ItemsMember(l);
    I32(l.Count());
    I32(l.Version());
  }

  void WriteObject(const Item& it) {
    if (IsArrayKind(it.kind)) {
      switch (it.kind) {
        case K(RC::ArrayOfSequence): return WriteArray(it.id, *static_cast<const RecordList<Sequence>*>(it.p));
        case K(RC::ArrayOfSequenceHolder): return WriteArray(it.id, *static_cast<const RecordList<SequenceHolder>*>(it.p));
        case K(RC::ArrayOfSequenceObject): return WriteArray(it.id, *static_cast<const RecordList<SequenceObject>*>(it.p));
        case K(RC::ArrayOfTransformKeyframe):
          return WriteArray(it.id, *static_cast<const RecordList<TransformKeyframe>*>(it.p));
        case K(RC::ArrayOfIncidentalKeyframe):
          return WriteArray(it.id, *static_cast<const RecordList<IncidentalKeyframe>*>(it.p));
        case K(RC::ArrayOfAudioKeyframe): return WriteArray(it.id, *static_cast<const RecordList<AudioKeyframe>*>(it.p));
      }
      return;
    }
    BeginObject(it.kind, it.id);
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
  std::unordered_map<const void*, int32_t> ids_;
  std::array<int32_t, kKindCount> meta_{};
  std::array<char, kKindCount> emptyArrayKey_{};
  const void* prev_ = nullptr;
  int32_t prevId_ = 0;
  int32_t next_ = 1;
  int32_t lib_ = 0;
};

// ---------------------------------------------------------------------------
// Reader

struct ParseError {
  std::string message;
};

// Bytes from memory or from a file descriptor, read in blocks so that a large
// file is never held whole in memory.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : start_(data), cur_(data), end_(data + size), total_(size) {}
  Input(int fd, uint64_t size) : buffer_(kBlock), fd_(fd), total_(size) {
    start_ = cur_ = end_ = buffer_.data();
  }

  uint64_t Offset() const { return base_ + static_cast<uint64_t>(cur_ - start_); }
  uint64_t Remaining() const { return total_ > Offset() ? total_ - Offset() : 0; }
  uint64_t Total() const { return total_; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ParseError{what + " (at byte " + std::to_string(Offset()) + ")"};
  }

  uint8_t U8() {
    if (cur_ == end_ && !Refill()) Truncated();
    return *cur_++;
  }
  int32_t I32() { return Raw<int32_t>(); }
  float F32() { return Raw<float>(); }
  void Bytes(void* dst, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    while (n > 0) {
      if (cur_ == end_ && !Refill()) Truncated();
      size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - cur_));
      std::memcpy(d, cur_, take);
      d += take;
      cur_ += take;
      n -= take;
    }
  }
  void Skip(size_t n) {
    while (n > 0) {
      if (cur_ == end_ && !Refill()) Truncated();
      size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - cur_));
      cur_ += take;
      n -= take;
    }
  }
  void Str(std::string& out) {
    uint32_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b = U8();
      if (i == 4 && b > 0x07) Fail("bad string length");
      len |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) Fail("bad string length");
    }
    if (len > Remaining()) Fail("string of " + std::to_string(len) + " bytes runs past the end of the file");
    out.resize(len);
    Bytes(out.data(), len);
  }

 private:
  static constexpr size_t kBlock = 1 << 16;

  template <class T>
  T Raw() {
    T v;
    if (static_cast<size_t>(end_ - cur_) >= sizeof v) {
      std::memcpy(&v, cur_, sizeof v);
      cur_ += sizeof v;
    } else {
      Bytes(&v, sizeof v);
    }
    return v;
  }

  [[noreturn]] void Truncated() const { Fail("file ends in the middle of a record"); }

  bool Refill() {
    if (fd_ < 0) return false;
    base_ += static_cast<uint64_t>(end_ - start_);
    for (;;) {
      ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        start_ = cur_ = end_ = buffer_.data();
        return false;
      }
      start_ = cur_ = buffer_.data();
      end_ = start_ + n;
      return true;
    }
  }

  std::vector<uint8_t> buffer_;
  int fd_ = -1;
  const uint8_t* start_ = nullptr;
  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t base_ = 0;
  uint64_t total_ = 0;
};

// Object id -> state, kind and where the object (or the slot waiting for it) lives.
// Dense pages for the usual small ids, a hash map for the rest; pages are only
// allocated while their total stays within the file's size.
class IdTable {
 public:
  enum State : uint8_t { kEmpty = 0, kPending = 1, kDefined = 2 };
  static constexpr uint64_t kPtrMask = (uint64_t{1} << 56) - 1;

  explicit IdTable(uint64_t fileSize)
      : limit_(static_cast<int32_t>(std::min<uint64_t>(fileSize / 4 + kPage, INT32_MAX))),
        pageBudget_(fileSize / (kPage * sizeof(uint64_t)) + 2) {
    dir_.resize(static_cast<size_t>(limit_) / kPage + 1);
  }

  static uint64_t Pack(const void* p, uint8_t kind, State s) {
    return (reinterpret_cast<uint64_t>(p) & kPtrMask) | (uint64_t{kind} << 56) | (uint64_t{s} << 61);
  }
  // The entry packs the pointer with its kind and state; this unpacks it.
  static void* Ptr(uint64_t e) { return reinterpret_cast<void*>(e & kPtrMask); }  // NOLINT(performance-no-int-to-ptr)
  static uint8_t Kind(uint64_t e) { return static_cast<uint8_t>((e >> 56) & 0x1f); }
  static State StateOf(uint64_t e) { return static_cast<State>(e >> 61); }

  uint64_t& Get(int32_t id) {
    if (id < limit_) {
      auto& page = dir_[static_cast<size_t>(id) >> kBits];
      if (!page && pages_ < pageBudget_) {
        page = std::make_unique<uint64_t[]>(kPage);
        ++pages_;
      }
      if (page) return page[static_cast<size_t>(id) & (kPage - 1)];
    }
    return sparse_[id];
  }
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

template <class T>
struct ArrayNode {
  int32_t length = 0;
  bool taken = false;
  std::vector<std::shared_ptr<T>> elems;  // up to the last non-null slot
};

template <class T>
struct ListFix {
  RecordList<T>* list;
  int32_t arrayId;  // 0: no array
  int32_t size;
  int32_t version;
};

template <class T>
struct Late {
  int32_t id;
  std::shared_ptr<T>* slot;
};

template <class T>
struct Pool {
  std::deque<std::shared_ptr<T>> orphans;  // objects met before any reference to them
  std::vector<Late<T>> late;               // further forward references to one id
};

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

struct Layout {
  uint8_t kind;
  std::vector<Action> actions;
};

class Reader {
 public:
  explicit Reader(Input& in) : in_(in), ids_(in.Total()), slotBudget_(static_cast<int64_t>(in.Total() / 4) + 1024) {}

  RecordTree Run() {
    if (in_.Total() == 0) in_.Fail("empty file");
    if (in_.U8() != kRecHeader) in_.Fail("not a serialized record stream (no header)");
    const int32_t rootId = in_.I32();
    in_.I32();  // header id
    const int32_t major = in_.I32();
    const int32_t minor = in_.I32();
    if (major != 1 || minor != 0) in_.Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));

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

  void Spend(int64_t slots) {
    slotBudget_ -= slots;
    if (slotBudget_ < 0) in_.Fail("lists hold more entries than the file can describe");
  }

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
    auto rc = VersionDeserializationBinder::BindToType(assembly, name);
    if (!rc) return std::nullopt;
    return K(*rc);
  }

  template <class T>
  void RefTo(int32_t id, std::shared_ptr<T>* slot) {
    constexpr uint8_t k = KindOf<T>::v;
    if (id <= 0) in_.Fail("reference to invalid object id " + std::to_string(id));
    uint64_t& e = ids_.Get(id);
    switch (IdTable::StateOf(e)) {
      case IdTable::kEmpty:
        e = IdTable::Pack(slot, k, IdTable::kPending);
        ++pending_;
        break;
      case IdTable::kPending:
        if (IdTable::Kind(e) != k) in_.Fail("object id " + std::to_string(id) + " is referred to as two classes");
        pool<T>().late.push_back({id, slot});
        break;
      case IdTable::kDefined:
        if (IdTable::Kind(e) != k)
          in_.Fail("object id " + std::to_string(id) + " is a " + KindName(IdTable::Kind(e)) + " where a " +
                   KindName(k) + " is expected");
        *slot = *static_cast<std::shared_ptr<T>*>(IdTable::Ptr(e));
        break;
    }
  }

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
      --pending_;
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

  template <class T>
  ArrayNode<T>* DefineArray(int32_t id) {
    constexpr uint8_t k = KindOf<RecordList<T>>::v + kListToArray;
    if (id <= 0) in_.Fail("invalid object id " + std::to_string(id));
    uint64_t& e = ids_.Get(id);
    const auto st = IdTable::StateOf(e);
    if (st == IdTable::kDefined) in_.Fail("object id " + std::to_string(id) + " defined twice");
    if (st == IdTable::kPending)
      in_.Fail("object id " + std::to_string(id) + " is an array where a " + KindName(IdTable::Kind(e)) + " is expected");
    auto& d = elemPool<T>().arrays;
    d.emplace_back();
    e = IdTable::Pack(&d.back(), k, IdTable::kDefined);
    return &d.back();
  }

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
      Define<const std::string>(id, &slot, std::move(s));
      return;
    }
    in_.Fail("unexpected record type " + std::to_string(rt) + " as a text member");
  }

  static int PrimitiveSize(uint8_t prim) {
    switch (prim) {
      case 1: case 2: case 10: return 1;  // Boolean, Byte, SByte
      case 7: case 14: return 2;          // Int16, UInt16
      case 8: case 11: case 15: return 4; // Int32, Single, UInt32
      case 6: case 9: case 12: case 13: case 16: return 8;  // Double, Int64, TimeSpan, DateTime, UInt64
      default: return 0;
    }
  }

  // A member the record type does not have: its value is read and dropped.
  void SkipMember(const Action& a) {
    if (a.bin == kPrimitive) return in_.Skip(static_cast<size_t>(PrimitiveSize(a.prim)));
    const uint8_t rt = in_.U8();
    if (rt == kRecObjectNull) return;
    if (rt == kRecMemberReference) {
      in_.I32();
      return;
    }
    if (rt == kRecObjectString) {
      const int32_t id = in_.I32();
      std::string s;
      in_.Str(s);
      Define<const std::string>(id, nullptr, std::move(s));
      return;
    }
    in_.Fail("unexpected record type " + std::to_string(rt) + " as a member value");
  }

  bool ReadBool() { return in_.U8() != 0; }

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
    if (f == 0) o->time = in_.F32();
    else RefMember(o->vector);
  }
  void ReadField(IncidentalKeyframe* o, int f) {
    if (f == 0) o->time = in_.F32();
    else o->emoteId = in_.I32();
  }
  void ReadField(AudioKeyframe* o, int f) {
    if (f == 0) o->time = in_.F32();
    else o->audioId = in_.I32();
  }
  void ReadField(SerializableVector3* o, int f) {
    float v = in_.F32();
    (f == 0 ? o->x : f == 1 ? o->y : o->z) = v;
  }

  template <class T>
  void ReadRecordObject(int32_t id, const Layout& layout) {
    T* obj;
    if constexpr (std::is_constructible_v<T, RecordBlank>) obj = Define<T>(id, nullptr, RecordBlank{});
    else obj = Define<T>(id, nullptr);
    for (const Action& a : layout.actions) {
      if (a.field < 0) SkipMember(a);
      else ReadField(obj, a.field);
    }
  }

  template <class T>
  void ReadListObject(int32_t id, const Layout& layout) {
    RecordList<T>* list = Define<RecordList<T>>(id, nullptr);
    ListFix<T> fix{list, 0, 0, 0};
    for (const Action& a : layout.actions) {
      switch (a.field) {
        case 0: {
          const uint8_t rt = in_.U8();
          if (rt == kRecMemberReference) {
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

  void ReadClassWithId() {
    const int32_t id = in_.I32();
    const int32_t metaId = in_.I32();
    auto it = layouts_.find(metaId);
    if (it == layouts_.end()) in_.Fail("object refers to class metadata of undefined object id " + std::to_string(metaId));
    ReadObject(id, *it->second);
  }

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
        if (classSpec.members[f].name == names[i]) field = static_cast<int>(f);
      }
      Action a{static_cast<int8_t>(field), bins[i], infos[i].prim};
      if (field < 0) {
        const bool skippable = (bins[i] == kPrimitive && PrimitiveSize(infos[i].prim) > 0) || bins[i] == kString;
        if (!skippable) in_.Fail("class " + name + " has an unexpected member " + names[i]);
      } else {
        if (seen & (1u << field)) in_.Fail("class " + name + " names member " + names[i] + " twice");
        seen |= 1u << field;
        const MemberSpec& m = classSpec.members[static_cast<size_t>(field)];
        bool ok = bins[i] == m.bin;
        if (ok && m.bin == kPrimitive) ok = infos[i].prim == m.prim;
        if (ok && (m.bin == kSystemClass || m.bin == kClass)) {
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

  template <class T>
  void ReadArrayElems(int32_t id, int32_t length) {
    scratch_.clear();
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
    const int64_t dense = scratch_.empty() ? 0 : int64_t{scratch_.back().first} + 1;
    Spend(dense);
    ArrayNode<T>* a = DefineArray<T>(id);
    a->length = length;
    a->elems.resize(static_cast<size_t>(dense));
    for (const auto& [p, ref] : scratch_) RefTo<T>(ref, &a->elems[static_cast<size_t>(p)]);
  }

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
        if (f.size != 0) in_.Fail("list of " + std::to_string(f.size) + " entries without an items array");
        f.list->Restore({}, 0, f.version);
        continue;
      }
      const uint64_t* e = ids_.Find(f.arrayId);
      if (!e || IdTable::StateOf(*e) != IdTable::kDefined)
        in_.Fail("reference to object id " + std::to_string(f.arrayId) + " that is never defined");
      if (IdTable::Kind(*e) != k)
        in_.Fail("list items object " + std::to_string(f.arrayId) + " is a " + KindName(IdTable::Kind(*e)) + " where a " +
                 KindName(k) + " is expected");
      auto* a = static_cast<ArrayNode<T>*>(IdTable::Ptr(*e));
      if (f.size > a->length)
        in_.Fail("list of " + std::to_string(f.size) + " entries in an array of " + std::to_string(a->length));
      if (a->taken && a->length > 0) in_.Fail("two lists share one items array");
      std::vector<std::shared_ptr<T>> items;
      if (!a->taken) items = std::move(a->elems);
      a->taken = true;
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

  template <class T>
  RecordTree RootAs(const uint64_t& e) {
    return *static_cast<std::shared_ptr<T>*>(IdTable::Ptr(e));
  }

  RecordTree Finish(int32_t rootId) {
    if (pending_ > 0) in_.Fail("reference to object id " + std::to_string(ids_.AnyPending()) + " that is never defined");
    ResolveAllLate<Story, StoryMetadata, Sequence, SequenceHolder, SequenceObject, TransformKeyframe, IncidentalKeyframe,
                   AudioKeyframe, SerializableVector3, const std::string, RecordList<Sequence>,
                   RecordList<SequenceHolder>, RecordList<SequenceObject>, RecordList<TransformKeyframe>,
                   RecordList<IncidentalKeyframe>, RecordList<AudioKeyframe>>();
    // The root is taken before list entries move, as its owner may be an array slot.
    const uint64_t* e = rootId > 0 ? ids_.Find(rootId) : nullptr;
    if (!e || IdTable::StateOf(*e) != IdTable::kDefined) in_.Fail("root object " + std::to_string(rootId) + " is never defined");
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
    ResolveAllLists<Sequence, SequenceHolder, SequenceObject, TransformKeyframe, IncidentalKeyframe, AudioKeyframe>();
    return root;
  }

  Input& in_;
  IdTable ids_;
  int64_t slotBudget_;
  int64_t pending_ = 0;
  std::vector<std::pair<int32_t, std::string>> libraries_;
  std::unordered_map<int32_t, std::unique_ptr<Layout>> layouts_;
  std::vector<std::pair<int32_t, int32_t>> scratch_;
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

std::optional<RecordTree> ReadFrom(Input& in, std::string* error) {
  try {
    Reader r(in);
    return r.Run();
  } catch (const ParseError& e) {
    if (error) *error = e.message;
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
  }
  return std::nullopt;
}

constexpr uint64_t kMaxFileSize = uint64_t{1} << 29;

}  // namespace

std::optional<RecordClass> VersionDeserializationBinder::BindToType(std::string_view assemblyName,
                                                                     std::string_view typeName) {
  if (assemblyName.empty() || typeName.empty()) return std::nullopt;
  if (auto k = AppClassByName(typeName)) return static_cast<RecordClass>(*k);
  if (typeName.size() > 2 && typeName.substr(typeName.size() - 2) == "[]") {
    auto k = AppClassByName(typeName.substr(0, typeName.size() - 2));
    if (k && IsElementKind(*k)) return static_cast<RecordClass>(*k + kElemToList + kListToArray);
    return std::nullopt;
  }
  if (typeName.substr(0, kListPrefix.size()) == kListPrefix && typeName.size() >= kListPrefix.size() + 2 &&
      typeName.substr(typeName.size() - 2) == "]]") {
    std::string_view arg = typeName.substr(kListPrefix.size(), typeName.size() - kListPrefix.size() - 2);
    std::string_view cls = Trim(arg.substr(0, arg.find(',')));
    auto k = AppClassByName(cls);
    if (k && IsElementKind(*k)) return static_cast<RecordClass>(*k + kElemToList);
  }
  return std::nullopt;
}

std::string EasySerializer::Serialize(const RecordTree& root) {
  Writer w;
  w.Run(root);
  return std::move(w.out);
}

std::optional<RecordTree> EasySerializer::Deserialize(const void* data, size_t size, std::string* error) {
  Input in(static_cast<const uint8_t*>(data), size);
  return ReadFrom(in, error);
}

std::optional<RecordTree> EasySerializer::DeserializeFile(const std::filesystem::path& filePath, std::string* error,
                                                          bool* missing) {
  if (missing) *missing = false;
  const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      if (missing) *missing = true;
      if (error) *error = "no such file";
    } else if (error) {
      *error = std::string("cannot open: ") + std::strerror(errno);
    }
    return std::nullopt;
  }
  struct stat st {};
  std::optional<RecordTree> result;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    if (error) *error = "file of " + std::to_string(st.st_size) + " bytes is larger than any story";
  } else {
    Input in(fd, static_cast<uint64_t>(st.st_size));
    result = ReadFrom(in, error);
  }
  ::close(fd);
  return result;
}

bool EasySerializer::SerializeObjectToFile(const RecordTree& serializableObject, const std::filesystem::path& filePath) {
  if (std::visit([](const auto& p) { return p == nullptr; }, serializableObject)) {
    Debug::Log("nothing to write to " + filePath.filename().string());
    return false;
  }
  const std::string bytes = Serialize(serializableObject);
  return engine::Paths::WriteFileAtomic(filePath, bytes.data(), bytes.size());
}

std::optional<RecordTree> EasySerializer::DeserializeObjectFromFile(const std::filesystem::path& filePath) {
  std::string error;
  bool missing = false;
  auto tree = DeserializeFile(filePath, &error, &missing);
  if (!tree && !missing) Debug::Log("cannot read " + filePath.filename().string() + ": " + error);
  return tree;
}

void EasySerializer::Delete(const std::filesystem::path& filename) {
  std::error_code ec;
  std::filesystem::remove(filename, ec);
}
