/*
 * Turns text in logical order into the characters, left to right, that a renderer without Arabic
 * shaping can draw. Convert decodes and splits the text; each line is reversed and its letters get
 * their joined forms in ShapeLine, then WordStage restores the left-to-right pieces and lays out
 * the words. ConvertWordWrap runs the same line conversion and then breaks lines where the current
 * TextMeasurer sees the cursor move down. The options of a call, the last form chosen and the
 * measurer live in unlocked static state, so conversions must not run at the same time.
 */
#include "localisation/rtl/RTL.h"

#include <algorithm>
#include <array>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace RTLService {

// Options of the running conversion, set by Convert and ConvertWordWrap before any line is
// processed; ShapeAt reads the first and WordStage the second.
NumberFormat RTL::s_numberFormat = NumberFormat::Context;
bool RTL::s_isLTRContext = false;

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kLam = 0x0644;
constexpr char32_t kHamza = 0x0621;
constexpr char32_t kTatweel = 0x0640;
constexpr char32_t kGodLigature = 0xFDF2;

// ---------------------------------------------------------------- UTF-8

using engine::EncodeUtf8;

std::u32string Decode(std::string_view in) {
  std::u32string out;
  if (!engine::DecodeUtf8(in, out)) engine::Log::Warning("RTL: invalid UTF-8 in text, bytes replaced by U+FFFD");
  return out;
}

// ---------------------------------------------------------------- character classes

constexpr char32_t kPunctuation[] = {
    0x00AB, 0x00BB, 0x005D, 0x002C, 0x003C, 0x002F, 0x003E, 0x0060, 0x007E, 0x0021, 0x0040, 0x0023, 0x0024, 0x0025,
    0x005E, 0x0026, 0x002A, 0x0028, 0x0029, 0x005F, 0x002B, 0x002E, 0x00F7, 0x00D7, 0x003D, 0x003A, 0x002D, 0x005C,
    0x007C, 0x005B, 0x007D, 0x007B, 0x003F, 0x060C, 0xFD3E, 0xFD3F, 0x06DD, 0x06DE, 0x061F, 0x003B, 0x0027, 0x0022,
    0x061B, 0x0640, 0x066C, 0x066B, 0x060D, 0x066A, 0x061E, 0x066D, 0x06E9, 0x060E, 0x060F, 0xFDFB, 0xFDFA, 0x200E,
};
static_assert(std::size(kPunctuation) == 56);

struct Range {
  char32_t first, last;
};
constexpr Range kDiacritics[] = {
    {0x0590, 0x0595}, {0x0597, 0x059C}, {0x059E, 0x05C7}, {0x0610, 0x0615}, {0x0617, 0x061A},
    {0x064B, 0x0654}, {0x0656, 0x065F}, {0x0670, 0x0670}, {0x0674, 0x0674}, {0x06D6, 0x06DC},
    {0x06DF, 0x06E8}, {0x06EA, 0x06ED}, {0xFE70, 0xFE74}, {0xFE76, 0xFE7F},
};

// Letters that join only to the right (plus the maddah mark).
constexpr char32_t kNonJoiningLetters[] = {
    0x062F,
    0x0688,
    0x0627,
    0x0623,
    0xFE83,
    0x0672,
    0x0673,
    0xFE87,
    0x0625,
    0xFE8D,
    0x0653,
    0xFE81,
    0x0622,
    0x0671,
    0x0675,
    0x0676,
    0x0677,
    0x0630,
    0x0631,
    0x0632,
    0x0698,
    0x0648,
    0x0624,
    0x0621,
    0x0691,
    0xFB9E,
    0x0773,
    0x0774,
    0xEBA4,
    // Further right-joining letters and presentation forms: a letter after
    // them must not reach back for a join they cannot give.
    0x0689,
    0x0693,
    0x06C6,
    0x06D2,
    0x06D3,
    0x06D5,
    0xFB50,
    0xFB82,
    0xFB84,
    0xFB86,
    0xFB88,
    0xFB8C,
    0xFBA4,
    0xFBAE,
    0xFBB0,
    0xFBD7,
    0xFBD9,
    0xFBDB,
    0xFBDE,
    0xFBE0,
    0xFBE2,
    0xFBEA,
    0xFBEC,
    0xFBEE,
    0xFBF0,
    0xFBF2,
    0xFBF4,
    0xFC5D,
    0xFD3D,
};

enum : std::uint8_t {
  kFlagPunct = 1,
  kFlagDiacritic = 2,
  kFlagNonJoiningLetter = 4,
};

// Builds a byte of flags for each code point below 0x10000 at compile time. Bits are or-ed in
// because a code point can be in several lists: 0x0653 is both a mark and a non-joining letter.
constexpr std::array<std::uint8_t, 0x10000> MakeFlags() {
  std::array<std::uint8_t, 0x10000> flags{};
  for (char32_t c : kPunctuation) flags[c] |= kFlagPunct;
  for (const Range& r : kDiacritics)
    for (char32_t c = r.first; c <= r.last; ++c) flags[c] |= kFlagDiacritic;
  for (char32_t c : kNonJoiningLetters) flags[c] |= kFlagNonJoiningLetter;
  return flags;
}
constexpr std::array<std::uint8_t, 0x10000> kFlags = MakeFlags();

// The bound check comes first, as the table ends at 0xFFFF; an emoji such as 0x1F600 has no flags.
inline bool HasFlag(char32_t c, std::uint8_t flag) { return c < 0x10000 && (kFlags[c] & flag); }

