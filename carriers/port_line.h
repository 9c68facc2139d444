// The CubicValues workbook of the converters that look ports up in the port
// table (OOCL, HSUD): A the rate, B the container, C the origin, D the
// destination, a port that was not found red there as on the Filled row.
#pragma once

#include "sheets/rates/rate_books.h"

namespace ratedesk {

extern const CubicLayout kPortCubicLayout;

}  // namespace ratedesk
