// Value text: the digits that rate feeding types for one cell of column A.
#pragma once

#include <cstddef>
#include <string>

#include "sheets/sheet.h"

namespace ratedesk {

// The value text of a value: a number's (boolean's, error code's, date
// serial's) whole part truncated toward zero, or the whole number that a text
// holds (optional white space, an optional "+" or "-", digits, optional white
// space; white space as in sheets/white_space.h, the no-break space included),
// written in plain decimal digits with "-" when negative: no leading
// zeros, no "+", no separators, no exponent ("-0.5" and "-0" give "0").
// cellName names the cell in the failure. Throws SheetError for anything
// else: an empty cell, a text such as "12.5" or "1,200", a number that is
// not finite.
std::string valueText(const Value& value, const std::string& cellName);

// The value text of column A's cell in row index row (counted from 0).
// Throws SheetError also when the cell lies outside the sheet.
std::string valueTextOfColumnA(const Sheet& sheet, std::size_t row);

}  // namespace ratedesk
