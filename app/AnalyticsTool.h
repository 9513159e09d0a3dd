/*
 * Declares the usage-record tool, whose result is 0 or 2.
 */
#pragma once
#include <string>
#include <vector>

namespace app {
int AnalyticsToolMain(const std::vector<std::string>& args);
}
