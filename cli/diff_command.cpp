#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/cli_desk.h"
#include "cli/commands.h"
#include "compare/difference_json.h"
#include "compare/rate_difference.h"
#include "sheets/errors.h"

namespace ratedesk::cli {

// diff OLD NEW: the Rate Difference Finder with its two dialogs answered.
int diffCommand(const Args& args) {
  if (args.size() != 2) return usageError("diff takes OLD and NEW");
  for (const std::string& arg : args) {
    if (arg.starts_with("--")) return usageError("diff: unknown option " + arg);
  }
  CliDesk desk({args[0], args[1]});
  ScopedDesk installed(desk);
  try {
    const DiffSummary summary = comp();
    // {"differences": {...}, "old_file_name": "..."}, written a difference at
    // a time: the object can hold hundreds of thousands of them. Invalid
    // UTF-8 in a file name or a cell is replaced.
    constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
    std::cout << "{\"differences\":";
    writeDifferencesJson(std::cout, summary.differences, kReplace);
    std::cout << ",\"old_file_name\":" << nlohmann::ordered_json(summary.oldFileName).dump(-1, ' ', false, kReplace)
              << "}\n";
    return kExitOk;
  } catch (const Failure& e) {
    return jobFailed(e.what());
  }
}

}  // namespace ratedesk::cli
