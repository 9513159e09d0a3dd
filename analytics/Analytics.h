#pragma once
// The screens' facade for usage actions. Actions are accepted and dropped: only lifecycle
// and the language state are recorded (MobileAnalyticsController).
#include <functional>
#include <map>
#include <string>

#include "engine/core/Object.h"

class Analytics : public engine::Component {
 public:
  static void TrackAction(const std::string& actionName, const std::map<std::string, std::string>& data = {});
  // Tests see the actions handed over; nothing else does.
  static std::function<void(const std::string&)>& Observer();
};
