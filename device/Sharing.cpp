#include "device/Sharing.h"

#include <exception>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

std::string Sharing::GetAndroidExternalStoragePath() {
  try {
    return engine::Paths::MoviesDir().string();
  } catch (const std::exception& e) {
    Debug::Log(std::string("Movies folder: ") + e.what());
    return {};
  }
}

bool Sharing::CopyVideoToCameraRoll(const std::string& /*filepath*/) { return true; }