// Tests whole blocks, so digits such as 0x0660 and the comma 0x060C pass as well. Code that wants
// letters has to sort out punctuation and digits first, as ClassifyWord does.
inline bool IsRTLChar(char32_t c) {
  return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
inline bool IsRTLDigit(char32_t c) { return (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9); }
inline bool IsLTRDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool IsDigit(char32_t c) { return IsLTRDigit(c) || IsRTLDigit(c); }
inline bool IsPunct(char32_t c) { return HasFlag(c, kFlagPunct); }
inline bool IsMark(char32_t c) { return HasFlag(c, kFlagDiacritic); }

// The tatweel is listed with the punctuation, yet it exists to carry joins.
inline bool NonJoining(char32_t c) {
  if (c == kTatweel) return false;
  return !IsRTLChar(c) || IsDigit(c) || HasFlag(c, kFlagPunct | kFlagNonJoiningLetter);
}

// Needed because a reversed line would otherwise show an opening bracket where a closing one
// belongs. FixRuns also uses Mirror(c) != c as its test for brackets.
char32_t Mirror(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
  }
}

// ---------------------------------------------------------------- letter table

struct Forms {
  // Forms for a letter joined to neither neighbour, to the next, to both and to the previous one.
  // Letters that cannot join the next one repeat forms: alef has 0xFE8D as isolated and initial,
  // 0xFE8E as medial and final.
  char32_t letter, isolated, initial, medial, final;
};

