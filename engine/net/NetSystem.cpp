/*
 * Registers web request polling in the engine's input phase; a repeated call replaces the earlier
 * registration.
 */
#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"

namespace engine {

void InstallWebRequestPolling() {
  static int id = -1;
  if (id >= 0) Engine::Get().RemoveSystem(id);
  id = Engine::Get().AddSystem(SystemPhase::Input, [] { PollWebRequests(); });
}

}  // namespace engine
