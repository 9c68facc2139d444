/*
 * Lists the adapters that have a six-byte physical address, and gives the computer name as UTF-8
 * to identify the machine by, or a fixed word when there is none.
 */
#include "sheets/platform/network.h"

// winsock2.h must come before windows.h, and iphlpapi.h after both.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include "sheets/platform/windows/wide_text.h"

namespace ratedesk {

std::vector<NetworkInterface> networkInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Starting out as an overflow lets the loop make its first call.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // A call that finds the buffer too small writes the size it needs into size, and the next pass
  // allocates that. Adapters may be added in between, hence more than one retry; a third overflow
  // ends in an empty list.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return interfaces;
  // The entries and their names lie inside buffer, which must stay unchanged during the walk.
  for (auto* it = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); it != nullptr; it = it->Next) {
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
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  // length goes in as the room including the terminator and comes back as the characters without
  // it, just what the view needs.
  if (GetComputerNameW(name, &length) != 0 && length > 0) return windows::utf8(std::wstring_view(name, length));
  return "ratedesk";
}

}  // namespace ratedesk