constexpr Forms kLetters[] = {
    {0x0622, 0xFE81, 0xFE81, 0xFE82, 0xFE82}, {0x0623, 0xFE83, 0xFE83, 0xFE84, 0xFE84},
    {0x0624, 0xFE85, 0xFE85, 0xFE86, 0xFE86}, {0x0625, 0xFE87, 0xFE87, 0xFE88, 0xFE88},
    {0x0626, 0xFE89, 0xFE8B, 0xFE8C, 0xFE8A}, {0x0627, 0xFE8D, 0xFE8D, 0xFE8E, 0xFE8E},
    {0x0628, 0xFE8F, 0xFE91, 0xFE92, 0xFE90}, {0x0629, 0xFE93, 0xFEEB, 0xFEEC, 0xFE94},
    {0x062A, 0xFE95, 0xFE97, 0xFE98, 0xFE96}, {0x062B, 0xFE99, 0xFE9B, 0xFE9C, 0xFE9A},
    {0x062C, 0xFE9D, 0xFE9F, 0xFEA0, 0xFE9E}, {0x062D, 0xFEA1, 0xFEA3, 0xFEA4, 0xFEA2},
    {0x062E, 0xFEA5, 0xFEA7, 0xFEA8, 0xFEA6}, {0x062F, 0xFEA9, 0xFEA9, 0xFEAA, 0xFEAA},
    {0x0630, 0xFEAB, 0xFEAB, 0xFEAC, 0xFEAC}, {0x0631, 0xFEAD, 0xFEAD, 0xFEAE, 0xFEAE},
    {0x0632, 0xFEAF, 0xFEAF, 0xFEB0, 0xFEB0}, {0x0633, 0xFEB1, 0xFEB3, 0xFEB4, 0xFEB2},
    {0x0634, 0xFEB5, 0xFEB7, 0xFEB8, 0xFEB6}, {0x0635, 0xFEB9, 0xFEBB, 0xFEBC, 0xFEBA},
    {0x0636, 0xFEBD, 0xFEBF, 0xFEC0, 0xFEBE}, {0x0637, 0xFEC1, 0xFEC3, 0xFEC4, 0xFEC2},
    {0x0638, 0xFEC5, 0xFEC7, 0xFEC8, 0xFEC6}, {0x0639, 0xFEC9, 0xFECB, 0xFECC, 0xFECA},
    {0x063A, 0xFECD, 0xFECF, 0xFED0, 0xFECE}, {0x0641, 0xFED1, 0xFED3, 0xFED4, 0xFED2},
    {0x0642, 0xFED5, 0xFED7, 0xFED8, 0xFED6}, {0x0643, 0xFED9, 0xFEDB, 0xFEDC, 0xFEDA},
    {0x0644, 0xFEDD, 0xFEDF, 0xFEE0, 0xFEDE}, {0x0645, 0xFEE1, 0xFEE3, 0xFEE4, 0xFEE2},
    {0x0646, 0xFEE5, 0xFEE7, 0xFEE8, 0xFEE6}, {0x0647, 0xFEE9, 0xFEEB, 0xFEEC, 0xFEEA},
    {0x0648, 0xFEED, 0xFEED, 0xFEEE, 0xFEEE}, {0x0649, 0xFEEF, 0xFEF3, 0xFEF4, 0xFEF0},
    {0x064A, 0xFEF1, 0xFEF3, 0xFEF4, 0xFEF2}, {0x0672, 0xFE83, 0xFE83, 0xFE84, 0xFE84},
    {0x0673, 0xFE87, 0xFE87, 0xFE88, 0xFE88}, {0x0679, 0xFB66, 0xFB68, 0xFB69, 0xFB67},
    {0x067C, 0xFE95, 0xFE97, 0xFE98, 0xFE96}, {0x067E, 0xFB56, 0xFB58, 0xFB59, 0xFB57},
    {0x0686, 0xFB7A, 0xFB7C, 0xFB7D, 0xFB7B}, {0x0689, 0xFEA9, 0xFEA9, 0xFEAA, 0xFEAA},
    {0x0693, 0xFEAD, 0xFEAD, 0xFEAE, 0xFEAE}, {0x0698, 0xFB8A, 0xFB8A, 0xFB8B, 0xFB8B},
    {0x06A9, 0xFED9, 0xFEDB, 0xFEDC, 0xFEDA}, {0x06AB, 0xFED9, 0xFEDB, 0xFEDC, 0xFEDA},
    {0x06AF, 0xFB92, 0xFB94, 0xFB95, 0xFB93}, {0x06BA, 0xFB9E, 0xFB9E, 0xFB9F, 0xFB9F},
    {0x06BC, 0xFEE5, 0xFEE7, 0xFEE8, 0xFEE6}, {0x06BE, 0xFBAA, 0xFBAC, 0xFBAD, 0xFBAB},
    {0x06C1, 0xFBA6, 0xFBA8, 0xFBA9, 0xFBA7}, {0x06C6, 0xFBD9, 0xFBD9, 0xFBDA, 0xFBDA},
    {0x06CC, 0xFEEF, 0xFEF3, 0xFEF4, 0xFEF0}, {0x06CE, 0x06CE, 0xFBFE, 0xFBFF, 0xFBFD},
    {0x06D2, 0xFBAE, 0xFBAE, 0xFBAF, 0xFBAF}, {0x06D3, 0xFBB0, 0xFBB0, 0xFBB1, 0xFBB1},
    {0x06D5, 0xFBA6, 0xFBA6, 0xFBAB, 0xFBAB}, {0xE6BE, 0xFBAA, 0xFBAC, 0xFBAD, 0xFBAB},
    {0xEBA4, 0xFBA4, 0xFBA4, 0xFBA4, 0xFBA5}, {0xFB50, 0xFB50, 0xFB50, 0xFB51, 0xFB51},
    {0xFB52, 0xFB52, 0xFB54, 0xFB55, 0xFB53}, {0xFB5A, 0xFB5A, 0xFB5C, 0xFB5D, 0xFB5B},
    {0xFB5E, 0xFB5E, 0xFB60, 0xFB61, 0xFB5F}, {0xFB62, 0xFB62, 0xFB64, 0xFB65, 0xFB63},
    {0xFB66, 0xFB66, 0xFB68, 0xFB69, 0xFB67}, {0xFB6A, 0xFB6A, 0xFB6C, 0xFB6D, 0xFB6B},
    {0xFB6E, 0xFB6E, 0xFB70, 0xFB71, 0xFB6F}, {0xFB72, 0xFB72, 0xFB74, 0xFB75, 0xFB73},
    {0xFB76, 0xFB76, 0xFB78, 0xFB79, 0xFB77}, {0xFB7E, 0xFB7E, 0xFB80, 0xFB81, 0xFB7F},
    {0xFB82, 0xFB82, 0xFB82, 0xFB83, 0xFB83}, {0xFB84, 0xFB84, 0xFB84, 0xFB85, 0xFB85},
    {0xFB86, 0xFB86, 0xFB86, 0xFB87, 0xFB87}, {0xFB88, 0xFB88, 0xFB88, 0xFB89, 0xFB89},
    {0xFB8C, 0xFB8C, 0xFB8C, 0xFB8D, 0xFB8D}, {0xFB8E, 0xFB8E, 0xFB90, 0xFB91, 0xFB8F},
    {0xFB96, 0xFB96, 0xFB98, 0xFB99, 0xFB97}, {0xFB9A, 0xFB9A, 0xFB9C, 0xFB9D, 0xFB9B},
    {0xFB9E, 0xFB9E, 0xFB9E, 0xFB9F, 0xFB9F}, {0xFBA0, 0xFBA0, 0xFBA2, 0xFBA3, 0xFBA1},
    {0xFBA4, 0xFBA4, 0xFBA4, 0xFBA5, 0xFBA5}, {0xFBA6, 0xFBA6, 0xFBA8, 0xFBA9, 0xFBA7},
    {0xFBAA, 0xFBAA, 0xFBAC, 0xFBAD, 0xFBAB}, {0xFBAE, 0xFBAE, 0xFBAE, 0xFBAF, 0xFBAF},
    {0xFBB0, 0xFBB0, 0xFBB0, 0xFBB1, 0xFBB1}, {0xFBD3, 0xFBD3, 0xFBD5, 0xFBD6, 0xFBD4},
    {0xFBD7, 0xFBD7, 0xFBD7, 0xFBD8, 0xFBD8}, {0xFBD9, 0xFBD9, 0xFBD9, 0xFBDA, 0xFBDA},
    {0xFBDB, 0xFBDB, 0xFBDB, 0xFBDC, 0xFBDC}, {0xFBDE, 0xFBDE, 0xFBDE, 0xFBDF, 0xFBDF},
    {0xFBE0, 0xFBE0, 0xFBE0, 0xFBE1, 0xFBE1}, {0xFBE2, 0xFBE2, 0xFBE2, 0xFBE3, 0xFBE3},
    {0xFBE4, 0xFBE4, 0xFBE6, 0xFBE7, 0xFBE5}, {0xFBE8, 0xFEEF, 0xFBE8, 0xFBE9, 0xFEF0},
    {0xFBEA, 0xFBEA, 0xFBEA, 0xFBEB, 0xFBEB}, {0xFBEC, 0xFBEC, 0xFBEC, 0xFBED, 0xFBED},
    {0xFBEE, 0xFBEE, 0xFBEE, 0xFBEF, 0xFBEF}, {0xFBF0, 0xFBF0, 0xFBF0, 0xFBF1, 0xFBF1},
    {0xFBF2, 0xFBF2, 0xFBF2, 0xFBF3, 0xFBF3}, {0xFBF4, 0xFBF4, 0xFBF4, 0xFBF5, 0xFBF5},
    {0xFBF6, 0xFBF6, 0xFBF8, 0xFBF8, 0xFBF7}, {0xFBF9, 0xFBF9, 0xFBFB, 0xFBF8, 0xFBFA},
    {0xFBFC, 0xFBFC, 0xFBFE, 0xFBFF, 0xFBFD}, {0xFC5D, 0xFC5D, 0xFC5D, 0xFC90, 0xFC90},
    {0xFD3D, 0xFD3D, 0xFD3D, 0xFD3C, 0xFD3C}, {0xFE81, 0xFE81, 0xFE81, 0xFE82, 0xFE82},
    {0xFE83, 0xFE83, 0xFE83, 0xFE84, 0xFE84}, {0xFE87, 0xFE87, 0xFE87, 0xFE88, 0xFE88},
    {0xFE8D, 0xFE8D, 0xFE8D, 0xFE8E, 0xFE8E},
};

