// The HSUD conversion: an HSUD rate sheet into the rate template, one rate
// line for every pair of a port of loading and a port of destination of each
// rate row.
//
// HSUD writes the ports of a row as free text, several names to a cell:
// "North Asia: Busan, Kobe (via Pusan)". The names are looked up in the port
// table (the text of column E before its first ","); a text holding a name the
// table lacks is written whole, marked red and counted. One validity period,
// right of the "Agr. Eff. Date" label, is written on every line as read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "carriers/conversion_summary.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "sheets/rates/rate_books.h"
#include "sheets/rates/rate_line.h"
#include "sheets/rates/rate_lines.h"
#include "sheets/sheet.h"
#include "sheets/value.h"

namespace ratedesk {

// The codes of a location text, or the codes found before its first missing
// name followed by the whole location text.
struct LocationResult {
  std::vector<Value> entries;
  bool mismatch = false;  // set when the last entry is the location text
  bool operator==(const LocationResult&) const = default;
};

// The names of a location text: "(" adds the current name and ends the text,
// "," adds it, ":" drops what was gathered since the last ","; every other
// character (line breaks, full-width punctuation) is part of a name. The name
// after the last "," counts only when a "(" follows it. Names are trimmed of
// Unicode white space; empty names are kept.
//   locationNames("North Asia: Busan, Kobe(")  // {"Busan", "Kobe"}
//   locationNames("Busan, Kobe")               // {"Busan"}
std::vector<std::string_view> locationNames(std::string_view location);

// The location result of a text against the port table's code list
// (abbriviation) and HSUD name list (origin), of equal length and order: each
// name's code is that of the first row whose name is a text equal to it.
// Throws SheetError when the lists differ in length.
LocationResult destinationMap(const std::vector<Value>& abbriviation, const std::vector<Value>& origin,
                              std::string_view location);
// The same through the table's index.
LocationResult destinationMap(const PortTable& table, std::string_view location);

struct HsudCounts {
  long long lineCount = 0;      // rate lines written
  long long polMismatches = 0;  // rate lines with an unmatched port of loading
  long long podMismatches = 0;  // rate lines with an unmatched port of destination
};

struct HsudConversion : HsudCounts {
  // Every port of loading with every port of destination of each data row,
  // in sheet order; the source holds the row's H and M cells.
  RateLines lines;

  // The Filled and CubicValues workbooks of the lines (carriers/port_line.h).
  RateBooks books() const;
};

// The conversion of a read sheet, all in memory, with a table loaded with HSUD
// names. Throws SheetError, naming the cell, when the sheet has no "POL"
// label, when a validity date would lie outside the sheet, when a line needs
// the dates and no "Agr. Eff. Date" label exists, when a data row's port cell
// (H or M) holds no text, and when a needed cell lies outside the sheet.
// When misses is given, the names of the red port texts that the table lacks
// are noted there with their cells.
HsudConversion convertHsud(const Sheet& sheet, const PortTable& table, PortMisses* misses = nullptr);
// The same, with the lines handed to sink as they are made.
HsudCounts convertHsud(const Sheet& sheet, const PortTable& table, LineSink& sink, PortMisses* misses = nullptr);

// What the job reads and converts before it saves.
struct HsudRun {
  PortTable table;
  HsudCounts counts;
};

// The job's reading of the chosen path: the sheet first, then the port table,
// then the conversion into sink, all in memory; the misses as for
// convertHsud. Throws Failure as the job does.
HsudRun runHsudConversion(const std::string& path, LineSink& sink, PortMisses* misses = nullptr);

// The job: file dialog, sheet, port table, conversion, saves as ".xls" (holding
// Office Open XML), messages (the warning with the unmatched names and their
// suggestions as its details). Throws Failure on every failure.
ConversionSummary Excel_HSUD_Dizazid();

}  // namespace ratedesk
