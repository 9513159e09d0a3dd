// Shaping + word order (+ wrap) of 10,000 mixed Arabic/English UI strings,
// next to FriBidi's shaping + reordering of the same strings.
// Each benchmark reports "time_per_string".
#include <benchmark/benchmark.h>
#include <fribidi.h>

#include <random>
#include <string>
#include <vector>

#include "localisation/rtl/RTL.h"

using namespace RTLService;

namespace {

// PerString also multiplies by this, so the time per string stays comparable if the count changes.
constexpr int kStrings = 10000;

// Builds the strings on the first call and returns the same list afterwards. The benchmarks call
// it before their loops, which keeps generation out of the timing. With a fixed seed and plain
// remainders instead of a library distribution, the strings are the same on every platform.
const std::vector<std::string>& Strings() {
  static const std::vector<std::string> strings = [] {
    // Some words carry vowel marks, stretched letters, brackets or Arabic punctuation, so more
    // than plain joining is exercised. A word listed twice is picked twice as often.
    const char* arabic[] = {"قصة",     "جديدة", "اضغط",   "على",    "الزر",  "للبدء",  "الإعدادات", "اللغة",
                            "الصوت",   "حفظ",   "حذف",    "إلغاء",  "موافق", "المشهد", "الأول",     "الشخصيات",
                            "الخلفية", "سجل",   "صوتك",   "هل",     "تريد",  "حذف",    "هذه",       "القصة؟",
                            "مرحبا!",  "أهلا",  "وسهلا",  "السلام", "عليكم", "لا",     "توجد",      "مساحة",
                            "كافية",   "مَدْرَسَةٌ", "كـتـاب", "(جديد)", "الله",  "شكرا،",  "الألوان",   "سلام"};
    const char* english[] = {"Play",  "Unity", "OK",    "Wi-Fi", "MP4",
                             "Hello", "world", "story", "v1.2",  "info@example.com"};
    // Mixes European and Arabic-Indic digits with signs and separators, which bidi treats
    // differently from letters.
    const char* numbers[] = {"3", "25", "2026", "٣", "١٢", "3+4", "50%", "10:30"};
    std::mt19937 rng(20261223);
    std::vector<std::string> out;
    out.reserve(kStrings);
    for (int i = 0; i < kStrings; ++i) {
      const int words = 1 + static_cast<int>(rng() % 12);
      std::string s;
      for (int w = 0; w < words; ++w) {
        if (w > 0) s += ' ';
        // 0 to 6 picks Arabic, 7 or 8 English and 9 a number: 70, 20 and 10 % of the words.
        const unsigned pick = rng() % 10;
        if (pick < 7)
          s += arabic[rng() % std::size(arabic)];
        else if (pick < 9)
          s += english[rng() % std::size(english)];
        else
          s += numbers[rng() % std::size(numbers)];
      }
      out.push_back(std::move(s));
    }
    return out;
  }();
  return strings;
}

// Call it after the loop, when iterations() holds the finished count. The rate flag divides the
// strings by the measured time and the invert flag flips that into seconds per string: 50
// iterations in 1 s are 500,000 strings, or 2 µs each.
void PerString(benchmark::State& state) {
  state.counters["time_per_string"] = benchmark::Counter(static_cast<double>(state.iterations()) * kStrings,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RtlConvert(benchmark::State& state) {
  const auto& strings = Strings();
  for (auto _ : state)
    for (const std::string& s : strings) benchmark::DoNotOptimize(RTL::Convert(s));
  PerString(state);
}
BENCHMARK(BM_RtlConvert)->Unit(benchmark::kMillisecond);

// Uses the same strings as BM_RtlConvert, so the two rows can be compared to see what wrapping
// adds.
void BM_RtlConvertWordWrap(benchmark::State& state) {
  const auto& strings = Strings();
  TextStyle style;
  style.fontSize = 20;
  for (auto _ : state)
    for (const std::string& s : strings) benchmark::DoNotOptimize(RTL::ConvertWordWrap(s, 300, &style));
  PerString(state);
}
BENCHMARK(BM_RtlConvertWordWrap)->Unit(benchmark::kMillisecond);

// UTF-8 in and out, as for ours: bidi levels, joining, Arabic shaping with
// ligatures, mirroring, then visual reordering of the line.
std::string FribidiLine(const std::string& s, std::vector<FriBidiChar>& str, std::vector<FriBidiCharType>& types,
                        std::vector<FriBidiBracketType>& brackets, std::vector<FriBidiLevel>& levels,
                        std::vector<FriBidiArabicProp>& props, std::vector<char>& utf8) {
  // UTF-8 never decodes to more code points than it has bytes, so this is enough for every
  // per-character array. The caller's vectors keep their capacity, so allocation stops once the
  // longest string has passed.
  const size_t cap = s.size() + 1;
  str.resize(cap);
  const FriBidiStrIndex n =
      fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, s.data(), static_cast<FriBidiStrIndex>(s.size()), str.data());
  types.resize(cap);
  brackets.resize(cap);
  levels.resize(cap);
  props.resize(cap);
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType dir = FRIBIDI_PAR_RTL;
  // Returns the highest level plus one, so 0 means failure and is tested below.
  const FriBidiLevel max = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data());
  // The order matters: joining types become joining forms, and shaping then replaces the letters
  // in place. A ligature leaves a filler character behind, so n stays valid.
  fribidi_get_joining_types(str.data(), n, props.data());
  fribidi_join_arabic(types.data(), n, levels.data(), props.data());
  fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), n, props.data(), str.data());
  // Reordering comes last because joining and shaping need the logical order.
  if (max == 0 || fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, types.data(), n, 0, dir,
                                       levels.data(), str.data(), nullptr) == 0)
    return {};
  // At most 4 bytes per code point, plus the terminating zero.
  utf8.resize(static_cast<size_t>(n) * 4 + 1);
  const FriBidiStrIndex bytes = fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, str.data(), n, utf8.data());
  return std::string(utf8.data(), static_cast<size_t>(bytes));
}

// The work buffers live outside the loop and are reused for all strings, so the figure is mostly
// FriBidi's work and not allocation.
void BM_FribidiShapeReorder(benchmark::State& state) {
  const auto& strings = Strings();
  std::vector<FriBidiChar> str;
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  std::vector<FriBidiLevel> levels;
  std::vector<FriBidiArabicProp> props;
  std::vector<char> utf8;
  for (auto _ : state)
    for (const std::string& s : strings)
      benchmark::DoNotOptimize(FribidiLine(s, str, types, brackets, levels, props, utf8));
  PerString(state);
}
BENCHMARK(BM_FribidiShapeReorder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
