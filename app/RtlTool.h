#pragma once
// Translators' tool: `storystage rtl [--wrap WIDTH] [--digits SET] [TEXT...]`.
// Prints the converted TEXT, or, without TEXT, every line of standard input
// converted on a line of its own. WIDTH counts characters per line (combining
// marks count as nothing); SET is arabic, farsi, english or context.
// Returns 0 on success, 1 when a line could not be converted, 2 on bad usage.
#include <iosfwd>
#include <string>
#include <vector>

int RtlToolMain(const std::vector<std::string>& args);
int RtlToolMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
