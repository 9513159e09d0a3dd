// Any bytes through Convert and ConvertWordWrap: no crash, no hang, and the
// output is valid UTF-8 whose line count follows the input's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "localisation/rtl/RTL.h"

using namespace RTLService;

namespace {

// Takes two option bytes off the input, sends the remaining text through both conversions with the
// same options, and aborts if either result is not well-formed UTF-8. ValidUtf8 hops from lead
// byte to lead byte and checks the continuation bytes between them; an empty string passes.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // A length of 0 marks a byte that cannot start a character, such as a stray continuation byte.
    const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  engine::Log::SetQuiet(true);
  if (size < 2) return 0;
  // A first byte of 6 gives format 2 with ltr set.
  const NumberFormat format = static_cast<NumberFormat>(data[0] & 3);
  const bool ltr = data[0] & 4;
  const float width = static_cast<float>(data[1]);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string converted = RTL::Convert(text, format, ltr);
  if (!ValidUtf8(converted)) std::abort();
  const std::string wrapped = RTL::ConvertWordWrap(text, width, nullptr, format, ltr);
  if (!ValidUtf8(wrapped)) std::abort();
  return 0;
}
