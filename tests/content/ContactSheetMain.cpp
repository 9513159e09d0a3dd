// The contact sheet outside the app: content_contact_sheet [ASSETS_DIR] OUT.png
#include <string>
#include <vector>

#include "engine/platform/Paths.h"
#include "scene/ContactSheet.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2) engine::Paths::SetAssetsDir(args[0]);
  return scene::contact_sheet::ToolMain(args);
}
