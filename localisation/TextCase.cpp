/*
 * Converts case by decoding UTF-8 into code points, mapping them one by one and encoding them
 * again. One code point gives one code point, so ß does not become SS; malformed bytes come out as
 * U+FFFD.
 */
#include "localisation/TextCase.h"

#include <locale.h>
#include <wctype.h>

#include <string_view>

#include "engine/core/Utf8.h"

namespace localisation::text_case {
namespace {

// glibc's C.UTF-8 carries the full Unicode simple case mapping and no language rules.
locale_t invariant() {
  // Created once and kept; null if the locale cannot be made, in which case mapOne uses its own
  // ranges.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

// Reads one code point at i and moves i past it, by one byte at least, so mapAll's loop ends on
// malformed input too. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
char32_t decode(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if ((c & 0xE0) == 0xC0 && cont(1)) {
    char32_t v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
    i += 2;
    // Rejects overlong forms: C1 81 would decode to 0x41, which a single byte can hold.
    return v >= 0x80 ? v : 0xFFFD;
  }
  if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    char32_t v = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
    i += 3;
    return v >= 0x800 && (v < 0xD800 || v > 0xDFFF) ? v : 0xFFFD;
  }
  if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    char32_t v = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
    i += 4;
    return v >= 0x10000 && v <= 0x10FFFF ? v : 0xFFFD;
  }
  i += 1;
  return 0xFFFD;
}

char32_t mapOne(char32_t c, bool upper) {
  if (locale_t l = invariant()) {
    wint_t w = static_cast<wint_t>(c);
    return static_cast<char32_t>(upper ? towupper_l(w, l) : towlower_l(w, l));
  }
  // Without the locale: ASCII and Latin-1 still map.
  if (upper) {
    // Small letters lie 0x20 above their capitals here; 0xF7 is the division sign and has no case.
    // The capital of 0xFF is 0x178, outside the range, hence its own line.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
  } else {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;
  }
  return c;
}

std::string mapAll(const std::string& s, bool upper, size_t upperCount = 0) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0, n = 0;
  while (i < s.size()) {
    char32_t c = decode(s, i);
    engine::AppendUtf8(mapOne(c, upper || n < upperCount), out);
    ++n;
  }
  return out;
}
}  // namespace

std::string ToUpper(const std::string& utf8) { return mapAll(utf8, true); }
std::string ToLower(const std::string& utf8) { return mapAll(utf8, false); }
std::string SentenceCase(const std::string& utf8) { return mapAll(utf8, false, 1); }

}  // namespace localisation::text_case
