#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "compare/difference_json.h"
#include "compare/rate_difference.h"

namespace ratedesk::cli {

// diff OLD NEW: the Rate Difference Finder with its two dialogs answered.
int diffCommand(const Args& args) {
  if (args.size() != 2) return usageError("diff takes OLD and NEW");
  for (const std::string& arg : args) {
    if (arg.starts_with("--")) return usageError("diff: unknown option " + arg);
  }
  return runAndPrint(args, [] {
    const DiffSummary summary = comp();
    nlohmann::ordered_json result;
    result["differences"] = differencesJson(summary.differences);
    result["old_file_name"] = summary.oldFileName;
    return result;
  });
}

}  // namespace ratedesk::cli
