// Sheet: the first worksheet of a workbook, read whole into memory.
//
// Rows and columns are counted from 0. The counts reach the last row and the
// last column that hold a cell with a value (the empty text included);
// formatted blanks do not extend a sheet. Reading outside the counts fails.
//
//   SheetBuilder builder;      // or builder(SheetBudget(...)) to read within a budget
//   builder.setNumber(0, 0, 20.0);
//   Sheet sheet = std::move(builder).finish();
//   sheet.at(0, 0).number();   // 20.0
//   sheet.at(0, 1);            // throws SheetError: column B lies outside the sheet
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheets/growing_array.h"
#include "sheets/sheet_budget.h"
#include "sheets/value.h"

namespace ratedesk {

enum class DateSystem : std::uint8_t { D1900, D1904 };

// The Excel letters of a column counted from 0: "A" for 0, "Z" for 25, "AA" for 26.
std::string columnLetters(std::size_t col);

// The Excel name of a cell counted from 0: "K12" for (row 11, col 10), what a
// clerk finds in Excel. Both readers and every job name cells this way.
std::string cellName(std::size_t row, std::size_t col);

// A cell as stored, without copying its text. An error holds its code in
// number; an error without a code holds its text (and a NaN number).
struct CellView {
  CellKind kind = CellKind::Empty;
  double number = 0.0;
  std::string_view text;
};

class Sheet {
 public:
  Sheet() = default;

  std::size_t rows() const { return m_rows; }
  std::size_t cols() const { return m_cols; }
  DateSystem dateSystem() const { return m_dateSystem; }

  // The value at (row, col); an empty value for a cell that holds none.
  // Throws SheetError when the cell lies outside the sheet's counts.
  Value at(std::size_t row, std::size_t col) const;
  // As at(), without copying text; the view lives as long as the sheet.
  CellView view(std::size_t row, std::size_t col) const;

  // Number of cells that hold a value.
  std::size_t cellCount() const { return m_cells.size(); }
  // Calls fn(row, col, CellView) for every cell that holds a value, row-major.
  template <class Fn>
  void forEachCell(Fn&& fn) const {
    for (const Entry& e : m_cells) fn(std::size_t{e.row}, std::size_t{e.col}, viewOf(e));
  }
  // As forEachCell, for the cells from the first-th to before the last-th
  // in that order (last at most cellCount()): a part for each of several
  // threads.
  template <class Fn>
  void forEachCellIn(std::size_t first, std::size_t last, Fn&& fn) const {
    for (std::size_t i = first; i < last; ++i) {
      const Entry& e = m_cells[i];
      fn(std::size_t{e.row}, std::size_t{e.col}, viewOf(e));
    }
  }

 private:
  friend class SheetBuilder;
  // 16 bytes: a sheet holds millions.
  struct Entry {
    std::uint32_t row;
    std::uint16_t col;  // below SheetBuilder::kMaxCols
    CellKind kind;
    bool pooled;  // string indexes the text pool: text, and errors without a code
    union {
      double number;
      std::uint32_t string;
    };
  };
  CellView viewOf(const Entry& e) const;
  void checkInside(std::size_t row, std::size_t col) const;

  std::size_t m_rows = 0;
  std::size_t m_cols = 0;
  DateSystem m_dateSystem = DateSystem::D1900;
  GrowingArray<Entry> m_cells;             // row-major, one per (row, col)
  GrowingArray<std::uint32_t> m_rowStart;  // m_rows + 1 offsets into m_cells
  // The text pool: its texts end to end, and where each starts, with the
  // pool's end last. One buffer rather than a string each: a sheet holds
  // hundreds of thousands of short texts.
  GrowingArray<char> m_text;
  GrowingArray<std::size_t> m_textStarts = startsOfNoText();

