#pragma once
// The quality class, decided once per start from the machine's memory. Low quality halves the
// scenes per story, props, effects and recording time, lowers the characters per scene and
// skips the intro video.
#include <functional>

class StartupQuality {
 public:
  static bool m_lowQuality;

  // More than 999 MB of system memory: quality level 1 and not low quality; otherwise the
  // level is left alone and low quality is set.
  static void DoQuality();

  // Total system memory in MB (sysinfo; /proc/meminfo when that fails).
  static int SystemMemoryMB();
  // Tests replace the memory reading; an empty function restores the real one.
  static void SetMemoryProbe(std::function<int()> probe);

  // The selected engine quality level (0 until DoQuality picks 1). The renderer may listen.
  static int QualityLevel();
  static void SetQualityLevelListener(std::function<void(int level)> listener);
};