// Row number + 1 of every handled letter, 0 for the rest.
constexpr std::array<std::uint8_t, 0x10000> MakeLetterIndex() {
  static_assert(std::size(kLetters) < 255);
  std::array<std::uint8_t, 0x10000> index{};
  for (size_t i = 0; i < std::size(kLetters); ++i) index[kLetters[i].letter] = static_cast<std::uint8_t>(i + 1);
  return index;
}
constexpr std::array<std::uint8_t, 0x10000> kLetterIndex = MakeLetterIndex();

inline const Forms* FindForms(char32_t c) {
  if (c >= 0x10000) return nullptr;
  const std::uint8_t i = kLetterIndex[c];
  return i ? &kLetters[i - 1] : nullptr;
}

// Gives the isolated ligature of lam with this alef, or 0 if the character is no such alef. The
// joined form is the next code point, 0xFEFB to 0xFEFC, which ChooseForm reaches by adding one.
char32_t LamAlefLigature(char32_t alef) {
  switch (alef) {
    case 0x0622:
    case 0xFE81: return 0xFEF5;
    case 0x0623:
    case 0x0672:
    case 0xFE83: return 0xFEF7;
    case 0x0625:
    case 0x0673:
    case 0xFE87: return 0xFEF9;
    case 0x0627:
    case 0xFE8D: return 0xFEFB;
    default: return 0;
  }
}

// Digits already in the wanted script pass unchanged, and Context changes none. Arabic turns '3'
// into 0x0663; English turns 0x0663 or 0x06F3 into '3'.
char32_t ConvertDigit(char32_t c, NumberFormat format) {
  switch (format) {
    case NumberFormat::Arabic: return IsLTRDigit(c) ? 0x0660 + (c - U'0') : c;
    case NumberFormat::Farsi:
      if (!IsLTRDigit(c)) return c;
      // Only 4, 5 and 6 have their own shapes in Persian, so '5' becomes 0x06F5 while '7' becomes
      // 0x0667.
      return (c >= U'4' && c <= U'6') ? 0x06F0 + (c - U'0') : 0x0660 + (c - U'0');
    case NumberFormat::English:
      if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);
      if (c >= 0x06F0 && c <= 0x06F9) return U'0' + (c - 0x06F0);
      return c;
    case NumberFormat::Context: break;
  }
  return c;
}

// ---------------------------------------------------------------- character stage

enum class Form : std::uint8_t { None, Begin, Middle, End };

// Form chosen for the last letter shaped, i.e. the logically next one: whether
// it reaches back for a join. Cleared at every line start and space.
Form s_lastForm = Form::None;

void Record(Form f) { s_lastForm = f; }

// `list` holds the line in reverse order: list[i + 1] is the logically previous
// character, list[i - 1] the logically next one. Marks are skipped both ways,
// since they sit on a letter without changing how it joins.
class Shaper {
 public:
  explicit Shaper(std::u32string& list) : m_list(list), n_(list.size()) {}

  std::u32string Run() {
    s_lastForm = Form::None;
    std::u32string out;
    out.reserve(n_);
    // Walks from the logically last character to the first, so the form of the following letter is
    // known when a letter is shaped. ShapeAt may advance i itself: a lam and alef give one output
    // character.
    for (size_t i = 0; i < n_; ++i) out.push_back(ShapeAt(i));
    return out;
  }

 private:
  bool Blank(size_t pos) const { return pos >= n_ || m_list[pos] == kSpace; }

  // First position after `pos` (logically before it) that is not a mark; n_ when none.
  size_t Previous(size_t pos) const {
    size_t p = pos + 1;
    while (p < n_ && IsMark(m_list[p])) ++p;
    return p;
  }
  // First position before `pos` (logically after it) that is not a mark; n_ when none.
  size_t Next(size_t pos) const {
    size_t p = pos;
    while (p > 0) {
      --p;
      if (!IsMark(m_list[p])) return p;
    }
    return n_;
  }
  bool JoinsForward(size_t pos) const { return !Blank(pos) && !NonJoining(m_list[pos]); }

  char32_t ShapeAt(size_t& i) {
    const char32_t c = m_list[i];
    if (c == kSpace) {
      s_lastForm = Form::None;
      return kSpace;
    }
    // The table comes first; what has no row and is neither digit nor hamza, such as marks, Latin
    // letters and punctuation, passes unchanged. A mark leaves s_lastForm alone, so the join
    // carries on beneath it.
    if (const Forms* forms = FindForms(c)) return ChooseForm(i, *forms);
    if (IsDigit(c)) return ConvertDigit(c, RTL::s_numberFormat);
    if (c == kHamza) return 0xFE80;
    return c;
  }

