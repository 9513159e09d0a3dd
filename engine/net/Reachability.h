#pragma once
// Whether the network can be reached. A desktop has no carrier data: a usable network is
// reported as a local area network.
#include <optional>

namespace engine {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2
};

namespace Reachability {
// The forced value when set, else the real check: an interface that is up, is not a
// loopback and has an address, and a default route (IPv4 or IPv6).
NetworkReachability Current();
bool IsReachable();
// Tests and the --offline switch force a value; std::nullopt returns to the real check.
void SetOverride(std::optional<NetworkReachability> value);
std::optional<NetworkReachability> Override();
}  // namespace Reachability

}  // namespace engine
