// ReportBook: a workbook of a few worksheets that a clerk reads, such as the
// change report: each sheet named, optionally with its first row kept in view
// and a filter on it, and cells marked with one of two fills. Built in memory
// and saved once, as Office Open XML, like every workbook we write.
//
//   ReportBook book;
//   ReportSheet& lines = book.addSheet("Changes", ReportSheet::HeaderRow::KeptInViewWithFilter);
//   lines.set(1, 1, Value::text("origin"));
//   lines.set(2, 5, Value::number(1100), ReportFill::Increase);
//   book.save("changes.xlsx");
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sheets/value.h"

namespace ratedesk {

enum class ReportFill {
  None,
  Increase,  // light red, solid
  Decrease,  // light green, solid
};

class ReportSheet {
 public:
  enum class HeaderRow { Plain, KeptInViewWithFilter };
  ReportSheet(std::string name, HeaderRow header) : m_name(std::move(name)), m_header(header) {}

  // Sets a cell, row and col from 1. Every kind stays its kind (a boolean is
  // written as TRUE or FALSE, an error as its name, as a spreadsheet keeps
  // them); the empty text writes no cell unless it has a fill.
  void set(std::size_t row, std::size_t col, Value value, ReportFill fill = ReportFill::None);

  const std::string& name() const { return m_name; }
  HeaderRow header() const { return m_header; }
  std::size_t rows() const { return m_cells.size(); }
  std::size_t cols() const { return m_cols; }

 private:
  friend class ReportBook;
  struct Cell {
    Value value;
    ReportFill fill = ReportFill::None;
  };
  std::string m_name;
  HeaderRow m_header;
  std::vector<std::vector<Cell>> m_cells;  // [row - 1][col - 1]
  std::size_t m_cols = 0;
};

class ReportBook {
 public:
  // A new sheet after the others. Its name must be a valid sheet name (1 to
  // 31 characters, none of : \ / ? * [ ]) and differ from the others'; throws
  // SaveError otherwise. The reference stays valid while the book lives.
  ReportSheet& addSheet(const std::string& name, ReportSheet::HeaderRow header);

  // The package bytes; the same book gives the same bytes.
  std::string package() const;
  // Written whole beside path and renamed over it (sheets/platform/replace_file.h).
  // Throws SaveError with the reason.
  void save(const std::string& path) const;

 private:
  std::vector<std::unique_ptr<ReportSheet>> m_sheets;
};

}  // namespace ratedesk
