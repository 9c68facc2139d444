/*
 * Lists the network interfaces that have a six-byte hardware address, and gives a text to identify
 * the machine by. The identity comes from /etc/machine-id, else from the host name, else it is a
 * fixed word.
 */
#include "sheets/platform/network.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace ratedesk {

std::vector<NetworkInterface> networkInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return interfaces;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // getifaddrs gives an entry for each address, not each interface, and ifa_addr may be null.
    // Only the AF_PACKET entry carries the hardware address, so an interface with IPv4 and IPv6
    // addresses as well is not listed again for them.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET || it->ifa_name == nullptr) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (link->sll_halen != 6) continue;
    NetworkInterface entry;
    entry.name = it->ifa_name;
    for (std::size_t i = 0; i < entry.address.size(); ++i) entry.address[i] = link->sll_addr[i];
    entry.up = (it->ifa_flags & IFF_UP) != 0;
    // A network card has its bus device in sysfs; virtual interfaces have none.
    std::error_code error;
    // With an error_code a failed lookup does not throw past freeifaddrs; it counts as no device.
    entry.hasDevice = std::filesystem::exists("/sys/class/net/" + entry.name + "/device", error);
    interfaces.push_back(entry);
  }
  freeifaddrs(list);
  return interfaces;
}

std::string machineIdentity() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (in && std::getline(in, id) && !id.empty()) return id;
  char host[256] = {};
  // One byte is held back, so the zeroed last byte ends a name that gethostname cut short.
  if (gethostname(host, sizeof host - 1) == 0) return host;
  return "ratedesk";
}

}  // namespace ratedesk