  // Picks the form from both neighbours. For beh, alef, beh the list is walked from the end: the
  // last beh follows an alef, which gives no join, and stays isolated (0xFE8F); the alef is joined
  // to the first beh and ends (0xFE8E); the first beh has a blank before it and begins (0xFE91).
  char32_t ChooseForm(size_t& i, const Forms& forms) {
    const size_t prev = Previous(i);
    const size_t next = Next(i);
    const bool prevBlank = Blank(prev);
    const bool nextBlank = Blank(next);
    const bool previousJoins = JoinsForward(prev);
    // The next letter joins back if it was given a medial or final form. A tatweel has no row and
    // records no form, so it is tested by itself.
    const bool nextJoins =
        !nextBlank && (s_lastForm == Form::End || s_lastForm == Form::Middle || m_list[next] == kTatweel);

    // Lam is the logically previous neighbour of alef; a mark between the two prevents the
    // ligature, as only the adjacent cell is tested. In seen, lam, alef, meem the seen joins onto
    // the lam, so 0xFEFB is raised to 0xFEFC.
    if (i + 1 < n_ && m_list[i + 1] == kLam) {
      if (char32_t ligature = LamAlefLigature(m_list[i])) {
        if (JoinsForward(Previous(i + 1))) ++ligature;
        // Both cells get the ligature, so that the letter before the lam finds a neighbour that is
        // not blank; the extra ++i then skips the lam's cell, which would otherwise be output as a
        // second ligature.
        m_list[i] = ligature;
        m_list[i + 1] = ligature;
        Record(Form::End);
        ++i;
        return ligature;
      }
    }

    if (!nextBlank && prevBlank) {
      Record(Form::Begin);
      return forms.initial;
    }
    if (!nextBlank && nextJoins && !previousJoins) {
      Record(Form::Begin);
      return forms.initial;
    }
    if (!NonJoining(forms.letter) && nextJoins && previousJoins) {
      Record(Form::Middle);
      return forms.medial;
    }
    // Nothing is recorded here: s_lastForm is None or Begin at this point, and neither reaches
    // back for a join.
    if (!previousJoins) return forms.isolated;
    Record(Form::End);
    return forms.final;
  }

  std::u32string& m_list;
  const size_t n_;
};

// The word for God, as the shaper leaves it (display order).
bool IsGodWord(std::u32string_view w) {
  if (w.size() != 3 && w.size() != 4) return false;
  if (w[0] != 0xFE94 && w[0] != 0xFEEA) return false;
  if (w[1] != 0xFEE0 || w[2] != 0xFEDF) return false;
  if (w.size() == 3) return true;
  switch (w[3]) {
    case 0x0627:
    case 0xFE8D:
    case 0x0623:
    case 0xFE83:
    case 0x0672: return true;
    default: return false;
  }
}

// Shapes and reverses a line; the words come out logically last first, each in display order.
std::vector<std::u32string> ShapeLine(std::u32string_view line) {
  std::u32string list(line.rbegin(), line.rend());
  const std::u32string shaped = Shaper(list).Run();
  std::vector<std::u32string> words;
  size_t start = 0;
  // Runs one step past the end to close the last word. Adjacent spaces produce empty words, which
  // are kept: a and b with two spaces between them give "b", "" and "a".
  for (size_t i = 0; i <= shaped.size(); ++i) {
    if (i == shaped.size() || shaped[i] == kSpace) {
      std::u32string_view w(shaped.data() + start, i - start);
      words.emplace_back(IsGodWord(w) ? std::u32string(1, kGodLigature) : std::u32string(w));
      start = i + 1;
    }
  }
  return words;
}

// ---------------------------------------------------------------- word stage

struct WordClass {
  bool hasRTLChar = false, hasRTLNum = false, hasLTRChar = false, hasLTRNum = false, hasPunctuation = false;
  bool isRTLMath = false, isEngMath = false, isAllLTR = false, isAllRTL = false;
  bool isAllPunctuation = false, isRTLNumber = false;
};

// Counts each character in one class, so the order of tests matters: 0x060C is punctuation and
// 0x0665 a digit, though both pass IsRTLChar. Marks count as right-to-left letters.
WordClass ClassifyWord(std::u32string_view w) {
  size_t punct = 0, ltrDigit = 0, rtlDigit = 0, rtlChar = 0, ltrChar = 0;
  for (char32_t c : w) {
    if (IsPunct(c))
      ++punct;
    else if (IsLTRDigit(c))
      ++ltrDigit;
    else if (IsRTLDigit(c))
      ++rtlDigit;
    else if (IsRTLChar(c))
      ++rtlChar;
    else
      ++ltrChar;
  }
  WordClass k;
  k.hasRTLChar = rtlChar > 0;
  k.hasRTLNum = rtlDigit > 0;
  k.hasLTRChar = ltrChar > 0;
  k.hasLTRNum = ltrDigit > 0;
  k.hasPunctuation = punct > 0;
  const bool letters = rtlChar > 0 || ltrChar > 0;
  const bool digits = rtlDigit > 0 || ltrDigit > 0;
  // A word of nothing but punctuation satisfies both math tests. "12/5" is isEngMath alone,
  // whereas a bare "2024" is neither, having no punctuation.
  k.isRTLMath = punct > 0 && !letters && ltrDigit == 0;
  k.isEngMath = punct > 0 && !letters && rtlDigit == 0;
  k.isAllLTR = ltrChar > 0 && rtlChar == 0 && !digits;
  k.isAllRTL = rtlChar > 0 && ltrChar == 0 && !digits;
  k.isAllPunctuation = punct == w.size();
  k.isRTLNumber = rtlDigit > 0 && !letters && ltrDigit == 0 && punct == 0;
  return k;
}

bool IsMathOperator(char32_t c) {
  switch (c) {
    case U'+':
    case U'-':
    case U'*':
    case U'/':
    case U'^':
    case U'%':
    case U'=':
    case U'\\':
    case 0x00F7:
    case 0x00D7: return true;
    default: return false;
  }
}

