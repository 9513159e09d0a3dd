/*
 * Converts between serialized story files and JSON, with a record tree as the step between: dump
 * prints to standard output, write produces a file. Input that cannot be read or parsed, and
 * output that cannot be written, ends in exit code 1; arguments that match neither form end in 2.
 */
#include "app/StoryTool.h"

#include <cstdint>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/platform/Paths.h"
#include "story/EasySerializer.h"
#include "story/StoryJson.h"

using json = nlohmann::ordered_json;

namespace {

int Fail(const std::string& what) {
  std::cerr << "storystage story: " << what << "\n";
  return 1;
}

}  // namespace

int StoryToolMain(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "dump") {
    std::string error;
    auto tree = EasySerializer::DeserializeFile(args[1], &error);
    if (!tree) return Fail(args[1] + ": " + error);
    // Bytes that are not valid UTF-8 come out as replacement characters; the default handler would
    // throw instead.
    std::cout << RecordTreeToJson(*tree).dump(2, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
    // The flush above brings a failed write into the stream's state before it is tested.
    return std::cout.good() ? 0 : 1;
  }
  if (args.size() == 3 && args[0] == "write") {
    std::string text;
    std::error_code ec;
    const auto size = std::filesystem::file_size(args[1], ec);
    if (ec) return Fail(args[1] + ": cannot read: " + ec.message());
    // The limit is 1 GiB, checked before the text is loaded into memory.
    if (size > (uint64_t{1} << 30)) return Fail(args[1] + ": too large");
    if (!engine::Paths::ReadFile(args[1], text)) return Fail(args[1] + ": cannot read");
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return Fail(args[1] + ": not valid JSON");
    std::string error;
    auto tree = RecordTreeFromJson(j, &error);
    if (!tree) return Fail(args[1] + ": " + error);
    if (!EasySerializer::SerializeObjectToFile(*tree, args[2])) return Fail(args[2] + ": cannot write");
    return 0;
  }
  std::cerr << "usage: storystage story dump FILE\n"
               "       storystage story write IN.json OUT\n";
  return 2;
}
