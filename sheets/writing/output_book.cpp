/*
 * Turns a packed table slot back into a value and a red flag.
 */
#include "sheets/writing/output_book.h"

namespace ratedesk {

std::optional<OutputCell> OutputBook::find(std::size_t row, std::size_t col) const {
  const std::optional<CellTable::Slot> cell = m_cells.find(row, col);
  if (!cell) return std::nullopt;
  // Styles other than kRed are reported as not red.
  return OutputCell{m_cells.valueOf(*cell), CellTable::styleOf(*cell) == kRed};
}

}  // namespace ratedesk
