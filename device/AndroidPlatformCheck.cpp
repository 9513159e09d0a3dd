/*
 * Parses an API level out of an operating-system description and sorts it into a version class.
 * Text that does not parse ends as notandroid. The description of this machine is built from
 * uname.
 */
#include "device/AndroidPlatformCheck.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>

#include "diagnostics/Debug.h"

// "Android OS 9 / API-28 (PPR1..." is cut after the dash and before the parenthesis to "28 ", then
// trimmed to "28".
int AndroidPlatformCheck::GetAPILevel(const std::string& platformName) const {
  size_t dash = platformName.find('-');
  if (dash == std::string::npos) return -1;
  std::string piece = platformName.substr(dash + 1);
  size_t next = piece.find('-');
  if (next != std::string::npos) piece = piece.substr(0, next);
  size_t paren = piece.find('(');
  if (paren != std::string::npos) piece = piece.substr(0, paren);
  Debug::Log(piece);
  size_t b = piece.find_first_not_of(" \t");
  size_t e = piece.find_last_not_of(" \t");
  if (b == std::string::npos) return -1;
  std::string digits = piece.substr(b, e - b + 1);
  // Nine digits at most keep the value within int for atoi.
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  return std::atoi(digits.c_str());
}

AndroidPlatformCheck::Platform AndroidPlatformCheck::GetPlatform(const std::string& platformName) const {
  // A desktop kernel release ("Linux 6.1.0-13-amd64") has dashes too; only Android's text counts.
  if (platformName.rfind("Android", 0) != 0) return Platform::notandroid;
  int level = GetAPILevel(platformName);
  if (level < 0) return Platform::notandroid;
  // Level 15 gives pre_4, 16 to 19 give pre_5, 20 and above post_5.
  if (level < 16) return Platform::pre_4;
  if (level < 20) return Platform::pre_5;
  return Platform::post_5;
}

std::string OperatingSystemDescription() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}
