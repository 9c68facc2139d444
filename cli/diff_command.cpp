#include <string>
#include <vector>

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
  // {"differences": {...}, "old_file_name": "..."}, each difference written
  // as the walk finds it: two issues of a few thousand routes on one key
  // give millions. Invalid UTF-8 is replaced.
  return runAndWrite(files, [](std::ostream& out) {
    const DiffSummary summary = comp();
    JsonWriter json(out);
    json.beginObject();
    json.key("differences");
    writeDifferencesJson(json, summary.differences);
    json.key("old_file_name");
    json.string(summary.oldFileName);
    json.endObject();
    json.raw("\n");
    json.flush();
  });
}

}  // namespace ratedesk::cli
