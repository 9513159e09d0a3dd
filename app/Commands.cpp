/*
 * Maps each tool name of the command line to a one-line summary and the function that runs it. The
 * functions share one shape: they take the arguments after the tool's name and return an exit
 * code. demo-scene is implemented here, by filling an AppOptions and handing it to RunApp.
 */
#include "app/Commands.h"

#include <iostream>

#include "app/AnalyticsTool.h"
#include "app/ExportTools.h"
#include "app/RtlTool.h"
#include "app/StoryTool.h"
#include "scene/ContactSheet.h"

namespace app {
namespace {
// `storystage demo-scene [options]`: the demo scene headless, 300 frames at 30 fps unless the
// options say otherwise.
int DemoCommand(const std::vector<std::string>& args) {
  AppOptions o;
  o.headless = true;
  o.frames = 300;
  o.fps = 30;
  std::string error;
  if (!ParseAppOptions(args, o, error)) {
    std::cerr << "storystage demo-scene: " << error << "\n";
    return 2;
  }
  if (o.help) {
    std::cout
        << "usage: storystage demo-scene [options]   (the options of storystage; headless, --frames 300, --fps 30)\n";
    return 0;
  }
  // Set again after parsing, so the run stays headless whatever the parser did to the field.
  o.headless = true;
  if (o.scene.empty()) o.scene = "Demo";
  return RunApp(o);
}
}  // namespace

// The table is built on the first call and then shared, so the returned reference stays valid
// between calls. std::map iterates in name order, not in the order written here.
const std::map<std::string, Command>& Commands() {
  // One line per tool: {"name", {"summary", ToolMain}},
  static const std::map<std::string, Command> table = {
      {"analytics", {"the usage records kept here: analytics show|delete|reset-id", AnalyticsToolMain}},
      {"demo", {"record a two-scene story headless and film it into an MP4", DemoToolMain}},
      {"demo-scene", {"run the demo scene headless (300 frames at 30 fps)", DemoCommand}},
      {"export", {"film a stored story into an MP4: export --story N", ExportToolMain}},
      {"story", {"story files as JSON: story dump FILE | story write IN.json OUT", StoryToolMain}},
      {"rtl",
       {"shape and order Arabic text: rtl [--wrap W] [--digits SET] TEXT",
        [](const std::vector<std::string>& a) { return RtlToolMain(a); }}},
      {"contact-sheet",
       {"render every catalogue entry into one picture: contact-sheet OUT.png", scene::contact_sheet::ToolMain}},
  };
  return table;
}

}  // namespace app
