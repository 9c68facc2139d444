/*
 * Sets the columns of the port converters' CubicValues workbook; the order of kColumns is columns
 * A to D.
 */
#include "carriers/port_line.h"

#include <array>

namespace ratedesk {

namespace {

constexpr std::array<CubicColumn, 4> kColumns = {CubicColumn::Rate, CubicColumn::Container, CubicColumn::Origin,
                                                 CubicColumn::Destination};

}  // namespace

const CubicLayout kPortCubicLayout{kColumns, {}};

}  // namespace ratedesk
