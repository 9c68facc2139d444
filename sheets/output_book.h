// OutputBook: a workbook built in memory and saved once, as Office Open XML.
//
// One worksheet; cells addressed from 1 (row 1, column 1 = A1). Values keep
// their kind: text is never turned into a number or a date. The red fill is
// the only formatting: solid, start and end colour ARGB FFFF0000.
//
//   OutputBook book;
//   book.set(1, 1, Value::text("Origin"));
//   book.setRed(1, 1);
//   book.save("C:/Rates/March_Filled.xls");   // Office Open XML whatever the name
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sheets/value.h"

namespace ratedesk {

struct OutputCell {
  Value value;
  bool red = false;
};

class OutputBook {
 public:
  // Sets the value of a cell, keeping its fill. row and col count from 1.
  // Throws SheetError for an error value without a code, naming the cell it
  // was read from.
  void set(std::size_t row, std::size_t col, Value value);
  // Gives a cell the red fill, keeping its value.
  void setRed(std::size_t row, std::size_t col);

  // The cell at (row, col), or nullptr when nothing was set there.
  const OutputCell* find(std::size_t row, std::size_t col) const;
  // Rows up to the last row that has a cell set (0 when none).
  std::size_t rows() const { return m_rows.size(); }

  // Writes the workbook to path, replacing an existing file without asking.
  // The package is written to a temporary file in the same folder and renamed
  // over the target, so a failed save leaves neither a half-written file nor a
  // damaged earlier one. Throws SaveError with the reason.
  void save(const std::string& path) const;

  // The package bytes that save() writes.
  std::string package() const;

 private:
  friend class OutputBookWriter;
  OutputCell& cell(std::size_t row, std::size_t col);
  std::vector<std::vector<OutputCell>> m_rows;  // [row - 1][col - 1]
  std::size_t m_width = 0;                      // the widest row so far
};

}  // namespace ratedesk
