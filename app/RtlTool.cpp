/*
 * Turns command-line words or standard input into display-ready text, one converted block per
 * input line. Arguments are parsed completely before anything is converted, so a usage error ends
 * the run with no converted output. With a wrap width, a measurer that counts characters replaces
 * the shared one in RTL for the length of the call. Both input paths then go through the same emit
 * step, which sets the exit status.
 */
#include "app/RtlTool.h"

#include <charconv>
#include <cstddef>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <system_error>

#include "localisation/rtl/RTL.h"

using namespace RTLService;

namespace {

constexpr size_t kMaxToolLine = 1 << 20;

// Reads up to the next '\n'; past kMaxToolLine + 1 bytes the rest of the line is dropped
// (the caller sees an overlong line and reports it).
bool ReadLine(std::istream& in, std::string& line) {
  // Reads the stream buffer directly, so end of input has to be flagged here by hand. A last line
  // without '\n' is still returned; the call after it finds the stream no longer good and returns
  // false.
  line.clear();
  std::streambuf* buf = in.rdbuf();
  if (!buf || !in.good()) return false;
  bool any = false;
  for (;;) {
    const int ch = buf->sbumpc();
    if (ch == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return any;
    }
    any = true;
    if (ch == '\n') return true;
    // The test is <= so that an overlong line keeps one byte more than the limit: 1048577 bytes
    // against 1048576. That extra byte is how emit recognises it.
    if (line.size() <= kMaxToolLine) line.push_back(static_cast<char>(ch));
  }
}

void PrintUsage(std::ostream& err) {
  err << "usage: storystage rtl [--wrap WIDTH] [--digits arabic|farsi|english|context] [TEXT...]\n"
         "Prints TEXT (or each line of standard input) as the app draws it: Arabic shaped and\n"
         "ordered right to left. --wrap breaks lines at WIDTH characters.\n";
}

// Leaves format untouched when the name is unknown.
bool ParseDigits(const std::string& name, NumberFormat& format) {
  if (name == "arabic")
    format = NumberFormat::Arabic;
  else if (name == "farsi")
    format = NumberFormat::Farsi;
  else if (name == "english")
    format = NumberFormat::English;
  else if (name == "context")
    format = NumberFormat::Context;
  else
    return false;
  return true;
}

// One unit per character, so WIDTH counts characters.
class CharacterMeasurer final : public TextMeasurer {
 public:
  std::vector<float> CursorY(std::u32string_view text, const TextRect& box, const TextStyle& style) const override {
    // The caller's font size is overridden so that it cannot scale the one-unit advance.
    TextStyle unit = style;
    unit.fontSize = 1;
    return inner_.CursorY(text, box, unit);
  }

 private:
  FixedAdvanceMeasurer inner_{1.0f, 1.0f};
};

}  // namespace

int RtlToolMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  NumberFormat digits = NumberFormat::Context;
  int wrap = 0;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      PrintUsage(out);
      return 0;
    }
    if (a == "--wrap" || a == "--digits") {
      if (i + 1 >= args.size()) {
        err << "rtl: " << a << " needs a value\n";
        PrintUsage(err);
        return 2;
      }
      const std::string& v = args[++i];
      if (a == "--digits") {
        if (!ParseDigits(v, digits)) {
          err << "rtl: unknown digit set '" << v << "'\n";
          return 2;
        }
      } else {
        const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), wrap);
        // The ptr check refuses trailing characters, as in "12x". Zero is refused too, because
        // wrap == 0 means no wrapping further down.
        if (ec != std::errc() || ptr != v.data() + v.size() || wrap < 1 || wrap > 100000) {
          err << "rtl: --wrap needs a width from 1 to 100000 characters, not '" << v << "'\n";
          return 2;
        }
      }
      continue;
    }
    if (a == "--") {
      // Everything after "--" is text, even words that look like options.
      words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // Only a double dash marks an unknown option; a word such as "-5" falls through and is kept as
    // text.
    if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      err << "rtl: unknown option '" << a << "'\n";
      PrintUsage(err);
      return 2;
    }
    words.push_back(a);
  }

  std::shared_ptr<const TextMeasurer> measurer;
  if (wrap > 0) measurer = std::make_shared<CharacterMeasurer>();
  // Only this call measures in characters; whatever was installed comes back afterwards.
  struct Restore {
    // Captured before either SetTextMeasurer call below, and put back on every way out of the
    // function.
    std::shared_ptr<const TextMeasurer> previous = RTL::GetTextMeasurer();
    ~Restore() { RTL::SetTextMeasurer(previous); }
  } restore;
  auto convert = [&](const std::string& text) {
    if (wrap == 0) return RTL::Convert(text, digits, false);
    return RTL::ConvertWordWrap(text, static_cast<float>(wrap) + 4.0f, nullptr, digits, false);
  };

  int status = 0;
  auto emit = [&](const std::string& text, size_t lineNumber) {
    if (text.size() > kMaxToolLine) {
      err << "rtl: line " << lineNumber << " is longer than " << kMaxToolLine << " bytes; skipped\n";
      // The empty line holds the skipped line's place in the output, and later lines are still
      // converted.
      out << '\n';
      status = 1;
      return;
    }
    out << convert(text) << '\n';
  };

  if (!words.empty()) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
      if (i > 0) text.push_back(' ');
      text += words[i];
    }
    if (measurer) RTL::SetTextMeasurer(measurer);
    emit(text, 1);
  } else {
    if (measurer) RTL::SetTextMeasurer(measurer);
    std::string line;
    size_t number = 0;
    while (ReadLine(in, line)) {
      ++number;
      // Drops the carriage return of CRLF input, which ReadLine leaves in place.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      emit(line, number);
    }
  }
  out.flush();
  return status;
}

int RtlToolMain(const std::vector<std::string>& args) { return RtlToolMain(args, std::cin, std::cout, std::cerr); }
