/*
 * Checks eight of a line's values in a fixed order, the source cells not among them; the first
 * unusable one throws.
 */
#include "sheets/rates/rate_line.h"

namespace ratedesk {

void requireWritable(const RateLine& line) {
  for (const Value* value : {&line.origin, &line.destination, &line.via, &line.container, &line.contract, &line.rate,
                             &line.startDate, &line.expiryDate}) {
    value->requireUsable();
  }
}

}  // namespace ratedesk
