#pragma once
// What the story format knows about each record class: the names written in class
// records, and each member's name and type in the order earlier builds wrote them.
// Shared by the writer and the reader of ss_story; not for other libraries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "story/EasySerializer.h"

namespace storyformat {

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
enum : uint8_t {
  kPrimitive = 0,
  kString = 1,
  kObject = 2,
  kSystemClass = 3,
  kClass = 4,
  kObjectArray = 5,
  kStringArray = 6,
  kPrimitiveArray = 7
};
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

const ClassSpec& ClassSpecOf(uint8_t kind);

inline bool IsRecordKind(uint8_t k) { return k >= K(RC::Story) && k <= K(RC::SerializableVector3); }
inline bool IsListKind(uint8_t k) { return k >= K(RC::ListOfSequence) && k <= K(RC::ListOfAudioKeyframe); }
inline bool IsArrayKind(uint8_t k) { return k >= K(RC::ArrayOfSequence) && k <= K(RC::ArrayOfAudioKeyframe); }
inline bool IsElementKind(uint8_t k) { return k >= K(RC::Sequence) && k <= K(RC::AudioKeyframe); }

// One of the record classes (not lists or arrays) by its class name.
std::optional<uint8_t> AppClassByName(std::string_view name);

// Kind <-> C++ type.
template <class T>
struct KindOf;
template <>
struct KindOf<Story> {
  static constexpr uint8_t v = K(RC::Story);
};
template <>
struct KindOf<StoryMetadata> {
  static constexpr uint8_t v = K(RC::StoryMetadata);
};
template <>
struct KindOf<Sequence> {
  static constexpr uint8_t v = K(RC::Sequence);
};
template <>
struct KindOf<SequenceHolder> {
  static constexpr uint8_t v = K(RC::SequenceHolder);
};
template <>
struct KindOf<SequenceObject> {
  static constexpr uint8_t v = K(RC::SequenceObject);
};
template <>
struct KindOf<TransformKeyframe> {
  static constexpr uint8_t v = K(RC::TransformKeyframe);
};
template <>
struct KindOf<IncidentalKeyframe> {
  static constexpr uint8_t v = K(RC::IncidentalKeyframe);
};
template <>
struct KindOf<AudioKeyframe> {
  static constexpr uint8_t v = K(RC::AudioKeyframe);
};
template <>
struct KindOf<SerializableVector3> {
  static constexpr uint8_t v = K(RC::SerializableVector3);
};
template <>
struct KindOf<const std::string> {
  static constexpr uint8_t v = kText;
};
template <class T>
struct KindOf<RecordList<T>> {
  static constexpr uint8_t v = KindOf<T>::v + kElemToList;
};

}  // namespace storyformat
