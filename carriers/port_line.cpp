#include "carriers/port_line.h"

#include "sheets/rate_template.h"

namespace ratedesk {

namespace {

// CubicValues columns, counted from 1.
constexpr std::size_t kCubicRate = 1;
constexpr std::size_t kCubicContainer = 2;
constexpr std::size_t kCubicOrigin = 3;
constexpr std::size_t kCubicDestination = 4;

}  // namespace

void writePortLine(OutputBook& filled, OutputBook& cubicValues, std::size_t filledRow, std::size_t cubicRow,
                   const PortLine& line) {
  filled.set(filledRow, template_column::kOrigin, line.origin);
  filled.set(filledRow, template_column::kDest, line.destination);
  filled.set(filledRow, template_column::kContainer, line.container);

  cubicValues.set(cubicRow, kCubicRate, line.rate);
  cubicValues.set(cubicRow, kCubicContainer, line.container);
  cubicValues.set(cubicRow, kCubicOrigin, line.origin);
  cubicValues.set(cubicRow, kCubicDestination, line.destination);

  if (line.originMissing) {
    filled.setRed(filledRow, template_column::kOrigin);
    cubicValues.setRed(cubicRow, kCubicOrigin);
  }
  if (line.destinationMissing) {
    filled.setRed(filledRow, template_column::kDest);
    cubicValues.setRed(cubicRow, kCubicDestination);
  }
}

}  // namespace ratedesk
