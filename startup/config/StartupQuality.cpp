/*
 * Derives the quality class from the memory size and keeps the result in static state that others
 * read. DoQuality does the work; a probe or listener has to be set before it to take part.
 */
#include "startup/config/StartupQuality.h"

#include <sys/sysinfo.h>

#include <fstream>
#include <string>

#include "diagnostics/Debug.h"

bool StartupQuality::m_lowQuality = false;

namespace {
std::function<int()> g_probe;
std::function<void(int)> g_listener;
int g_level = 0;
}  // namespace

int StartupQuality::SystemMemoryMB() {
  struct sysinfo info {};
  if (sysinfo(&info) == 0 && info.totalram > 0) {
    // sysinfo counts memory in units of mem_unit bytes; a zero unit is taken as one byte.
    unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
    return static_cast<int>(bytes / (1024ull * 1024ull));
  }
  std::ifstream in("/proc/meminfo");
  std::string key;
  unsigned long long kb = 0;
  // Reads a name and a number and skips the unit: "MemTotal: 2048000 kB" gives 2000.
  while (in >> key >> kb) {
    if (key == "MemTotal:") return static_cast<int>(kb / 1024ull);
    in.ignore(256, '\n');
  }
  return 0;
}

void StartupQuality::SetMemoryProbe(std::function<int()> probe) { g_probe = std::move(probe); }

void StartupQuality::DoQuality() {
  int mb = g_probe ? g_probe() : SystemMemoryMB();
  // An unknown size arrives as 0 and therefore means low quality.
  if (mb > 999) {
    g_level = 1;
    if (g_listener) g_listener(1);
    m_lowQuality = false;
    Debug::LogSpam("High Quality Graphics");
  } else {
    m_lowQuality = true;
    Debug::LogSpam("Low Quality Graphics");
  }
}

int StartupQuality::QualityLevel() { return g_level; }
void StartupQuality::SetQualityLevelListener(std::function<void(int)> listener) { g_listener = std::move(listener); }
