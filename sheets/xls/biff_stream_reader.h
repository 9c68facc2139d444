// Reader of Excel 2.x, 3.0 and 4.0 worksheets: files that hold no compound
// file but one bare BIFF2, BIFF3 or BIFF4 record stream, a single sheet from
// its BOF record to its EOF record.
//
// Cells with a value (numbers, BIFF2 integers, RK numbers, text, booleans,
// errors, formula results) fill the sheet; BLANK records and the BIFF2 cell
// attributes are formatting and add nothing. Text is 8-bit, in the code page
// of the CODEPAGE record (Windows Latin 1 when there is none); DATEMODE
// chooses the 1904 date system. Refused with a reason: a BIFF4 workbook
// (several sheets bound into one stream), a chart or macro sheet, a
// password-protected file (FILEPASS), and a stream cut off before its EOF.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sheets/sheet.h"

namespace ratedesk {

// Whether bytes (the first 8 of a file or more) begin with the BOF record of
// an Excel 2.x, 3.0 or 4.0 file: a worksheet, chart, macro sheet or BIFF4
// workbook. Fewer than 8 bytes never do.
bool startsBiffStream(std::span<const std::uint8_t> bytes);

// The worksheet of the Excel 2.x to 4.0 file at path. Throws OpenError with a
// reason naming the file.
Sheet readBiffStreamSheet(const std::string& path);

// The same for a file held in memory (the fuzzer's entry). Throws OpenError
// with a reason.
Sheet readBiffStreamSheet(std::span<const std::uint8_t> bytes);

}  // namespace ratedesk
