#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "compare/difference_json.h"
#include "compare/rate_difference.h"

namespace ratedesk::cli {

// diff OLD NEW: the Rate Difference Finder with its two dialogs answered.
int diffCommand(const Args& args) {
  std::vector<std::string> files;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    if (reader.isOption(arg, "--")) return usageError("diff: unknown option " + arg);
    files.push_back(arg);
  }
  if (files.size() != 2) return usageError("diff takes OLD and NEW");
  return runAndPrint(files, [] {
    const DiffSummary summary = comp();
    nlohmann::ordered_json result;
    result["differences"] = differencesJson(summary.differences);
    result["old_file_name"] = summary.oldFileName;
    return result;
  });
}

}  // namespace ratedesk::cli
