#include "app/Commands.h"

#include <iostream>

namespace app {
namespace {
// `storystage demo [options]`: the demo scene headless, 300 frames at 30 fps unless the
// options say otherwise.
int DemoCommand(const std::vector<std::string>& args) {
  AppOptions o;
  o.headless = true;
  o.frames = 300;
  o.fps = 30;
  std::string error;
  if (!ParseAppOptions(args, o, error)) {
    std::cerr << "storystage demo: " << error << "\n";
    return 2;
  }
  if (o.help) {
    std::cout << "usage: storystage demo [options]   (the options of storystage; headless, --frames 300, --fps 30)\n";
    return 0;
  }
  o.headless = true;
  if (o.scene.empty()) o.scene = "Demo";
  return RunApp(o);
}
}  // namespace

const std::map<std::string, Command>& Commands() {
  // One line per tool: {"name", {"summary", ToolMain}},
  static const std::map<std::string, Command> table = {
      {"demo", {"run the demo headless (300 frames at 30 fps)", DemoCommand}},
  };
  return table;
}

}  // namespace app
