#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/cli_desk.h"
#include "cli/commands.h"
#include "compare/difference_json.h"
#include "compare/rate_difference.h"
#include "sheets/errors.h"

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
  CliDesk desk({files[0], files[1]});
  ScopedDesk installed(desk);
  try {
    const DiffSummary summary = comp();
    nlohmann::ordered_json result;
    result["differences"] = differencesJson(summary.differences);
    result["old_file_name"] = summary.oldFileName;
    std::cout << result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return kExitOk;
  } catch (const Failure& e) {
    return jobFailed(e.what());
  }
}

}  // namespace ratedesk::cli
