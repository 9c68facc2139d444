// What names this machine: its network interfaces and, for a machine
// without one, an identity text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ratedesk {

using HardwareAddress = std::array<std::uint8_t, 6>;

// A network interface as the system lists it.
struct NetworkInterface {
  std::string name;
  HardwareAddress address{};
  bool up = false;         // administratively up
  bool hasDevice = false;  // backed by a hardware device: not a bridge, tunnel, ifb, veth...
};

// The interfaces with a 6-byte link-layer address, in the order the system
// lists them; none when it cannot list them.
std::vector<NetworkInterface> networkInterfaces();

// A text that stays the same for this machine: /etc/machine-id, else the
// host name (the computer name on Windows), else "ratedesk".
std::string machineIdentity();

}  // namespace ratedesk
