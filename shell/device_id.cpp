#include "shell/device_id.h"

#include <cstdio>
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
