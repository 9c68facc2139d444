// The small text forms inside an .xlsx sheet: cell references, numbers,
// booleans, ISO dates and the _xHHHH_ escapes of SpreadsheetML text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheets/sheet.h"

namespace ratedesk {

struct CellRef {
  std::uint32_t row = 0;  // from 0
  std::uint32_t col = 0;  // from 0
};

// The text less leading and trailing XML white space (space, tab, CR, LF).
std::string_view trimXmlSpace(std::string_view text);

// "B7" as (row 6, col 1). Letters in either case, no "$"; nothing when the
// text is not a reference or lies beyond XFD1048576.
std::optional<CellRef> parseCellRef(std::string_view text);
// The same for a cell of a row whose number rowText gave (as parseRowNumber
// gives row for it): digits equal to rowText are not read again.
std::optional<CellRef> parseCellRef(std::string_view text, std::string_view rowText, std::uint32_t row);

// A row number ("7") as its index from 0; nothing unless 1 to 1048576.
std::optional<std::uint32_t> parseRowNumber(std::string_view text);

// The same two as the fast paths take them, for every cell: false for
// nothing. Defined here, so that they are read where they are called and
// give their answer in registers.
inline bool parseRowNumber(std::string_view text, std::uint32_t& row) {
  if (text.empty() || text.size() > 7) return false;
  std::uint32_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (number == 0 || number > SheetBuilder::kMaxRows) return false;
  row = number - 1;
  return true;
}

inline bool parseCellRef(std::string_view text, std::string_view rowText, std::uint32_t row, CellRef& cell) {
  std::size_t i = 0;
  std::uint32_t col = 0;
  for (; i < text.size() && i < 4; ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    } else if (c >= 'a' && c <= 'z') {
      col = col * 26 + static_cast<std::uint32_t>(c - 'a' + 1);
    } else {
      break;
    }
  }
  if (i == 0 || col > SheetBuilder::kMaxCols) return false;
  if (!rowText.empty() && text.size() - i == rowText.size()) {
    // The row's own digits, byte by byte: a few of them, which memcmp would
    // take longer to set out on.
    std::size_t k = 0;
    while (k < rowText.size() && text[i + k] == rowText[k]) ++k;
    if (k == rowText.size()) {
      cell = CellRef{row, col - 1};
      return true;
    }
  }
  std::uint32_t number = 0;
  if (!parseRowNumber(text.substr(i), number)) return false;
  cell = CellRef{number, col - 1};
  return true;
}

// A number as an .xlsx sheet stores it: a decimal with optional sign,
// fraction and exponent ("12", "-1.5", "1E-05", "+3"), surrounding white space
// allowed. Nothing for anything else, INF and NaN included, and for a value
// above the range of a double; one below it ("1e-400", "2e-324") is 0, as
// Excel reads it. "-0" gives 0.
std::optional<double> parseXmlNumber(std::string_view text);

// An unsigned decimal index ("12"), surrounding white space allowed.
std::optional<std::uint32_t> parseXmlIndex(std::string_view text);

// An xsd:boolean: "1"/"true" or "0"/"false", surrounding white space allowed.
std::optional<bool> parseXmlBoolean(std::string_view text);

// An ISO 8601 date, date-time or time ("2021-01-02", "2021-01-02T10:20:30.5",
// "10:20:30") as a date serial in the given date system. Dates before
// 1 March 1900 follow Excel's 1900 count (1900-01-01 is serial 1). A time
// zone ("Z", "+05:30", "-0800", "+01") is allowed and left aside: Excel keeps
// none, so the time is read as written.
// Nothing when the text is not such a value or the day is not a real one.
std::optional<double> isoDateSerial(std::string_view text, DateSystem system);

// The text with every _xHHHH_ escape replaced by its UTF-16 unit, as UTF-8
// (surrogate pairs joined; a lone surrogate becomes U+FFFD).
std::string decodeXEscapes(std::string_view text);
// The same without a copy where the text holds no escape: the text itself,
// or the decoded text kept in scratch. Defined here: every text cell and
// shared string passes through it, and nearly all hold no "_x" where an
// escape could start, which a short text shows in a few steps.
inline std::string_view decodeXEscapes(std::string_view text, std::string& scratch) {
  constexpr std::size_t kEscape = 7;  // "_xHHHH_"
  if (text.size() < kEscape) return text;
  const std::size_t last = text.size() - kEscape;  // where the last escape could start
  for (std::size_t i = 0; i <= last; ++i) {
    if (text[i] == '_' && text[i + 1] == 'x') {
      scratch = decodeXEscapes(text);
      return scratch;
    }
  }
  return text;
}

}  // namespace ratedesk