// Accepts a word with an operator that has characters on both sides, provided no Arabic letter
// stands before an operator. "a=5" arrives reversed as "5=a" and leaves as "a=5". An operator at
// either end of the word does not count; `formula` is written only on success.
bool TryFormula(std::u32string_view w, std::u32string& formula) {
  bool found = false;
  size_t chunkStart = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const char32_t c = w[i];
    if (!IsMathOperator(c) || !IsPunct(c) || i == 0 || i + 1 == w.size()) continue;
    for (size_t k = chunkStart; k < i; ++k) {
      if (!(IsRTLDigit(w[k]) || !IsRTLChar(w[k]))) return false;
    }
    found = true;
    chunkStart = i + 1;
  }
  if (!found) return false;
  formula.assign(w.rbegin(), w.rend());
  return true;
}

// Cuts a word into runs so that left-to-right pieces read in their own order.
std::u32string FixRuns(std::u32string_view w, bool nextWordStartsWithRTL) {
  enum class Run { None, Plus, L, R };
  std::u32string out;
  out.reserve(w.size());
  Run run = Run::None;
  size_t lStart = 0;  // where the current L run begins in `out`; reversed when it ends
  // An L run is collected backwards, because the word arrives reversed, and is turned round as a
  // whole when it ends. A word of beh followed by "abc" arrives as "cba" plus beh and leaves as
  // "abc" plus beh.
  auto closeRun = [&] {
    if (run == Run::L) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(lStart), out.end());
  };
  auto startRun = [&](Run r) {
    closeRun();
    run = r;
    lStart = out.size();
  };
  for (char32_t c : w) {
    if (IsPunct(c)) {
      // Brackets are turned and stand apart whatever follows, so that they
      // enclose their word in the middle of a sentence as at its end.
      if (!nextWordStartsWithRTL || Mirror(c) != c) {
        c = Mirror(c);
        if (run != Run::Plus) startRun(Run::Plus);
      }
      out.push_back(c);
    } else if (!IsRTLChar(c) || (IsRTLDigit(c) && run == Run::L)) {
      if (run != Run::L) startRun(Run::L);
      out.push_back(c);
    } else {
      if (run != Run::R) startRun(Run::R);
      out.push_back(c);
    }
  }
  closeRun();
  return out;
}

// Collects sections and the result without quadratic prepends.
class LineBuilder {
 public:
  explicit LineBuilder(bool ltrContext) : ltrContext_(ltrContext) {}

  // Words arrive logically last first, which is already the left-to-right screen order of
  // right-to-left text, so they are appended. Words of a left-to-right phrase have to be turned
  // round: arriving as B, world, hello, A, with A and B Arabic, they give the pieces B, "hello
  // world" and A.
  void AddRight(std::u32string word) {
    if (mode_ != 'R' && !sectionL_.empty()) Flush(sectionL_, true);
    sectionR_.push_back(std::move(word));
    mode_ = 'R';
  }
  void AddLeft(std::u32string word) {
    if (mode_ != 'L' && !sectionR_.empty()) Flush(sectionR_, false);
    sectionL_.push_back(std::move(word));  // prepended: reversed when flushed
    mode_ = 'L';
  }

  std::u32string Finish() {
    if (!sectionL_.empty()) Flush(sectionL_, true);
    if (!sectionR_.empty()) Flush(sectionR_, false);
    if (ltrContext_) std::reverse(pieces_.begin(), pieces_.end());
    std::u32string result;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      if (i > 0) result.push_back(kSpace);
      result += pieces_[i];
    }
    return result;
  }

 private:
  void Flush(std::vector<std::u32string>& section, bool prepended) {
    if (prepended) std::reverse(section.begin(), section.end());
    std::u32string joined;
    for (size_t i = 0; i < section.size(); ++i) {
      if (i > 0) joined.push_back(kSpace);
      joined += section[i];
    }
    section.clear();
    pieces_.push_back(std::move(joined));
  }

  bool ltrContext_;
  char mode_ = 0;
  std::vector<std::u32string> sectionR_;
  std::vector<std::u32string> sectionL_;
  // In order of flushing; a left-to-right context puts each before the previous ones.
  std::vector<std::u32string> pieces_;
};

