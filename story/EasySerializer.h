#pragma once
// Story and side files: the binary record format of the runtime's class-and-member
// serialiser, written byte for byte as earlier builds wrote it and read
// tolerantly, since the files may come from any earlier build or be damaged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "story/StoryModel.h"

// Every class a story file can name.
enum class RecordClass : uint8_t {
  Story = 1,
  StoryMetadata,
  Sequence,
  SequenceHolder,
  SequenceObject,
  TransformKeyframe,
  IncidentalKeyframe,
  AudioKeyframe,
  SerializableVector3,
  ListOfSequence,
  ListOfSequenceHolder,
  ListOfSequenceObject,
  ListOfTransformKeyframe,
  ListOfIncidentalKeyframe,
  ListOfAudioKeyframe,
  ArrayOfSequence,
  ArrayOfSequenceHolder,
  ArrayOfSequenceObject,
  ArrayOfTransformKeyframe,
  ArrayOfIncidentalKeyframe,
  ArrayOfAudioKeyframe,
};

// The root of a file: one of the record types.
using RecordTree = std::variant<std::shared_ptr<Story>, std::shared_ptr<StoryMetadata>, std::shared_ptr<Sequence>,
                                std::shared_ptr<SequenceHolder>, std::shared_ptr<SequenceObject>,
                                std::shared_ptr<TransformKeyframe>, std::shared_ptr<IncidentalKeyframe>,
                                std::shared_ptr<AudioKeyframe>, std::shared_ptr<SerializableVector3>>;

class VersionDeserializationBinder {
 public:
  // Resolves a class named in a file. The library name and version do not matter,
  // only the class name (with its generic argument for lists); system classes are
  // passed with the system library's name. Empty names resolve nothing.
  static std::optional<RecordClass> BindToType(std::string_view assemblyName, std::string_view typeName);
};

class EasySerializer {
 public:
  static constexpr std::string_view kLibraryName =
      "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

  // Replaces the file at filePath durably: a stop mid-write leaves the previous file.
  static bool SerializeObjectToFile(const RecordTree& serializableObject, const std::filesystem::path& filePath);
  // Nothing when no file exists; nothing (and one log line) when the file is damaged.
  static std::optional<RecordTree> DeserializeObjectFromFile(const std::filesystem::path& filePath);
  static void Delete(const std::filesystem::path& filename);

  // In-memory forms for tools, tests and fuzzing.
  static std::string Serialize(const RecordTree& root);
  // On failure returns nothing and puts the reason in *error (when given); nothing is logged.
  static std::optional<RecordTree> Deserialize(const void* data, size_t size, std::string* error = nullptr);
  // Streams the file. *missing is set when there is no file to read.
  static std::optional<RecordTree> DeserializeFile(const std::filesystem::path& filePath, std::string* error,
                                                   bool* missing = nullptr);
};

// Convenience: the root as T, or nothing when absent or of another class.
template <class T>
std::shared_ptr<T> RecordAs(const std::optional<RecordTree>& tree) {
  if (!tree) return nullptr;
  if (auto* p = std::get_if<std::shared_ptr<T>>(&*tree)) return *p;
  return nullptr;
}
