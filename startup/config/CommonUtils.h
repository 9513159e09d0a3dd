#pragma once
// Plain text-file helpers.
#include <optional>
#include <string>
#include <vector>

namespace CommonUtils {

// The whole file; if `sFileName` does not exist, `sFileName` + ".txt" is tried. None when
// neither exists, cannot be opened, or is larger than kMaxFileBytes.
std::optional<std::string> ReadTextFile(const std::string& sFileName);
// The file's lines in order without line ends (same look-up and failures).
std::optional<std::vector<std::string>> ReadTextLineByLine(const std::string& sFileName);
// Creates or replaces the file with the text and one line end. False when it cannot be written.
bool WriteTextFile(const std::string& sFilePathAndName, const std::string& sTextContents);

inline constexpr size_t kMaxFileBytes = 64u * 1024u * 1024u;

}  // namespace CommonUtils
