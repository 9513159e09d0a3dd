#pragma once
// UTF-8 to code points and back, shared by text layout, shaping and case mapping.
#include <string>
#include <string_view>

namespace engine {

// Malformed, overlong, surrogate and out-of-range sequences become U+FFFD, one
// per bad lead byte. Returns false when anything was replaced.
bool DecodeUtf8(std::string_view s, std::u32string& out);
std::u32string DecodeUtf8(std::string_view s);

void AppendUtf8(char32_t c, std::string& out);
std::string EncodeUtf8(std::u32string_view s);

}  // namespace engine
