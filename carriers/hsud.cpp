#include "carriers/hsud.h"

#include "sheets/errors.h"

namespace ratedesk {

// The HSUD converter has not been built yet; its button takes the failure path.
ConversionSummary Excel_HSUD_Dizazid() { throw Failure("the HSUD conversion is not built yet"); }

}  // namespace ratedesk
