// Reader of legacy Excel workbooks (.xls): the compound file and its BIFF8
// records (Excel 97 to 2003), and the BIFF5 records of Excel 5 and 95.
//
// The first worksheet is the first BOUNDSHEET of type worksheet, hidden ones
// counted, chart and macro sheets not. Cells with a value (text, the empty
// text, numbers, booleans, errors, formula results) fill the sheet; formatted
// blanks do not, and DIMENSIONS is never trusted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sheets/sheet.h"

namespace ratedesk {

// The first worksheet of the compound file at path. Throws OpenError with a
// reason naming the file (also for an encrypted workbook or package).
Sheet readXlsFirstSheet(const std::string& path);

// The same for a compound file held in memory (the fuzzer's entry). Throws
// OpenError with a reason.
Sheet readXlsFirstSheet(std::span<const std::uint8_t> bytes);

}  // namespace ratedesk
