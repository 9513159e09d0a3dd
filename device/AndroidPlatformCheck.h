#pragma once
// Classifies the Android version from the engine's operating-system description
// ("Android OS 9 / API-28 (PPR1.180610.011/...)").
#include <string>

class AndroidPlatformCheck {
 public:
  enum class Platform { pre_4 = 0, pre_5 = 1, post_5 = 2, notandroid = 3 };

  // The piece after the first '-' up to '(' as an integer; -1 when there is none.
  int GetAPILevel(const std::string& platformName) const;
  // notandroid for any description that is not Android's or carries no level.
  Platform GetPlatform(const std::string& platformName) const;
};

// This machine's operating-system description (uname), as the engine would report it.
std::string OperatingSystemDescription();
