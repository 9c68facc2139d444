#include "cli/commands.h"

namespace ratedesk::cli {

int feedCommand(const Args&) { return usageError("feed: not built yet"); }

}  // namespace ratedesk::cli
