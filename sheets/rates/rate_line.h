// RateLine: one rate line of the rate template as a carrier's conversion
// makes it and hands it to a LineSink: the template fields it fills, its
// rate, its red marks, and where in the carrier's sheet it came from.
// sheets/rates/rate_books.h renders lines into the Filled and CubicValues
// workbooks; lines that are kept (to be compared by the Rate Difference
// Finder and the change report) are kept compact, as RateLines
// (sheets/rates/rate_lines.h).
//
//   RateLine line;
//   line.origin = sheet.at(row, 2);
//   requireWritable(line);
//   sink.add(line);
#pragma once

#include <cstddef>
#include <span>

#include "sheets/rates/rate_template.h"
#include "sheets/value.h"

namespace ratedesk {

// The sheet cells a line was made of, as read.
struct LineSource {
  std::size_t row = 0;  // the sheet row holding the line's rate, counted from 0
  Value origin;         // the origin cell (OOCL: the one the row inherits when its own is empty)
  Value destination;    // the destination cell (OOCL, HSUD; empty for Hyundai)
  Value via;            // the via cell (Hyundai; empty for the others)
};

struct RateLine {
  // Template fields; an empty value leaves its cell empty.
  Value origin;       // "Origin"
  Value destination;  // "Dest."
  Value via;          // "Via"
  Value container;    // "Cont/ULD"
  Value startDate;    // "Start Date"
  Value expiryDate;   // "Expiry Date"
  Value contract;     // "Contract Number"
  // The texts that every line of the carrier carries alike (a table of the
  // carrier's, which outlives its lines).
  std::span<const FixedText> fixedTexts;
  Value rate;  // CubicValues column A

  // Red marks.
  bool originMissing = false;       // the origin was not found: red on every origin cell
  bool destinationMissing = false;  // the destination was not found: red on every destination cell
  bool rateChanged = false;         // the rate was replaced by a newer issue's: red on "Origin" and the rate

  LineSource source;
};

// Where a conversion puts its lines as it makes them, in order: a
// collection (CollectLines, sheets/rates/rate_lines.h), or the template
// writer (RateBookWriter), which writes each into the workbooks at once and
// keeps no line.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // A hint: about so many lines are coming.
  virtual void expect(std::size_t lines) { static_cast<void>(lines); }
  virtual void add(const RateLine& line) = 0;
};

// Takes the lines and keeps none (a run that wants only the counts).
class DropLines final : public LineSink {
 public:
  void add(const RateLine&) override {}
};

// Throws SheetError, naming the cell it was read from, when a value of the
// line cannot be written (an error without a code). The values are checked
// origin, destination, via, container, contract, rate, start, expiry: the
// order in which the conversions first use them.
void requireWritable(const RateLine& line);

}  // namespace ratedesk
