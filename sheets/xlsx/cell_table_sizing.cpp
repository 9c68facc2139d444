#include "sheets/xlsx/cell_table_sizing.h"

#include <string_view>

#include "sheets/xlsx/xlsx_text.h"

namespace ratedesk {

void CellTableSizing::fromDimension(const char* ref) {
  if (ref == nullptr) return;
  const std::string_view text(ref);
  const auto colon = text.find(':');
  const auto first = parseCellRef(text.substr(0, colon));
  const auto last = colon == std::string_view::npos ? first : parseCellRef(text.substr(colon + 1));
  if (!first || !last || last->row < first->row || last->col < first->col) return;
  const std::uint64_t area = (last->row - first->row + 1ULL) * (last->col - first->col + 1ULL);
  if (area > m_mostCells) return;
  m_builder.reserveCells(static_cast<std::size_t>(area));
  m_dimensioned = true;
}

void CellTableSizing::beforeWindow(std::size_t windowBytes) {
  // The most room the cells of this window and the next take (16 bytes a
  // cell, one for every 15 bytes of XML or more).
  const std::size_t ahead = 2 * windowBytes + windowBytes / 4;
  if (m_dimensioned || m_bytes == 0 || (m_sized && m_builder.cellRoomBytes() >= ahead)) return;
  // Asked again when that falls short; more than the part could hold, and a
  // table already that large, are left as they are.
  m_sized = true;
  const double perByte = static_cast<double>(m_cells) / static_cast<double>(m_bytes);
  const double expected = perByte * static_cast<double>(m_declared) * 1.06;
  if (expected < static_cast<double>(m_mostCells)) m_builder.reserveCells(static_cast<std::size_t>(expected));
}

}  // namespace ratedesk