std::u32string WordStage(std::vector<std::u32string>& words, std::u32string_view inputLine) {
  const bool rtlContext = !RTL::s_isLTRContext;
  // Adjacent or outer spaces left empty words; putting a space in them makes words[k][0] below
  // valid.
  for (std::u32string& w : words)
    if (w.empty()) w.assign(1, kSpace);

  // Index 0 is a word's leftmost character on screen, that is, its logically last one, since
  // ShapeLine reversed the line.
  auto beginsRTL = [&](size_t k) { return IsRTLChar(words[k][0]); };
  auto beginsPunct = [&](size_t k) { return IsPunct(words[k][0]); };
  auto beginsDigit = [&](size_t k) { return IsDigit(words[k][0]); };

  // stop[j]: the nearest word at or below j that ends a walk over punctuation words; -1 if none.
  std::vector<std::ptrdiff_t> stop(words.size(), -1);
  // Filled in one pass from the entry before, so long runs of punctuation do not cost a walk per
  // word. A word starting with 0x060C stops the walk, as that comma is also a right-to-left
  // character.
  for (size_t j = 0; j < words.size(); ++j) {
    const bool passes = beginsPunct(j) && !beginsRTL(j);
    stop[j] = passes ? (j > 0 ? stop[j - 1] : -1) : static_cast<std::ptrdiff_t>(j);
  }

  LineBuilder line(!rtlContext);
  for (size_t k = 0; k < words.size(); ++k) {
    std::u32string& w = words[k];
    bool nextStartsRTL = false;
    bool edgeStep = false;
    if (k >= 1) {
      // The list is logically last first, so k - 1 is the word that follows in the sentence. If it
      // starts with punctuation, the search goes on through stop to the word where the walk ends,
      // and that one decides the direction. The word at k = 0 has no follower and keeps both flags
      // false.
      const size_t p = k - 1;
      if (beginsRTL(p)) {
        nextStartsRTL = true;
        edgeStep = beginsDigit(p);
      } else {
        std::ptrdiff_t found = -1;
        if (beginsPunct(p) && p >= 1) {
          const std::ptrdiff_t s = stop[p - 1];
          if (s >= 0 && beginsRTL(static_cast<size_t>(s))) found = s;
        }
        if (found >= 0) {
          nextStartsRTL = true;
          edgeStep = beginsDigit(p) || beginsDigit(static_cast<size_t>(found));
        } else {
          edgeStep = beginsDigit(p);
        }
      }
    }

    // Moves punctuation at the end of a word to the side of the number that follows. "abc." before
    // a word of Arabic digits arrives as ".cba", becomes "cba." and, once reversed below, ".abc",
    // with the stop between word and number.
    if (edgeStep && w.size() > 1 && IsPunct(w[0])) {
      const WordClass rest = ClassifyWord(std::u32string_view(w).substr(1));
      if ((rest.isAllLTR && rtlContext && nextStartsRTL) || (rest.isAllRTL && !nextStartsRTL && !rtlContext)) {
        std::rotate(w.begin(), w.begin() + 1, w.end());
      }
    }

    const WordClass kind = ClassifyWord(w);
    std::u32string finalWord;
    // These kinds read left to right as a whole, so one reversal restores them: "12/5" arrives as
    // "5/21".
    if (kind.isRTLMath || kind.isEngMath || kind.isRTLNumber || kind.isAllLTR) {
      finalWord.assign(w.rbegin(), w.rend());
    } else if ((nextStartsRTL && kind.isAllRTL) || !TryFormula(w, finalWord)) {
      // A right-to-left word before more right-to-left text is never tried as a formula.
      finalWord = FixRuns(w, nextStartsRTL);
    }

    // One right-to-left letter or digit is enough to place the whole word on that side. In a
    // right-to-left context, punctuation standing alone before right-to-left text goes there too,
    // so that it does not break the section in two.
    if (kind.hasRTLChar || kind.hasRTLNum || (nextStartsRTL && kind.isAllPunctuation && rtlContext)) {
      line.AddRight(std::move(finalWord));
    } else {
      line.AddLeft(std::move(finalWord));
    }
  }

  std::u32string result = line.Finish();
  // Arabic text with a leading space ends here in two spaces, the joining one and the blank word's
  // own; one of them goes.
  if (!result.empty() && result.back() == kSpace && (inputLine.empty() || inputLine.back() != kSpace))
    result.pop_back();
  return result;
}

std::u32string ConvertLine(std::u32string_view line) {
  if (line.empty()) return {};
  std::vector<std::u32string> words = ShapeLine(line);
  return WordStage(words, line);
}

// Gives one line more than there are line ends: "a\r\nb\n" gives "a", "b" and an empty line. The
// lines are views, so the text must outlive them.
std::vector<std::u32string_view> SplitLines(std::u32string_view text) {
  std::vector<std::u32string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != U'\n') continue;
    size_t end = i;
    if (end > start && text[end - 1] == U'\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::u32string ConvertText(std::u32string_view text) {
  std::u32string out;
  const std::vector<std::u32string_view> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back(U'\n');
    out += ConvertLine(lines[i]);
  }
  return out;
}

// Turns round the order of the words and leaves their letters alone. Empty words are kept, so
// applying it twice gives the line back, doubled spaces included; ConvertWordWrap relies on that.
std::u32string ReverseWordsU(std::u32string_view line) {
  std::vector<std::u32string_view> words;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == kSpace) {
      words.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  std::u32string out;
  out.reserve(line.size());
  for (size_t i = words.size(); i-- > 0;) {
    out += words[i];
    if (i > 0) out.push_back(kSpace);
  }
  return out;
}

// Made on first use and shared by all callers. It is not left null, since SetTextMeasurer puts a
// new default in for a null argument.
std::shared_ptr<const TextMeasurer>& MeasurerSlot() {
  static std::shared_ptr<const TextMeasurer> slot = std::make_shared<FixedAdvanceMeasurer>();
  return slot;
}

std::vector<std::u32string> BreakLinesU(std::u32string_view text, const TextRect& rect, const TextStyle& style) {
  TextStyle wrapping = style;
  wrapping.wordWrap = true;
  std::vector<size_t> starts;
  if (!text.empty()) {
    // The measurer returns a y for each character, and a line starts wherever y grows: 0, 0, 0,
    // 24, 24 gives the pieces [0, 3) and [3, 5). A different number of values could not be matched
    // to the characters, so the text then stays in one piece.
    const std::vector<float> ys = MeasurerSlot()->CursorY(text, rect, wrapping);
    if (ys.size() == text.size()) {
      float last = ys[0];
      for (size_t i = 1; i < ys.size(); ++i) {
        if (ys[i] > last) starts.push_back(i);
        last = ys[i];
      }
    } else {
      engine::Log::Warning("RTL: text measurer gave a wrong number of positions; text not wrapped");
    }
  }
  std::vector<std::u32string> pieces;
  auto addPiece = [&](size_t from, size_t to) {
    std::u32string piece;
    for (size_t i = from; i < to; ++i)
      if (text[i] != U'\n') piece.push_back(text[i]);
    pieces.push_back(std::move(piece));
  };
  if (starts.empty()) {
    addPiece(0, text.size());
    return pieces;
  }
  size_t from = 0;
  for (size_t s : starts) {
    addPiece(from, s);
    from = s;
  }
  addPiece(from, text.size());
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------- public operations

bool RTL::IsRTL(char32_t c) { return IsRTLChar(c); }
bool RTL::IsLTR(char32_t c) { return !IsRTLChar(c); }
bool RTL::IsRTLNumber(char32_t c) { return IsRTLDigit(c); }
bool RTL::IsLTRNumber(char32_t c) { return IsLTRDigit(c); }
bool RTL::IsNumber(char32_t c) { return IsDigit(c); }
bool RTL::IsPunctuation(char32_t c) { return IsPunct(c); }
bool RTL::IsDiacritic(char32_t c) { return IsMark(c); }
bool RTL::IsNonJoining(char32_t c) { return NonJoining(c); }

std::string RTL::Convert(const std::string& originalText, NumberFormat numberFormat, bool isLTRContext) {
  try {
    s_numberFormat = numberFormat;
    s_isLTRContext = isLTRContext;
    return EncodeUtf8(ConvertText(Decode(originalText)));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("RTL: conversion failed: ") + e.what());
    return {};
  }
}

