#include "cli/commands.h"

namespace ratedesk::cli {

int diffCommand(const Args&) { return usageError("diff: not built yet"); }

}  // namespace ratedesk::cli
