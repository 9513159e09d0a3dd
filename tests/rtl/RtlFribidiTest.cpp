// Our contextual forms against FriBidi's Arabic shaping (joining + presentation
// forms + lam-alef ligatures) over a corpus of Arabic text. Where our shaper is
// meant to differ, the reference is adjusted by a named rule below; every rule
// must be needed by the corpus, so the list stays exactly the set of intended
// differences.
#include <fribidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "localisation/rtl/RTL.h"
#include "tests/rtl/RtlTestUtil.h"

using namespace RTLService;
using rtltest::Codes;
using rtltest::Utf32;
using rtltest::Utf8;

namespace {

enum Form { kIsolated = 0, kInitial = 1, kMedial = 2, kFinal = 3 };

struct Reference {
  std::u32string shaped;                 // same length as the input; ligatured lams are U+FEFF
  std::vector<FriBidiArabicProp> props;  // joining result per position
};

Reference FribidiShape(const std::u32string& text) {
  const FriBidiStrIndex n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiChar> str(text.begin(), text.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  std::vector<FriBidiArabicProp> props(n);
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType dir = FRIBIDI_PAR_RTL;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()), 0);
  fribidi_get_joining_types(str.data(), n, props.data());
  fribidi_join_arabic(types.data(), n, levels.data(), props.data());
  fribidi_shape_arabic(FRIBIDI_FLAGS_ARABIC, levels.data(), n, props.data(), str.data());
  return {std::u32string(str.begin(), str.end()), props};
}

Form FormOf(FriBidiArabicProp p) {
  const bool right = p & FRIBIDI_MASK_JOINS_RIGHT;  // to the logically previous letter
  const bool left = p & FRIBIDI_MASK_JOINS_LEFT;    // to the logically next letter
  return right && left ? kMedial : right ? kFinal : left ? kInitial : kIsolated;
}

char32_t FribidiInitialForm(char32_t letter) { return FribidiShape(std::u32string{letter, 0x0640}).shaped[0]; }

bool IsLetterOrMark(char32_t c) { return RTL::IsRTL(c) && !RTL::IsPunctuation(c) && !RTL::IsNumber(c); }

// Our output read back in logical order, letters and marks only.
std::u32string OursLogicalLetters(const std::string& line) {
  std::u32string display = Utf32(RTL::Convert(line, NumberFormat::Context, false));
  std::u32string out;
  for (auto it = display.rbegin(); it != display.rend(); ++it)
    if (IsLetterOrMark(*it)) out += *it;
  return out;
}

// Rows of our letter table that differ from the standard's forms (iso, ini, med, fin).
const std::map<char32_t, std::array<char32_t, 4>> kTableRows = {
    {0x0649, {0xFEEF, 0xFEF3, 0xFEF4, 0xFEF0}}, {0x06CC, {0xFEEF, 0xFEF3, 0xFEF4, 0xFEF0}},
    {0x06A9, {0xFED9, 0xFEDB, 0xFEDC, 0xFEDA}}, {0x06AB, {0xFED9, 0xFEDB, 0xFEDC, 0xFEDA}},
    {0x067C, {0xFE95, 0xFE97, 0xFE98, 0xFE96}}, {0x06BC, {0xFEE5, 0xFEE7, 0xFEE8, 0xFEE6}},
    {0x0689, {0xFEA9, 0xFEA9, 0xFEAA, 0xFEAA}}, {0x0693, {0xFEAD, 0xFEAD, 0xFEAE, 0xFEAE}},
    {0x0672, {0xFE83, 0xFE83, 0xFE84, 0xFE84}}, {0x0673, {0xFE87, 0xFE87, 0xFE88, 0xFE88}},
    {0x06CE, {0x06CE, 0xFBFE, 0xFBFF, 0xFBFD}}, {0x06D5, {0xFBA6, 0xFBA6, 0xFBAB, 0xFBAB}},
};

// The intended differences, each with its reason.
enum Rule {
  kGodWord,           // the word for God becomes the single ligature U+FDF2
  kHamza,             // hamza is always written as its presentation form U+FE80 (FriBidi keeps U+0621)
  kTableRow,          // the rows in kTableRows: our letter table draws these letters with other
                      // letters' glyphs (Farsi yeh and alef maksura with yeh's, keheh with kaf's,
                      // dal/reh/noon/teh with ring without it, ae with heh goal's)
  kUnhandledLetter,   // letters outside our table (veh U+06A4) are left unshaped
  kWordStartInitial,  // a dual-joining letter that starts a word and is followed by a
                      // non-letter (":" in "س:") takes its initial form
  kRuleCount,
};
const char* kRuleNames[kRuleCount] = {"God word", "hamza", "table row", "unhandled letter", "word-start initial"};