std::string RTL::ConvertWordWrap(const std::string& originalText, float elementWidth, const TextStyle* guiStyle,
                                 NumberFormat numberFormat, bool isLTRContext) {
  try {
    s_numberFormat = numberFormat;
    s_isLTRContext = isLTRContext;
    // Four units are taken off the width, and the max keeps a narrower box from going negative:
    // 200 gives 196, 3 gives 0.
    const float usable = std::max(elementWidth, 4.0f) - 4.0f;
    const TextRect box{0, 0, usable, 300};
    const TextStyle defaultStyle;
    const TextStyle& style = guiStyle ? *guiStyle : defaultStyle;

    const std::u32string text = Decode(originalText);
    const bool endsWithNewline = !text.empty() && text.back() == U'\n';
    std::vector<std::u32string_view> lines = SplitLines(text);
    // The empty piece after a final line end is that line end itself.
    if (endsWithNewline) lines.pop_back();

    std::u32string out;
    for (std::u32string_view line : lines) {
      const std::u32string converted = ConvertLine(line);
      // Lines have to fill from the start of the sentence, which after conversion stands at the
      // right. Four Arabic words, numbered 1 2 3 4, come out of ConvertLine as 4 3 2 1, are turned
      // to 1 2 3 4, broken into 1 2 and 3 4, and turned singly into 2 1 and 4 3. Breaking the
      // converted line directly would put the sentence's end on the first line.
      const std::u32string logical = isLTRContext ? converted : ReverseWordsU(converted);
      for (std::u32string& piece : BreakLinesU(logical, box, style)) {
        if (isLTRContext) piece = ReverseWordsU(piece);
        out += ReverseWordsU(piece);
        out.push_back(U'\n');
      }
    }
    if (!endsWithNewline && !out.empty()) out.pop_back();
    return EncodeUtf8(out);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("RTL: word-wrapped conversion failed: ") + e.what());
    return {};
  }
}

std::string RTL::ReverseWords(const std::string& line) { return EncodeUtf8(ReverseWordsU(Decode(line))); }

std::vector<std::string> RTL::BreakLines(const std::string& aText, const TextRect& aRect, const TextStyle& aStyle) {
  std::vector<std::string> out;
  for (const std::u32string& piece : BreakLinesU(Decode(aText), aRect, aStyle)) out.push_back(EncodeUtf8(piece));
  return out;
}

void RTL::SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
  MeasurerSlot() = measurer ? std::move(measurer) : std::make_shared<FixedAdvanceMeasurer>();
}

std::shared_ptr<const TextMeasurer> RTL::GetTextMeasurer() { return MeasurerSlot(); }

// ---------------------------------------------------------------- fixed-advance layout

FixedAdvanceMeasurer::FixedAdvanceMeasurer(float advancePerPoint, float lineSpacing)
    : advancePerPoint_(advancePerPoint), lineSpacing_(lineSpacing) {}

std::vector<float> FixedAdvanceMeasurer::CursorY(std::u32string_view text, const TextRect& box,
                                                 const TextStyle& style) const {
  const float advance = static_cast<float>(style.fontSize) * advancePerPoint_;
  const float lineHeight = static_cast<float>(style.fontSize) * lineSpacing_;
  auto width = [&](char32_t c) { return IsMark(c) ? 0.0f : advance; };
  // Small tolerance so that a word exactly as wide as the box stays on one line.
  const float limit = box.width + 1e-3f;

  std::vector<float> ys(text.size(), 0.0f);
  int line = 0;
  float x = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char32_t c = text[i];
    if (c == U'\n') {
      ys[i++] = box.y + static_cast<float>(line) * lineHeight;
      ++line;
      x = 0;
      continue;
    }
    // A space does not open a line even when it passes the limit, so it stays at the end of the
    // line before a break.
    if (c == kSpace || !style.wordWrap) {
      ys[i++] = box.y + static_cast<float>(line) * lineHeight;
      x += width(c);
      continue;
    }
    size_t end = i;
    float wordWidth = 0;
    while (end < text.size() && text[end] != kSpace && text[end] != U'\n') wordWidth += width(text[end++]);
    // The word moves down as a whole unless the line is empty. With a box 50 wide and 10 per
    // character, "abc def" stands at 40 before "def"; 70 would exceed the box, so "def" starts the
    // next line.
    if (x > 0 && x + wordWidth > limit) {
      ++line;
      x = 0;
    }
    for (; i < end; ++i) {
      const float w = width(text[i]);
      // Splits a word wider than the box: seven such letters give five and two. x > 0 lets a line
      // take one character however narrow the box is, and w > 0 keeps a mark with its letter.
      if (w > 0 && x > 0 && x + w > limit) {
        ++line;
        x = 0;
      }
      ys[i] = box.y + static_cast<float>(line) * lineHeight;
      x += w;
    }
  }
  return ys;
}

}  // namespace RTLService
