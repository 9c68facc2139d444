#include "shell/device_id.h"

#ifdef _WIN32
#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>
#else
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>

namespace ratedesk {

namespace {

constexpr std::uint8_t kMulticastBit = 0x01;  // in the first octet
constexpr std::uint8_t kLocalBit = 0x02;      // in the first octet

std::uint64_t asNumber(const HardwareAddress& address) {
  std::uint64_t number = 0;
  for (const std::uint8_t octet : address) number = (number << 8) | octet;
  return number;
}

// The interfaces' 6-byte link-layer addresses, in the order the system lists them.
#ifdef _WIN32
std::vector<HardwareAddress> interfaceAddresses() {
  std::vector<HardwareAddress> addresses;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return addresses;
  for (auto* it = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); it != nullptr; it = it->Next) {
    if (it->PhysicalAddressLength != 6) continue;
    HardwareAddress address{};
    for (std::size_t i = 0; i < address.size(); ++i) address[i] = it->PhysicalAddress[i];
    addresses.push_back(address);
  }
  return addresses;
}

std::string machineIdentity() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = sizeof name;
  if (GetComputerNameA(name, &length) != 0) return name;
  return "ratedesk";
}
#else
std::vector<HardwareAddress> interfaceAddresses() {
  std::vector<HardwareAddress> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (link->sll_halen != 6) continue;
    HardwareAddress address{};
    for (std::size_t i = 0; i < address.size(); ++i) address[i] = link->sll_addr[i];
    addresses.push_back(address);
  }
  freeifaddrs(list);
  return addresses;
}

std::string machineIdentity() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (in && std::getline(in, id) && !id.empty()) return id;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) return host;
  return "ratedesk";
}
#endif

}  // namespace

std::string deviceIdText(std::uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
  return text;
}

std::optional<std::uint64_t> chooseAddress(const std::vector<HardwareAddress>& addresses) {
  std::optional<std::uint64_t> local;
  for (const HardwareAddress& address : addresses) {
    const std::uint64_t number = asNumber(address);
    if (number == 0 || (address[0] & kMulticastBit) != 0) continue;
    if ((address[0] & kLocalBit) == 0) return number;
    if (!local) local = number;
  }
  return local;
}

std::uint64_t standInAddress(const std::string& machineIdentity) {
  // FNV-1a: stable across runs and builds, unlike std::hash.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : machineIdentity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  constexpr std::uint64_t kMask48 = 0xFFFFFFFFFFFFULL;
  return (hash & kMask48) | (std::uint64_t{kMulticastBit} << 40);
}

std::string deviceId() {
  if (const auto address = chooseAddress(interfaceAddresses())) return deviceIdText(*address);
  return deviceIdText(standInAddress(machineIdentity()));
}

}  // namespace ratedesk
