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
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/value.h"

namespace ratedesk {

struct OutputCell {
  Value value;
  bool red = false;
};

class OutputBook {
 public:
  OutputBook();
  ~OutputBook();
  OutputBook(const OutputBook& other);
  OutputBook& operator=(const OutputBook& other);
  OutputBook(OutputBook&& other) noexcept;
  OutputBook& operator=(OutputBook&& other) noexcept;

  // Sets the value of a cell, keeping its fill. row and col count from 1.
  // Throws SheetError for an error value without a code, naming the cell it
  // was read from.
  void set(std::size_t row, std::size_t col, const Value& value);
  // Gives a cell the red fill, keeping its value.
  void setRed(std::size_t row, std::size_t col);

  // A copy of the cell at (row, col): an empty cell where nothing was set
  // left of the row's last cell set; nothing past that cell.
  std::optional<OutputCell> find(std::size_t row, std::size_t col) const;
  // The value at (row, col): the empty text where no cell was set.
  Value valueAt(std::size_t row, std::size_t col) const {
    const auto cell = find(row, col);
    return cell ? cell->value : Value();
  }
  // Rows up to the last row that has a cell set (0 when none).
  std::size_t rows() const { return m_rows.size(); }

  // Writes the workbook to path, replacing an existing file without asking.
  // The file is written whole beside the target and renamed over it
  // (sheets/platform/replace_file.h), so a failed or killed save leaves neither a
  // half-written file nor a damaged earlier one. Throws SaveError with the
  // reason.
  void save(const std::string& path) const;

  // The package bytes that save() writes; the same book gives the same bytes.
  std::string package() const;

 private:
  friend class OutputBookWriter;
  // A cell as stored, in 16 bytes: texts are kept once per book and named by
  // their number, so a save reads little memory and compares no text.
  struct Slot {
    double number = 0.0;     // numbers, booleans (1, 0) and error codes
    std::uint32_t text = 0;  // the number of the text, for texts
    CellKind kind = CellKind::Empty;
    bool red = false;
  };
  struct Texts;
  static constexpr std::uint32_t kEmptyText = 0;  // the empty text's number in every book

  Slot& slot(std::size_t row, std::size_t col);
  Texts& texts();
  std::size_t textCount() const;
  std::string_view textOf(std::uint32_t number) const;

  std::vector<std::vector<Slot>> m_rows;  // [row - 1][col - 1]
  std::size_t m_width = 0;                // the widest row so far
  std::unique_ptr<Texts> m_texts;         // null until a text is set
};

// The save step of a job: first saved at firstPath, then second at
// secondPath, as two save() calls would, in less time. Both packages are
// built at once, the second on a thread of its own that is joined before
// anything is written; the first lands (is renamed into place) before the
// second is written, and when the first fails the second is not written.
// Throws SaveError; a failure of the second leaves the first saved. Its
// context says which was written ("\"/r/A_Filled.xls\" was written;
// \"/r/A_CubicValues.xls\" was not.") or that none was.
void saveOutputBooks(const OutputBook& first, const std::string& firstPath, const OutputBook& second,
                     const std::string& secondPath);

}  // namespace ratedesk
