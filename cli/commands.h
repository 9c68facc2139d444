// The subcommands of ratedesk-cli. Each takes its own arguments (after the
// subcommand's name) and returns the process's exit code:
// 0 success, 1 the job failed (reason on stderr), 2 usage.
#pragma once

#include <string>
#include <vector>

namespace ratedesk::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

int convertCommand(const Args& args);
int diffCommand(const Args& args);
int feedCommand(const Args& args);
int dumpCommand(const Args& args);
int portsCommand(const Args& args);
int changesCommand(const Args& args);

// Prints "ratedesk-cli: REASON" to stderr and returns kExitFailed.
int jobFailed(const std::string& reason);
// The reason for a job that ran out of memory, naming the limit it met.
std::string outOfMemory();
// Prints the usage error and a hint to stderr and returns kExitUsage.
int usageError(const std::string& reason);

}  // namespace ratedesk::cli
