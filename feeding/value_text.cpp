#include "feeding/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/text/shown_text.h"
#include "sheets/white_space.h"

namespace ratedesk {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of the whole part of a finite number, exact for every double
// (1e20 gives a 1 and twenty zeros).
std::string wholeDigits(double number) {
  const double whole = std::trunc(number);
  if (whole == 0.0) return "0";  // -0.5 truncates to -0.0, typed as "0"
  std::array<char, 400> buf{};   // the largest double has 309 digits
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), whole, std::chars_format::fixed, 0);
  return std::string(buf.data(), result.ptr);
}

// The whole number a text holds, or false. White space around it is
// Unicode's, as everywhere in the program: a no-break space pasted from a web
// page or an e-mail stays around a number. Digits are taken textually, so a
// number of any length keeps every digit.
bool wholeNumberText(std::string_view text, std::string& out) {
  text = trimWhiteSpace(text);
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digitsStart = i;
  while (i < n && isDigit(text[i])) ++i;
  const std::size_t digitsEnd = i;
  if (digitsStart == digitsEnd || i != n) return false;

  std::size_t first = digitsStart;
  while (first + 1 < digitsEnd && text[first] == '0') ++first;
  const std::string_view digits = text.substr(first, digitsEnd - first);
  out = (negative && digits != "0") ? "-" : "";
  out += digits;
  return true;
}

}  // namespace

std::string valueText(const Value& value, const std::string& cellName) {
  if (value.isEmpty()) throw SheetError(cellName + " is empty, where a whole number is needed");
  if (value.isText()) {
    std::string out;
    if (!wholeNumberText(value.text(), out)) {
      throw SheetError(cellName + " holds " + quotedCellText(value.text()) + ", which is not a whole number");
    }
    return out;
  }
  if (!std::isfinite(value.number())) throw SheetError(cellName + " holds a number that is not finite");
  return wholeDigits(value.number());
}

std::string valueTextOfColumnA(const Sheet& sheet, std::size_t row) {
  const std::string cellName = "A" + std::to_string(row + 1);
  if (sheet.cols() == 0 || row >= sheet.rows()) {
    throw SheetError(cellName + " lies outside the sheet, which has " + std::to_string(sheet.rows()) + " rows and " +
                     std::to_string(sheet.cols()) + " columns");
  }
  return valueText(sheet.at(row, 0), cellName);
}

}  // namespace ratedesk
