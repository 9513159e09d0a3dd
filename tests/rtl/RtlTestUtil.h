#pragma once
// Code-point helpers for the shaper tests.
#include <string>
#include <string_view>

#include "engine/core/Utf8.h"

namespace rtltest {

inline std::string Utf8(std::u32string_view s) { return engine::EncodeUtf8(s); }
inline std::u32string Utf32(std::string_view s) { return engine::DecodeUtf8(s); }

// "U+FE8F U+0020 ..." for readable failure messages.
inline std::string Codes(std::u32string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char32_t c : s) {
    if (!out.empty()) out += ' ';
    out += "U+";
    std::string h;
    for (char32_t v = c; v > 0 || h.size() < 4; v >>= 4) h.insert(h.begin(), hex[v & 0xF]);
    out += h;
  }
  return out;
}

}  // namespace rtltest
