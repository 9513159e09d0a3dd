#pragma once
// Case conversion of UTF-8 UI texts, independent of the user's locale (so a Turkish desktop
// does not turn "i" into a dotted capital in English labels).
#include <string>

namespace localisation::text_case {
std::string ToUpper(const std::string& utf8);
std::string ToLower(const std::string& utf8);
// Lower case, then the first character upper case; "" stays "".
std::string SentenceCase(const std::string& utf8);
}  // namespace localisation::text_case
