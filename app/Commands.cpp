#include "app/Commands.h"

namespace app {

const std::map<std::string, Command>& Commands() {
  // One line per tool: {"name", {"summary", ToolMain}},
  static const std::map<std::string, Command> table = {
  };
  return table;
}

}  // namespace app
