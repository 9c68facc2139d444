#include "cli/commands.h"

namespace ratedesk::cli {

int convertCommand(const Args& args) {
  if (args.empty()) return usageError("convert needs a carrier: hyundai or oocl");
  return usageError("convert " + args[0] + ": not built yet");
}

}  // namespace ratedesk::cli
