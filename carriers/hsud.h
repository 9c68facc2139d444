// The HSUD conversion: an HSUD rate sheet into the rate template.
#pragma once

#include "carriers/conversion_summary.h"

namespace ratedesk {

// The job: file dialog, port table, conversion, saves, messages.
// Throws Failure on every failure.
ConversionSummary Excel_HSUD_Dizazid();

}  // namespace ratedesk
