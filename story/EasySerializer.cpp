/*
 * Turns story records into bytes and back, in memory or through files, and resolves the class
 * names those bytes carry. The record format itself is handled by WriteRecords and ReadRecords;
 * the code here decides which files are fit to read and how failures are told. Loading runs from
 * DeserializeObjectFromFile, which logs, through DeserializeFile, which only reports through its
 * out-parameters. No state is kept between calls.
 */
#include "story/EasySerializer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"
#include "story/format/Input.h"
#include "story/format/Reader.h"
#include "story/format/Schema.h"
#include "story/format/Writer.h"

using namespace storyformat;

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// 2^29 bytes, 512 MiB; a file of exactly this size is still accepted.
constexpr uint64_t kMaxFileSize = uint64_t{1} << 29;

}  // namespace

std::optional<RecordClass> VersionDeserializationBinder::BindToType(std::string_view assemblyName,
                                                                    std::string_view typeName) {
  if (assemblyName.empty() || typeName.empty()) return std::nullopt;
  if (auto k = AppClassByName(typeName)) return static_cast<RecordClass>(*k);
  // The length test keeps a bare "[]" from being looked up as an empty element name.
  if (typeName.size() > 2 && typeName.substr(typeName.size() - 2) == "[]") {
    auto k = AppClassByName(typeName.substr(0, typeName.size() - 2));
    // The casts rely on RecordClass keeping elements, lists and arrays in the same order: Sequence
    // is 3, ListOfSequence 10, ArrayOfSequence 16. Inserting or reordering enumerators breaks this
    // arithmetic.
    if (k && IsElementKind(*k)) return static_cast<RecordClass>(*k + kElemToList + kListToArray);
    return std::nullopt;
  }
  if (typeName.substr(0, kListPrefix.size()) == kListPrefix && typeName.size() >= kListPrefix.size() + 2 &&
      typeName.substr(typeName.size() - 2) == "]]") {
    std::string_view arg = typeName.substr(kListPrefix.size(), typeName.size() - kListPrefix.size() - 2);
    // Only the text before the first comma names the class; without a comma, find gives npos and
    // the whole argument is used.
    std::string_view cls = Trim(arg.substr(0, arg.find(',')));
    auto k = AppClassByName(cls);
    if (k && IsElementKind(*k)) return static_cast<RecordClass>(*k + kElemToList);
  }
  return std::nullopt;
}

std::string EasySerializer::Serialize(const RecordTree& root) { return WriteRecords(root); }

std::optional<RecordTree> EasySerializer::Deserialize(const void* data, size_t size, std::string* error) {
  Input in(static_cast<const uint8_t*>(data), size);
  return ReadRecords(in, error);
}

std::optional<RecordTree> EasySerializer::DeserializeFile(const std::filesystem::path& filePath, std::string* error,
                                                          bool* missing) {
  if (missing) *missing = false;
  // O_NONBLOCK: a FIFO or device in the data directory must not freeze the reader; it is
  // refused below as not a regular file.
  const int fd = ::open(filePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means a parent in the path is not a directory, so the file cannot exist either.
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
    // A failed fstat ends here too, with the same message.
    if (error) *error = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    if (error) *error = "file of " + std::to_string(st.st_size) + " bytes is larger than any story";
  } else {
    Input in(fd, static_cast<uint64_t>(st.st_size));
    // Must finish before the close below, since the input is built on this descriptor.
    result = ReadRecords(in, error);
  }
  ::close(fd);
  return result;
}

bool EasySerializer::SerializeObjectToFile(const RecordTree& serializableObject,
                                           const std::filesystem::path& filePath) {
  // Checks whichever pointer type the variant holds; a null root returns before any existing file
  // is touched.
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
  // The error_code overload reports failure without throwing, so deleting an absent file is
  // harmless.
  std::filesystem::remove(filename, ec);
}
