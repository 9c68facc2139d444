// The Hyundai sheet reader: a read Hyundai rate sheet into the Filled and
// CubicValues workbooks, all in memory. The Hyundai conversion and the Rate
// Difference Finder both read their sheets with it.
//
// The sheet is found by two labels: the cell right of the last "S/C NO." holds
// the contract number, and the last row holding "POL" heads the rate table,
// whose routes start two rows below it. The table closes at the first row from
// Excel row 17 on with column B filled and column C empty; the rows from the
// start row to two rows above the closing row are examined, and each with
// columns C and D filled is a route of three rate lines (20Gp, 40Gp, 40Hc).
//
//   HyundaiConversion conversion;                    // the Filled header is written
//   readHyundaiSheet(sheet, OriginCodes::Mapped, conversion);
//   conversion.lineCount();                          // 3 x (end row - start row - 1)
#pragma once

#include <cstddef>

#include "sheets/output_book.h"
#include "sheets/rate_template.h"
#include "sheets/sheet.h"

namespace ratedesk {

// Whether Filled column A carries CargoWise's codes for the eight Chinese
// origins that Hyundai writes differently (the Hyundai conversion), or
// column C as read (the Rate Difference Finder).
enum class OriginCodes { Mapped, AsRead };

struct HyundaiConversion {
  OutputBook filled = newFilledBook();  // the rate template header in row 1
  OutputBook cubicValues;
  long long startRow = 0;  // the "POL" row + 2, counted from 0
  long long endRow = 0;    // the closing row - 1, counted from 0
  std::size_t routes = 0;  // routes written: rate lines are 3 x routes

  // 3 x (end row - start row - 1); negative when the closing row lies above "POL".
  long long lineCount() const { return 3 * (endRow - startRow - 1); }
};

// The label scan, the end scan and the route loop over sheet, writing the rate
// lines into conversion (whose books are expected as made: the Filled header
// only). Throws SheetError for a missing "POL", a missing closing row, an
// "S/C NO." in the last column, a route without contract number or via word,
// and any cell read outside the sheet; DateError for a validity in column P
// or Q without date text. The conversion is then incomplete and must not be
// saved.
void readHyundaiSheet(const Sheet& sheet, OriginCodes codes, HyundaiConversion& conversion);

// The same into a new conversion.
HyundaiConversion readHyundaiSheet(const Sheet& sheet, OriginCodes codes);

}  // namespace ratedesk
