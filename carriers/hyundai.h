// The Hyundai conversion: a Hyundai rate sheet into the rate template, three
// rate lines (20Gp, 40Gp, 40Hc) for every route. The Rate Difference Finder
// converts its two issues with the same core, without the origin code map.
//
// The sheet is found by two labels: the cell right of the last "S/C NO." holds
// the contract number, and the last row holding "POL" heads the rate table,
// whose routes start two rows below it. The table closes at the first row from
// Excel row 17 on with column B filled and column C empty; the rows from the
// start row to two rows above the closing row are examined, and each with
// columns C and D filled is a route.
//
//   const HyundaiConversion c = convertHyundai(sheet, OriginCodes::Mapped);
//   c.lines;                  // 3 per route, in route order
//   c.recordedLineCount();    // 3 x (end row - start row - 1)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sheets/rates/rate_books.h"
#include "sheets/rates/rate_line.h"
#include "sheets/rates/rate_lines.h"
#include "sheets/sheet.h"

namespace ratedesk {

// Whether Filled column A carries CargoWise's codes for the eight Chinese
// origins that Hyundai writes differently (the Hyundai conversion), or
// column C as read (the Rate Difference Finder).
enum class OriginCodes { Mapped, AsRead };

// The CubicValues workbook of Hyundai lines: A the rate, B the origin as
// read (column C of the sheet), C the container ("40HC" for the high cube).
extern const CubicLayout kHyundaiCubicLayout;

// Where the scans put the rate table.
struct HyundaiTable {
  long long startRow = 0;  // the "POL" row + 2, counted from 0
  long long endRow = 0;    // the closing row - 1, counted from 0

  // The line count that the job record reports: 3 x (end row - start row -
  // 1), three for each row examined less one, whatever the rows held;
  // negative when the closing row lies above "POL". Not the lines made.
  long long recordedLineCount() const { return 3 * (endRow - startRow - 1); }
};

struct HyundaiConversion : HyundaiTable {
  // 20Gp, 40Gp, 40Hc for every route in sheet order. The destination is
  // "AUEC"; the source holds the origin and via cells of the route's row.
  RateLines lines;

  // The Filled and CubicValues workbooks of the lines.
  RateBooks books() const { return rateBooks(lines, kHyundaiCubicLayout); }
};

// The conversion of a read sheet, all in memory: the label scan, the end scan
// and the route loop. Throws SheetError for a missing "POL", a missing
// closing row, an "S/C NO." in the last column, a route without contract
// number or via word, and any cell read outside the sheet; DateError for a
// validity in column P or Q without date text.
HyundaiConversion convertHyundai(const Sheet& sheet, OriginCodes codes);
// The same, with the lines handed to sink as they are made (the job writes
// them straight into its workbooks through a RateBookWriter).
HyundaiTable convertHyundai(const Sheet& sheet, OriginCodes codes, LineSink& sink);

struct HyundaiSummary {
  double elapsedSeconds = 0.0;  // the conversion alone, rounded to 5 decimals
  std::string pathStem;
  long long lines = 0;  // HyundaiConversion::recordedLineCount()
};

// The job: file dialog, sheet, conversion, the two saves, the completion
// message. Throws Failure on every failure.
HyundaiSummary Excel_Hyunday();

}  // namespace ratedesk
