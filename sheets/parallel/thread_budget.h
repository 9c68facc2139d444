// The thread budget: how many helper threads a task of a read or a save may
// start beside the thread that runs it. Every helper thread of the program
// is started through sheets/parallel/join_guard.h, and the number of each
// kind is asked of helperThreads() here (HACKING.md, "Threads", lists
// them).
//
//   const std::size_t helpers = helperThreads(4, 1);  // up to 4, one processor left to the inflater
//   OrderedTeam team(helpers);                       // none: the calling thread runs every part
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ratedesk {

// The processors this process may use: those the system lets it run on (as
// taskset or a cpuset leaves them), at most RATEDESK_THREADS when that is
// set to a whole number from 1; at least 1.
std::size_t budgetProcessors();

// How many helper threads a task may start beside its own: none on one
// processor; otherwise the processors left after the task's own thread and
// `reserved` others the task keeps busy (the inflating thread, say), at
// least 1 and at most `most`.
std::size_t helperThreads(std::size_t most, std::size_t reserved = 0);

// Why RATEDESK_THREADS is refused, when it is set to anything but a whole
// number from 1 (the budget then counts one processor); nullopt when it is
// unset or good. Read once, at the first call of any function here.
std::optional<std::string> threadSettingProblem();

}  // namespace ratedesk