bool IsBlank(const std::u32string& s, size_t pos) { return pos >= s.size() || s[pos] == U' '; }

std::u32string Expected(const std::u32string& text, std::set<int>& rulesUsed) {
  const Reference ref = FribidiShape(text);
  std::u32string adjusted = ref.shaped;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == 0x0621) {
      adjusted[i] = 0xFE80;
      rulesUsed.insert(kHamza);
    } else if (auto row = kTableRows.find(c); row != kTableRows.end()) {
      const char32_t want = row->second[FormOf(ref.props[i])];
      if (want != adjusted[i]) rulesUsed.insert(kTableRow);
      adjusted[i] = want;
    } else if (c == 0x06A4) {
      adjusted[i] = c;
      rulesUsed.insert(kUnhandledLetter);
    } else if (fribidi_get_joining_type(c) == FRIBIDI_JOINING_TYPE_D && FormOf(ref.props[i]) == kIsolated) {
      size_t prev = i;
      while (prev > 0 && RTL::IsDiacritic(text[prev - 1])) --prev;
      size_t next = i + 1;
      while (next < text.size() && RTL::IsDiacritic(text[next])) ++next;
      if ((prev == 0 || text[prev - 1] == U' ') && !IsBlank(text, next)) {
        adjusted[i] = FribidiInitialForm(c);
        rulesUsed.insert(kWordStartInitial);
      }
    }
  }
  adjusted.erase(std::remove(adjusted.begin(), adjusted.end(), char32_t(0xFEFF)), adjusted.end());

  // Word for God: alef (plain or with hamza), lam, lam, heh; or lam, lam, heh.
  std::u32string withGod;
  size_t start = 0;
  for (size_t i = 0; i <= adjusted.size(); ++i) {
    if (i < adjusted.size() && adjusted[i] != U' ') continue;
    std::u32string word = adjusted.substr(start, i - start);
    const std::u32string lillah = {0xFEDF, 0xFEE0, 0xFEEA};
    if (word == lillah || (word.size() == 4 && (word[0] == 0xFE8D || word[0] == 0xFE83) && word.substr(1) == lillah)) {
      word = U"\uFDF2";
      rulesUsed.insert(kGodWord);
    }
    withGod += word;
    if (i < adjusted.size()) withGod += U' ';
    start = i + 1;
  }

  std::u32string out;
  for (char32_t ch : withGod)
    if (IsLetterOrMark(ch)) out += ch;
  return out;
}

std::vector<std::string> LoadCorpus() {
  std::ifstream in(std::string(SS_SOURCE_DIR) + "/tests/rtl/arabic_corpus.txt");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(RtlFribidi, CorpusFormsMatchFribidiExceptListedRules) {
  const std::vector<std::string> corpus = LoadCorpus();
  ASSERT_GE(corpus.size(), 200u);
  std::set<int> rulesUsed;
  int mismatches = 0;
  for (const std::string& line : corpus) {
    const std::u32string ours = OursLogicalLetters(line);
    const std::u32string expected = Expected(Utf32(line), rulesUsed);
    if (ours != expected && ++mismatches <= 20) {
      ADD_FAILURE() << line << "\n  ours:     " << Codes(ours) << "\n  expected: " << Codes(expected);
    }
  }
  EXPECT_EQ(mismatches, 0);
  for (int r = 0; r < kRuleCount; ++r)
    EXPECT_TRUE(rulesUsed.count(r)) << "rule '" << kRuleNames[r] << "' is not needed by the corpus any more";
}

// The joins that the plain rules would get wrong, judged by FriBidi directly.
TEST(RtlFribidi, RightJoiningLettersDiacriticsAndTatweelJoinLikeFribidi) {
  const char32_t beh = 0x0628;
  std::vector<std::u32string> cases;
  // A letter after a right-joining letter starts afresh.
  for (char32_t r : {0x0689, 0x0693, 0x06C6, 0x06D2, 0x06D3, 0x06D5, 0x062F, 0x0631, 0x0648})
    cases.push_back({beh, r, beh});
  // Marks after a right-joining letter do not pass a join on.
  cases.push_back(Utf32("دَب"));
  cases.push_back(Utf32("رُزٌّ"));
  cases.push_back(Utf32("وِسَادَةٌ"));
  cases.push_back(Utf32("بَب"));
  // The tatweel joins on both sides.
  cases.push_back(Utf32("سبـ"));
  cases.push_back(Utf32("ـب"));
  cases.push_back(Utf32("بـب"));
  cases.push_back(Utf32("ـبـ"));
  std::set<int> rulesUsed;
  for (const std::u32string& text : cases)
    EXPECT_EQ(Codes(OursLogicalLetters(Utf8(text))), Codes(Expected(text, rulesUsed))) << Utf8(text);
}
