#pragma once
// Story and side files as JSON, for people who look after stories (the
// `storystage story` tool reads and writes this form).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "story/EasySerializer.h"

// Every field by name; absent texts and lists are null, an empty text is ""; a list is
// {"_capacity": n, "_version": n, "_items": [...]}; the root carries "$type". A record, list
// or text that the file shares between several places carries "$id": n where it first
// appears (a shared text is {"$id": n, "$text": "..."}) and is {"$ref": n} wherever it
// appears again, so the JSON written back makes the same file.
nlohmann::ordered_json RecordTreeToJson(const RecordTree& tree);
std::optional<RecordTree> RecordTreeFromJson(const nlohmann::ordered_json& j, std::string* error);
