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
  // {"differences": {...}, "old_file_name": "..."}, written a difference at a
  // time: there can be hundreds of thousands. Invalid UTF-8 is replaced.
  return runAndWrite(files, [](std::ostream& out) {
    const DiffSummary summary = comp();
    constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
    out << "{\"differences\":";
    writeDifferencesJson(out, summary.differences, kReplace);
    out << ",\"old_file_name\":" << nlohmann::ordered_json(summary.oldFileName).dump(-1, ' ', false, kReplace)
        << "}\n";
  });
}

}  // namespace ratedesk::cli
