// The device id: the machine's 48-bit hardware address, naming its branch of
// the job log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sheets/platform/network.h"

namespace ratedesk {

// "0x" and the address as an unsigned number in lower-case hexadecimal
// without leading zeros: 00-1A-2B-3C-4D-5E gives "0x1a2b3c4d5e".
std::string deviceIdText(std::uint64_t address);

// The address to name the machine by, from the interfaces in the order the
// system lists them. The first, in this order, of: interfaces up and backed
// by a device, those backed by a device but down, virtual ones up, virtual
// ones down; within each, universally administered addresses before locally
// administered ones, then the system's order. A virtual interface's address
// may change at every boot; a network card's stays. All-zero and multicast
// addresses are never taken. Nothing when none fits.
std::optional<std::uint64_t> chooseAddress(const std::vector<NetworkInterface>& interfaces);

// The stand-in address for a machine without one: 48 bits derived from the
// machine's identity text, with the multicast bit set so that it can never
// equal a real interface's address.
std::uint64_t standInAddress(const std::string& machineIdentity);

// The device id of this machine, read afresh: the chosen interface address,
// else the stand-in derived from /etc/machine-id or the host name (the
// computer name on Windows). Never fails.
std::string deviceId();

}  // namespace ratedesk
