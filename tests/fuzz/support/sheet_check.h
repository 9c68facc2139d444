// The invariants of every sheet a reader gives: each cell lies inside the
// counts, reads back through at() as its kind, and the last row and column
// hold a cell (the counts reach no further than the cells).
#pragma once

#include <cstddef>
#include <cstring>
#include <tuple>
#include <vector>

#include "sheets/sheet.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace ratedesk::fuzz {

inline void checkSheet(const Sheet& sheet) {
  std::size_t lastRow = 0;
  std::size_t lastCol = 0;
  std::size_t cells = 0;
  sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
    check(row < sheet.rows() && col < sheet.cols(), "every cell lies inside the counts");
    check(sheet.at(row, col).kind() == cell.kind, "a cell reads back as its kind");
    lastRow = row + 1 > lastRow ? row + 1 : lastRow;
    lastCol = col + 1 > lastCol ? col + 1 : lastCol;
    ++cells;
  });
  check(cells == sheet.cellCount(), "every cell is visited once");
  check(lastRow == sheet.rows() && lastCol == sheet.cols(), "the counts reach the last cells and no further");
}

// Whether two sheets hold the same counts, date system and cells, each of the
// same kind with the same text and the same bits of its number.
inline bool identicalSheets(const Sheet& a, const Sheet& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols() || a.dateSystem() != b.dateSystem() ||
      a.cellCount() != b.cellCount()) {
    return false;
  }
  std::vector<std::tuple<std::size_t, std::size_t, CellView>> cells;
  cells.reserve(a.cellCount());
  a.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) { cells.emplace_back(row, col, cell); });
  std::size_t i = 0;
  bool same = true;
  b.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
    const auto& [aRow, aCol, aCell] = cells[i++];
    same = same && aRow == row && aCol == col && aCell.kind == cell.kind && aCell.text == cell.text &&
           std::memcmp(&aCell.number, &cell.number, sizeof cell.number) == 0;
  });
  return same;
}

}  // namespace ratedesk::fuzz
