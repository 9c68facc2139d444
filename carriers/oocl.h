// The OOCL conversion: an OOCL rate sheet (.xlsx, the sheet "SB Rates") into
// the rate template, three rate lines ("20Gp", "40Gp", "40Hc") for every pair
// of a port of loading and a port of destination of each rate row.
//
// The rate table runs from the row below the first "Origin" cell to the row
// above the closing row (the first row from Excel row 17 on with column B
// filled and C and D empty). A row with an empty column B takes its origin
// from the merged origin cell in column B that covers it, or else from the
// rate row before it. Ports that cannot be turned into codes are written as
// found, marked red and counted per rate line.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "carriers/conversion_summary.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "sheets/rates/rate_books.h"
#include "sheets/rates/rate_line.h"
#include "sheets/rates/rate_lines.h"
#include "sheets/sheet.h"
#include "sheets/workbook.h"

namespace ratedesk {

// A merged origin cell in column B: its Excel row numbers (from 1, both ends
// included) and the first value found in column B from its top row down to
// the row above its bottom row; nothing when all of those are empty.
struct OriginRange {
  std::size_t firstRow = 0;
  std::size_t lastRow = 0;
  std::optional<Value> origin;
  bool operator==(const OriginRange&) const = default;
};

// The origin ranges of a sheet's merged ranges, in their order; ranges whose
// top-left column is not exactly "B" are dropped after their search.
// Throws SheetError for a reference without a row number and for a search
// that reaches below the sheet's last row.
std::vector<OriginRange> originRanges(const Sheet& sheet, const std::vector<MergedRange>& merged);

// The origin of the first range covering the 0-based row index; nothing when
// none covers it. Throws SheetError when the covering range has no value.
std::optional<Value> checkRange(std::size_t row, const std::vector<OriginRange>& ranges);

// checkRange answered for every row of [firstRow, endRow) at once, in time
// linear in the ranges and the rows, however many ranges overlap.
class OriginRangeCover {
 public:
  OriginRangeCover(const std::vector<OriginRange>& ranges, std::size_t firstRow, std::size_t endRow);
  // As checkRange(row, ranges) for a row of the interval.
  std::optional<Value> at(std::size_t row) const;
  // The range that answers for the row; nullptr when none covers it.
  const OriginRange* rangeAt(std::size_t row) const;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const std::vector<OriginRange>& m_ranges;
  std::size_t m_firstRow;
  std::vector<std::size_t> m_cover;  // per row of the interval: the first covering range, or kNone
};

// The header row (first row holding "Origin") and the closing row, 0-based.
struct OoclTableRows {
  std::size_t header = 0;
  std::size_t closing = 0;
};
// Throws SheetError when either is missing.
OoclTableRows findOoclTable(const Sheet& sheet);

struct OoclCounts {
  long long combinations = 0;   // route combinations written
  long long polMismatches = 0;  // rate lines with an unmatched port of loading
  long long podMismatches = 0;  // rate lines with an unmatched port of destination
};

struct OoclConversion : OoclCounts {
  // 20Gp, 40Gp, 40Hc for every route combination (each port of loading with
  // each port of destination of a data row) in sheet order; the source holds
  // the origin cell the row used and its destination cell.
  RateLines lines;

  // The Filled and CubicValues workbooks of the lines (carriers/port_line.h).
  RateBooks books() const;
};

// The merged ranges of "SB Rates"; asked for once the table rows are found.
using MergedRangeSource = std::function<std::vector<MergedRange>()>;

// The conversion of a read sheet, all in memory. Throws SheetError (and
// whatever the source throws) on every failure. When misses is given, the
// origin names the table lacks are noted there with the column B cell the
// origin was read from (a number in column B is no name and is not noted),
// and the destination texts the destination table lacks with their cell.
OoclConversion convertOocl(const Sheet& sheet, const PortTable& table, const MergedRangeSource& mergedRangesOfSheet,
                           PortMisses* misses = nullptr);
// The same, with the lines handed to sink as they are made.
OoclCounts convertOocl(const Sheet& sheet, const PortTable& table, const MergedRangeSource& mergedRangesOfSheet,
                       LineSink& sink, PortMisses* misses = nullptr);

// What the job reads and converts before it saves.
struct OoclRun {
  PortTable table;
  OoclCounts counts;
};

// The job's reading of the chosen path: the port table first (also for ""),
// then the sheet (the workbook opened once), its merged ranges and the
// conversion into sink, all in memory; the misses as for convertOocl. Throws
// Failure as the job does.
OoclRun runOoclConversion(const std::string& path, LineSink& sink, PortMisses* misses = nullptr);

// The job: file dialog, port table, conversion, saves, messages (the warning
// with the unmatched names and their suggestions, and the unknown
// destinations, as its details). The
// summary's line count is the route combinations less 3. Throws Failure on
// every failure.
ConversionSummary Excel_OOCL();

}  // namespace ratedesk
