#pragma once
// The reader of story and side files: tolerant of any earlier build's files and
// bounded on damaged ones. Internal to ss_story; callers use EasySerializer.
#include <optional>
#include <string>

#include "story/EasySerializer.h"
#include "story/format/Input.h"

namespace storyformat {

// The record tree, or nothing with the reason in *error (when given).
std::optional<RecordTree> ReadRecords(Input& in, std::string* error);

}  // namespace storyformat
