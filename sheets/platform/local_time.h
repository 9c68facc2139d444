// The local clock, broken down.
#pragma once

#include <ctime>
#include <optional>

namespace ratedesk {

// The local date and time of a moment in seconds since 1970 (the system's
// time zone); nothing when the system cannot tell it. Safe on any thread.
std::optional<std::tm> localTime(std::time_t moment);

}  // namespace ratedesk
