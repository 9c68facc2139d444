#include "feeding/rate_feeding.h"

#include "sheets/errors.h"

namespace ratedesk {

long long CargoWiseRPA() { throw Failure("rate feeding is not built yet"); }

}  // namespace ratedesk
