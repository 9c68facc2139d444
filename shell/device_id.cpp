/*
 * Names the machine by a 48-bit number printed in hexadecimal. deviceId lists the network
 * interfaces, lets chooseAddress rank them, and falls back on a hash of the machine's identity
 * text when no address fits. Only networkInterfaces and machineIdentity differ by platform; both
 * report failure by an empty list or a fixed name, so the choice below them has no error path.
 * Nothing is cached: each call asks the system again.
 */
#include "shell/device_id.h"

#ifdef _WIN32
// winsock2.h must come before windows.h, and iphlpapi.h after both.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on
#else
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace ratedesk {

namespace {

constexpr std::uint8_t kMulticastBit = 0x01;  // in the first octet
constexpr std::uint8_t kLocalBit = 0x02;      // in the first octet

// The first octet ends up highest, in bits 40 to 47; standInAddress relies on that place when it
// sets the multicast bit.
std::uint64_t asNumber(const HardwareAddress& address) {
  std::uint64_t number = 0;
  for (const std::uint8_t octet : address) number = (number << 8) | octet;
  return number;
}

// The interfaces with a 6-byte link-layer address, in the order the system
// lists them.
#ifdef _WIN32
std::vector<NetworkInterface> networkInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // When the buffer is too small the call writes the size it needs into size, and the next round
  // allocates that much. The list can grow between two calls, hence more than one retry, but a
  // bounded number.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return interfaces;
  for (auto* it = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); it != nullptr; it = it->Next) {
    // Other lengths do not fit HardwareAddress, and the copy below reads exactly six bytes.
    if (it->PhysicalAddressLength != 6) continue;
    NetworkInterface entry;
    entry.name = it->AdapterName != nullptr ? it->AdapterName : "";
    for (std::size_t i = 0; i < entry.address.size(); ++i) entry.address[i] = it->PhysicalAddress[i];
    entry.up = it->OperStatus == IfOperStatusUp;
    // Ethernet and Wi-Fi cards; tunnels, loopback and the like are virtual.
    entry.hasDevice = it->IfType == IF_TYPE_ETHERNET_CSMACD || it->IfType == IF_TYPE_IEEE80211;
    interfaces.push_back(entry);
  }
  return interfaces;
}

std::string machineIdentity() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // On the way in, length is the buffer's size with room for the terminator.
  DWORD length = sizeof name;
  if (GetComputerNameA(name, &length) != 0) return name;
  return "ratedesk";
}
#else
std::vector<NetworkInterface> networkInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return interfaces;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // getifaddrs gives an entry per interface and address family, and ifa_addr may be null. Only
    // the AF_PACKET entry holds the link-layer address, so the IPv4 and IPv6 entries of the same
    // card are passed over.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET || it->ifa_name == nullptr) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (link->sll_halen != 6) continue;
    NetworkInterface entry;
    entry.name = it->ifa_name;
    for (std::size_t i = 0; i < entry.address.size(); ++i) entry.address[i] = link->sll_addr[i];
    entry.up = (it->ifa_flags & IFF_UP) != 0;
    // A network card has its bus device in sysfs; virtual interfaces have none.
    std::error_code error;
    // With an error code, a failed lookup counts as no device instead of throwing.
    entry.hasDevice = std::filesystem::exists("/sys/class/net/" + entry.name + "/device", error);
    interfaces.push_back(entry);
  }
  // The entries hold copies of the names and addresses, so the system's list can go.
  freeifaddrs(list);
  return interfaces;
}

std::string machineIdentity() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  // A missing file or an empty first line falls through to the host name.
  if (in && std::getline(in, id) && !id.empty()) return id;
  char host[256] = {};
  // One byte is held back so that the buffer ends in a zero even if gethostname cuts a long name
  // without terminating it.
  if (gethostname(host, sizeof host - 1) == 0) return host;
  return "ratedesk";
}
#endif

}  // namespace

std::string deviceIdText(std::uint64_t address) {
  // Room for any 64-bit value: "0x", 16 digits and the terminator make 19.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
  return text;
}

std::optional<std::uint64_t> chooseAddress(const std::vector<NetworkInterface>& interfaces) {
  // Rank: first the kind of interface, then the address's administration;
  // the first of the best rank wins.
  std::optional<std::uint64_t> chosen;
  int chosenRank = 0;
  for (const NetworkInterface& candidate : interfaces) {
    const std::uint64_t number = asNumber(candidate.address);
    if (number == 0 || (candidate.address[0] & kMulticastBit) != 0) continue;
    const int kind = candidate.hasDevice ? (candidate.up ? 0 : 1) : (candidate.up ? 2 : 3);
    // Doubling the kind leaves the low bit for the administration, so the kind always decides
    // first. A card that is down with a universal address gets 2 * 1 + 0 = 2 and beats a bridge
    // that is up with a local one, 2 * 2 + 1 = 5.
    const int rank = 2 * kind + ((candidate.address[0] & kLocalBit) != 0 ? 1 : 0);
    // Strictly less, so on equal ranks the interface listed earlier stays chosen.
    if (!chosen || rank < chosenRank) {
      chosen = number;
      chosenRank = rank;
    }
  }
  return chosen;
}

std::uint64_t standInAddress(const std::string& machineIdentity) {
  // FNV-1a: stable across runs and builds, unlike std::hash.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : machineIdentity) {
    // Through unsigned char, so that a byte above 0x7F is not sign-extended into the upper bits of
    // the hash where char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  constexpr std::uint64_t kMask48 = 0xFFFFFFFFFFFFULL;
  // Bit 40 is the lowest bit of the first octet, the one chooseAddress rejects candidates for.
  return (hash & kMask48) | (std::uint64_t{kMulticastBit} << 40);
}

// The identity text is read only when no interface address was chosen.
std::string deviceId() {
  if (const auto address = chooseAddress(networkInterfaces())) return deviceIdText(*address);
  return deviceIdText(standInAddress(machineIdentity()));
}

}  // namespace ratedesk
