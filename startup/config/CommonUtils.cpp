/*
 * Reads text files whole or line by line and writes them back, reporting failure through the
 * return value.
 */
#include "startup/config/CommonUtils.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Paths.h"

namespace CommonUtils {
namespace {
std::optional<std::string> locate(const std::string& name) {
  // The error_code overloads keep a path that cannot be examined from throwing; it counts as not
  // found.
  std::error_code ec;
  if (std::filesystem::is_regular_file(name, ec)) return name;
  if (std::filesystem::is_regular_file(name + ".txt", ec)) return name + ".txt";
  return std::nullopt;
}
}  // namespace

std::optional<std::string> ReadTextFile(const std::string& sFileName) {
  auto path = locate(sFileName);
  if (!path) return std::nullopt;
  std::string text;
  if (!engine::Paths::ReadFile(*path, text, kMaxFileBytes)) return std::nullopt;
  return text;
}

std::optional<std::vector<std::string>> ReadTextLineByLine(const std::string& sFileName) {
  auto text = ReadTextFile(sFileName);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at the line feed, so a Windows line end leaves its carriage return behind:
    // "a\r\nb\n" gives "a" and "b".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool WriteTextFile(const std::string& sFilePathAndName, const std::string& sTextContents) {
  std::ofstream out(sFilePathAndName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << sTextContents << '\n';
  // Flushing here makes a failed write show in the stream state before it is returned.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace CommonUtils
