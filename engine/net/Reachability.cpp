/*
 * Judges whether the network is usable from local state alone, the interface addresses and the
 * kernel's routing tables, without sending anything. Current first honours a forced value, set by
 * SetOverride or taken from the environment on the first call; otherwise it collects the live
 * interfaces and looks for a default route through one of them.
 */
#include "engine/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace engine::Reachability {
namespace {
std::optional<NetworkReachability> g_override;
bool g_envRead = false;

// A failed query returns an empty set, which Current reports as not reachable.
std::set<std::string> interfacesWithAddress() {
  std::set<std::string> names;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return names;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !a->ifa_name) continue;
    unsigned flags = a->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    int family = a->ifa_addr->sa_family;
    if (family == AF_INET) {
      names.insert(a->ifa_name);
    } else if (family == AF_INET6) {
      auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      // An interface can give itself a link-local IPv6 address with no network behind it, so that
      // alone does not count.
      if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) names.insert(a->ifa_name);
    }
  }
  freeifaddrs(list);
  return names;
}

// /proc/net/route: "Iface Destination Gateway Flags ..." in hex; a default route has destination 0.
bool hasDefaultRoute4(const std::set<std::string>& up) {
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // header
  int lines = 0;
  // The counter bounds the work on a huge table: at most 4095 entries are examined.
  while (std::getline(in, line) && ++lines < 4096) {
    std::istringstream s(line);
    std::string iface, dest, gw, flags;
    if (!(s >> iface >> dest >> gw >> flags)) continue;
    unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (dest == "00000000" && (f & 0x1) && up.count(iface)) return true;
  }
  return false;
}

// /proc/net/ipv6_route: dest, dest-prefix, src, src-prefix, next hop, metric, refcnt, use, flags, iface.
bool hasDefaultRoute6(const std::set<std::string>& up) {
  std::ifstream in("/proc/net/ipv6_route");
  std::string line;
  int lines = 0;
  while (std::getline(in, line) && ++lines < 4096) {
    std::istringstream s(line);
    std::string dest, plen, src, slen, hop, metric, ref, use, flags, iface;
    if (!(s >> dest >> plen >> src >> slen >> hop >> metric >> ref >> use >> flags >> iface)) continue;
    if (dest == std::string(32, '0') && plen == "00" && up.count(iface)) return true;
  }
  return false;
}
}  // namespace

NetworkReachability Current() {
  if (!g_envRead) {
    g_envRead = true;
    const char* off = std::getenv("SS_FORCE_OFFLINE");
    // Unset, empty and "0" keep the real check; other values force offline, unless an override
    // already exists.
    if (!g_override && off && *off && std::string(off) != "0") g_override = NetworkReachability::NotReachable;
  }
  if (g_override) return *g_override;
  auto up = interfacesWithAddress();
  if (up.empty()) return NetworkReachability::NotReachable;
  if (hasDefaultRoute4(up) || hasDefaultRoute6(up)) return NetworkReachability::ReachableViaLocalAreaNetwork;
  return NetworkReachability::NotReachable;
}

bool IsReachable() { return Current() != NetworkReachability::NotReachable; }

void SetOverride(std::optional<NetworkReachability> value) {
  // Marks the environment as read, so that clearing the override before the first Current is not
  // undone by SS_FORCE_OFFLINE.
  g_envRead = true;
  g_override = value;
}

std::optional<NetworkReachability> Override() { return g_override; }

}  // namespace engine::Reachability
