// The translators' command: arguments, standard input, digit sets and wrapping.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/RtlTool.h"
#include "localisation/rtl/RTL.h"

using namespace RTLService;

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the command in-process on string streams, so a test can check the exit status, the output
// and the error text separately. With the default empty input, a read of standard input ends at
// once.
ToolRun Tool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RtlToolMain(args, in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(RtlTool, ConvertsArgumentsAndStandardInputLineByLine) {
  // Separate arguments are joined with one space and converted as a single line.
  ToolRun r = Tool({"قصة", "جديدة"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, RTL::Convert("قصة جديدة") + "\n");

  // The carriage return is dropped with the line end, and an empty line stays empty, so output
  // lines match input lines one to one.
  r = Tool({}, "مرحبا\r\nأهلا وسهلا\n\nHello\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, RTL::Convert("مرحبا") + "\n" + RTL::Convert("أهلا وسهلا") + "\n\nHello\n");

  r = Tool({}, "بلا نهاية");  // last line without a line end
  EXPECT_EQ(r.out, RTL::Convert("بلا نهاية") + "\n");

  // After "--" an option name is plain text.
  r = Tool({"--", "--wrap"});
  EXPECT_EQ(r.out, "--wrap\n");
}

TEST(RtlTool, DigitSetsAndWrapping) {
  EXPECT_EQ(Tool({"--digits", "arabic", "عندي 25"}).out, RTL::Convert("عندي 25", NumberFormat::Arabic) + "\n");
  EXPECT_EQ(Tool({"--digits", "english", "٣"}).out, "3\n");
  EXPECT_EQ(Tool({"--digits", "farsi", "5"}).out, "\u06F5\n");

  // Ten characters per line: "قصة جديدة " fits on the first line.
  const ToolRun r = Tool({"--wrap", "10", "قصة جديدة رائعة جدا"});
  EXPECT_EQ(r.status, 0);
  // The space that logically ends the first line is displayed at its left end.
  EXPECT_EQ(r.out, " " + RTL::Convert("قصة جديدة") + "\n" + RTL::Convert("رائعة جدا") + "\n");
  // The app's measurer is back afterwards.
  EXPECT_NE(dynamic_cast<const FixedAdvanceMeasurer*>(RTL::GetTextMeasurer().get()), nullptr);
}

TEST(RtlTool, BadUsage) {
  const std::vector<std::vector<std::string>> bad = {
      {"--wrap"}, {"--wrap", "0"}, {"--wrap", "12x"}, {"--wrap", "-3"}, {"--digits", "roman"}, {"--colour"},
  };
  for (const auto& args : bad) {
    // Input is waiting, yet the output must stay empty: bad arguments stop the run before any line
    // is converted.
    const ToolRun r = Tool(args, "x\n");
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(Tool({"--help"}).status, 0);
}

TEST(RtlTool, OverlongLineIsReportedAndSkipped) {
  // 2u << 20 is 2,097,152 characters.
  const std::string longLine(2u << 20, 'a');
  const ToolRun r = Tool({}, "قصة\n" + longLine + "\nجديدة\n");
  EXPECT_EQ(r.status, 1);
  // The skipped line leaves an empty one, so later lines keep their numbers.
  EXPECT_EQ(r.out, RTL::Convert("قصة") + "\n\n" + RTL::Convert("جديدة") + "\n");
  EXPECT_NE(r.err.find("line 2"), std::string::npos);
}