  static GrowingArray<std::size_t> startsOfNoText() {
    GrowingArray<std::size_t> starts;
    starts.push_back(0);
    return starts;
  }
};

// Collects the cells that a reader finds, in any order, and makes the Sheet.
// A later value for the same cell replaces the earlier one. Every cell and
// text is charged to the builder's budget before it is added (checked inline
// against a cached limit, so the per-cell setters stay a few instructions).
class SheetBuilder {
 public:
  // The largest sheet any format can address (Excel's limits).
  static constexpr std::uint32_t kMaxRows = 1048576;
  static constexpr std::uint32_t kMaxCols = 16384;

  SheetBuilder();  // without a limit
  explicit SheetBuilder(SheetBudget budget);
  SheetBuilder(SheetBuilder&&) noexcept;
  SheetBuilder& operator=(SheetBuilder&&) noexcept;
  ~SheetBuilder();
  void setDateSystem(DateSystem system) { m_sheet.m_dateSystem = system; }
  const SheetBudget& budget() const { return m_budget; }

  // Adds a text to the pool and returns its index (for shared-string tables).
  std::uint32_t addString(std::string_view text);
  std::size_t stringCount() const { return m_sheet.m_textStarts.size() - 1; }
  // Reserves room for that many cells, or texts of that many bytes in all
  // in the pool (hints; never required; the texts as far as the budget
  // leaves room for them now). A large room asks for huge pages (see
  // platform/pages.h); what the cells never reach stays untouched.
  void reserveCells(std::size_t count);
  void reserveStrings(std::size_t count, std::size_t bytes);
  // The room reserved past the cells added so far, in bytes.
  std::size_t cellRoomBytes() const {
    const auto& cells = m_sheet.m_cells;
    return (cells.capacity() - cells.size()) * sizeof(Sheet::Entry);
  }

  // Each setter throws OpenError when the charge passes the budget, when row
  // or col exceeds the limits above, and setPooledText when the index is not
  // in the pool.
  void setText(std::uint32_t row, std::uint32_t col, std::string_view text);
  void setPooledText(std::uint32_t row, std::uint32_t col, std::uint32_t stringIndex);
  // Excel holds no negative zero: -0.0 (a BIFF double or RK may hold one) is
  // the 0 it shows and writes.
  void setNumber(std::uint32_t row, std::uint32_t col, double number) {
    m_budget.chargeCell();
    add(row, col, CellKind::Number).number = number == 0.0 ? 0.0 : number;
  }
  void setBoolean(std::uint32_t row, std::uint32_t col, bool value);
  void setError(std::uint32_t row, std::uint32_t col, int code);
  // An error without a code, by its text (see isUncodedErrorText).
  void setUncodedError(std::uint32_t row, std::uint32_t col, std::string_view text);

  Sheet finish() &&;

 private:
  std::uint32_t pool(std::string_view text);
  Sheet::Entry& add(std::uint32_t row, std::uint32_t col, CellKind kind);
  [[noreturn]] static void beyondLimits(std::uint32_t row, std::uint32_t col);
  Sheet m_sheet;
  SheetBudget m_budget;
  bool m_sorted = true;  // cells came row by row, column by column: rows indexed as they came
  std::uint32_t m_maxCol = 0;
};

// Defined here: readers call it for every cell.
inline Sheet::Entry& SheetBuilder::add(std::uint32_t row, std::uint32_t col, CellKind kind) {
  if (row >= kMaxRows || col >= kMaxCols) beyondLimits(row, col);
  auto& cells = m_sheet.m_cells;
  if (cells.empty() || row > cells.back().row) {
    // A row in order: it, and any rows without cells before it, start here.
    if (m_sorted) m_sheet.m_rowStart.resize(row + 1, static_cast<std::uint32_t>(cells.size()));
  } else if (row < cells.back().row || col <= cells.back().col) {
    m_sorted = false;
  }
  m_maxCol = std::max(m_maxCol, col);
  Sheet::Entry& e = cells.emplace_back();
  e.row = row;
  e.col = static_cast<std::uint16_t>(col);
  e.kind = kind;
  e.pooled = false;
  e.number = 0.0;
  return e;
}

}  // namespace ratedesk
