#include "app/AnalyticsTool.h"

#include <iostream>

#include "analytics/AnalyticsStore.h"
#include "engine/platform/Paths.h"

namespace app {

// `storystage analytics show|delete|reset-id [--data-dir DIR]`: what a parent needs to see
// and remove the usage records kept on this machine.
int AnalyticsToolMain(const std::vector<std::string>& args) {
  std::string verb;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data-dir" && i + 1 < args.size()) {
      engine::Paths::SetDataDir(args[++i]);
    } else if (verb.empty()) {
      verb = args[i];
    } else {
      verb = "?";
    }
  }
  analytics::AnalyticsStore store(engine::Paths::DataDir());
  if (verb == "show") {
    for (const auto& line : store.ReadAll()) std::cout << line << "\n";
    return 0;
  }
  if (verb == "delete") {
    store.DeleteAll();
    std::cout << "usage records and install id deleted\n";
    return 0;
  }
  if (verb == "reset-id") {
    store.ResetInstallId();
    std::cout << "new install id made\n";
    return 0;
  }
  std::cerr << "usage: storystage analytics show|delete|reset-id [--data-dir DIR]\n";
  return verb.empty() || verb == "--help" ? 0 : 2;
}

}  // namespace app
