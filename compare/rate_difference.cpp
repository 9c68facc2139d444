#include "compare/rate_difference.h"

#include "sheets/errors.h"

namespace ratedesk {

DiffSummary comp() { throw Failure("the Rate Difference Finder is not built yet"); }

}  // namespace ratedesk
