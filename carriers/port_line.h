// The cells of a rate line that the converters looking ports up in the port
// table (OOCL, HSUD) write alike: the ports, the container and the rate, with
// the red fill on a port that was not found.
//
// CubicValues columns: A the rate, B the container, C the origin, D the
// destination.
#pragma once

#include <cstddef>

#include "sheets/output_book.h"
#include "sheets/value.h"

namespace ratedesk {

struct PortLine {
  const Value& origin;
  const Value& destination;
  bool originMissing;       // red on the origin cells of both workbooks
  bool destinationMissing;  // red on the destination cells of both workbooks
  const Value& container;
  const Value& rate;
};

// Writes the line into row filledRow of the Filled workbook ("Origin",
// "Dest.", "Cont/ULD") and row cubicRow of the CubicValues workbook.
void writePortLine(OutputBook& filled, OutputBook& cubicValues, std::size_t filledRow, std::size_t cubicRow,
                   const PortLine& line);

}  // namespace ratedesk
