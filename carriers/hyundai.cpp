#include "carriers/hyundai.h"

#include "sheets/errors.h"

namespace ratedesk {

HyundaiSummary Excel_Hyunday() { throw Failure("the Hyundai conversion is not built yet"); }

}  // namespace ratedesk
