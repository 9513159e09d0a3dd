/*
 * Converts between UTF-8 bytes and code points. Decoding never fails outright: bad input turns
 * into U+FFFD and decoding goes on at the next byte, while encoding picks the sequence length from
 * the size of the code point.
 */
#include "engine/core/Utf8.h"

namespace engine {

bool DecodeUtf8(std::string_view in, std::u32string& out) {
  out.clear();
  // Each code point uses up at least one byte, so this is enough for the whole output.
  out.reserve(in.size());
  bool clean = true;
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    // Smallest code point that needs this length; anything below it is an overlong form. C0 80
    // decodes to 0, which is under 0x80, and is rejected.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    }
    // len stays 0 for a stray continuation byte; the second test catches a sequence cut off by the
    // end of the input.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      // C3 A9 starts with cp 3 and becomes (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      clean = false;
      // Only one byte is skipped, so a valid character right after a broken sequence survives: E2
      // 82 41 gives two U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  // A U+FFFD properly encoded in the input does not count as a replacement.
  return clean;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  DecodeUtf8(s, out);
  return out;
}

// U+20AC falls in the three-byte branch and gives E2 82 AC. The last branch takes everything from
// 0x10000 up, so c must not exceed 0x10FFFF.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view in) {
  std::string out;
  out.reserve(in.size() * 2);
  for (char32_t c : in) AppendUtf8(c, out);
  return out;
}

}  // namespace engine
