#pragma once
// The writer of story and side files: a record tree to the bytes the runtime's
// serialiser writes for it. Internal to ss_story; callers use EasySerializer.
#include <string>

#include "story/EasySerializer.h"

namespace storyformat {

std::string WriteRecords(const RecordTree& root);

}  // namespace storyformat
