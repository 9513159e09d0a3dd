/*
 * Passes each action's name to the observer if one is set; the data map is ignored.
 */
#include "analytics/Analytics.h"

std::function<void(const std::string&)>& Analytics::Observer() {
  static std::function<void(const std::string&)> fn;
  return fn;
}

void Analytics::TrackAction(const std::string& actionName, const std::map<std::string, std::string>&) {
  if (auto& fn = Observer()) fn(actionName);
}
