#pragma once
// `storystage story dump FILE` / `storystage story write IN.json OUT`: story and
// side files as JSON, for people who look after stories.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "story/EasySerializer.h"

// args are what follows "story" on the command line. Returns the exit code.
int StoryToolMain(const std::vector<std::string>& args);

// Every field by name; absent texts and lists are null; a list is
// {"_capacity": n, "_version": n, "_items": [...]}; the root carries "$type".
nlohmann::ordered_json RecordTreeToJson(const RecordTree& tree);
std::optional<RecordTree> RecordTreeFromJson(const nlohmann::ordered_json& j, std::string* error);
