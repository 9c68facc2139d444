#include "carriers/oocl.h"

#include "sheets/errors.h"

namespace ratedesk {

ConversionSummary Excel_OOCL() { throw Failure("the OOCL conversion is not built yet"); }

}  // namespace ratedesk
