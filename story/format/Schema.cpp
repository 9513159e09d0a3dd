/*
 * Keeps one table, indexed by kind, with the written name of each class and its members in file
 * order. The record classes are entered by hand, and a loop then derives the list and array kinds
 * from the element names. Lookups go from a kind to its spec or from a class name back to its
 * kind; both read the same table, which is built on first use and not changed afterwards.
 */
#include "story/format/Schema.h"

#include <array>
#include <utility>

namespace storyformat {
namespace {

const std::array<ClassSpec, kKindCount>& Specs() {
  static const std::array<ClassSpec, kKindCount> specs = [] {
    std::array<ClassSpec, kKindCount> s;
    auto app = [&](RC k, std::string name, std::vector<MemberSpec> m) {
      s[K(k)].name = std::move(name);
      s[K(k)].members = std::move(m);
    };
    // Member order matters: the writer puts bare values in this order, so a change here needs the
    // same change in WriteObject.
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
    // Relies on the element, list and array kinds running in the same order, so that fixed offsets
    // lead from Sequence to ListOfSequence and on to ArrayOfSequence.
    for (uint8_t e = K(RC::Sequence); e <= K(RC::AudioKeyframe); ++e) {
      const std::string& elem = s[e].name;
      ClassSpec& list = s[e + kElemToList];
      list.name = std::string(kListPrefix) + elem + ", " + std::string(EasySerializer::kLibraryName) + "]]";
      list.system = true;
      const uint8_t arrayKind = e + kElemToList + kListToArray;
      // The array is a kClass member even though the list is a system class, so its type entry is
      // a name such as Sequence[] plus the library id.
      list.members = {
          {"_items", kClass, 0, arrayKind}, {"_size", kPrimitive, kInt32, 0}, {"_version", kPrimitive, kInt32, 0}};
      s[arrayKind].name = elem + "[]";
      s[arrayKind].elementName = elem;
    }
    s[kText].name = "String";
    return s;
  }();
  return specs;
}

}  // namespace

// There is no range check: kind must be below kKindCount.
const ClassSpec& ClassSpecOf(uint8_t kind) { return Specs()[kind]; }

// The match is exact and case-sensitive; list, array and text names lie outside the scanned range
// and give nothing.
std::optional<uint8_t> AppClassByName(std::string_view name) {
  for (uint8_t k = K(RC::Story); k <= K(RC::SerializableVector3); ++k) {
    if (ClassSpecOf(k).name == name) return k;
  }
  return std::nullopt;
}

}  // namespace storyformat
