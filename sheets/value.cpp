/*
 * Builds cell values, compares them and turns them into text. An error whose text is not empty has
 * no code, and that one test decides whether its number may be used. Cell text and comparison take
 * the number through number(), which throws for such an error, while the texts meant for a clerk
 * show its name instead. One table serves both directions, name to code and code to name.
 */
#include "sheets/value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "sheets/errors.h"
#include "sheets/sheet.h"

namespace ratedesk {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 8> kCodes = {{
    {"#NULL!", error_code::kNull},
    {"#DIV/0!", error_code::kDiv0},
    {"#VALUE!", error_code::kValue},
    {"#REF!", error_code::kRef},
    {"#NAME?", error_code::kName},
    {"#NUM!", error_code::kNum},
    {"#N/A", error_code::kNA},
    {"#GETTING_DATA", error_code::kGettingData},
}};

}  // namespace

// Only an exact match counts, case included. A miss gives -1 because 0 is a real code, that of
// #NULL!.
int errorCodeOf(std::string_view errorText) {
  for (const auto& [name, code] : kCodes) {
    if (name == errorText) return code;
  }
  return -1;
}

bool isUncodedErrorText(std::string_view errorText) {
  static constexpr std::array<std::string_view, 7> kTexts = {
      "#SPILL!", "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#UNKNOWN!", "#BUSY!",
  };
  for (const std::string_view text : kTexts) {
    if (text == errorText) return true;
  }
  return false;
}

const std::string Value::kNoText;

Value Value::text(std::string text) {
  Value v;
  v.m_kind = CellKind::Text;
  v.m_text = std::move(text);
  return v;
}

Value Value::number(double number) {
  Value v;
  v.m_kind = CellKind::Number;
  v.m_number = number;
  return v;
}

Value Value::boolean(bool value) {
  Value v;
  v.m_kind = CellKind::Boolean;
  v.m_number = value ? 1.0 : 0.0;
  return v;
}

Value Value::error(int code) {
  Value v;
  v.m_kind = CellKind::Error;
  v.m_number = code;
  return v;
}

Value Value::uncodedError(std::string text) {
  Value v;
  v.m_kind = CellKind::Error;
  v.m_text = std::move(text);
  return v;
}

// The casts keep 32 bits of the row and 16 of the column, and row 0xFFFFFFFF means no known cell,
// so positions must stay below those limits.
Value Value::uncodedError(std::string text, std::size_t row, std::size_t col) {
  Value v = uncodedError(std::move(text));
  v.m_row = static_cast<std::uint32_t>(row);
  v.m_col = static_cast<std::uint16_t>(col);
  return v;
}

void Value::requireUsable() const {
  if (isUsable()) return;
  const std::string what = "the error value " + m_text + ", which has no error code to write, type or compare";
  if (m_row == kNoCell) throw SheetError("a cell holds " + what);
  throw SheetError("cell " + cellName(m_row, m_col) + " holds " + what);
}

bool operator==(const Value& a, const Value& b) {
  // Text against another kind is settled here, before number() could throw for an error without a
  // code. An empty cell counts as text and equals empty text.
  if (a.isText() != b.isText()) return false;
  if (a.isText()) return a.m_text == b.m_text;
  // Kinds are not compared: true equals 1 and #DIV/0! equals 7. NaN equals nothing, itself
  // included.
  return a.number() == b.number();
}

std::string numberText(double number) {
  if (number == 0.0) return "0.0";  // -0.0 too: a clerk never needs a signed zero
  if (!std::isfinite(number)) return std::isnan(number) ? "nan" : (number < 0 ? "-inf" : "inf");

  // Shortest round-trip digits, in scientific form: "-1.2505e+03".
  std::array<char, 64> buf{};
  auto result = std::to_chars(buf.data(), buf.data() + buf.size(), number, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(result.ptr - buf.data()));

  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::string_view expText = sci.substr(e + 1);
  // from_chars accepts a minus sign but no plus; with the plus of e+03 left in, exponent would
  // stay 0.
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

  const double magnitude = std::fabs(number);
  if (magnitude >= 1e-4 && magnitude < 1e16) {
    const int n = static_cast<int>(digits.size());
    if (exponent >= 0) {
      // All digits stand before the point: 20 has digits 2 and exponent 1, so one zero is added,
      // then .0.
      if (n <= exponent + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
        out += ".0";
      } else {
        // The point falls after exponent + 1 digits: 1250.5 has digits 12505 and exponent 3, which
        // gives 1250 and 5.
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(exponent + 1));
      }
    } else {
      out += "0.";
      // 0.00012 has digits 12 and exponent -4, so three zeros come before them.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }

  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  const int absExp = std::abs(exponent);
  // The exponent has at least two digits, as in 1e-05; 1e+100 keeps its three.
  if (absExp < 10) out += '0';
  out += std::to_string(absExp);
  return out;
}

std::string cellText(const Value& value) {
  switch (value.kind()) {
    case CellKind::Empty: return {};
    case CellKind::Text: return value.text();
    case CellKind::Number: return numberText(value.number());
    case CellKind::Boolean:
    // number() throws here for an error without a code; #DIV/0! gives 7, without a decimal point.
    case CellKind::Error: return std::to_string(static_cast<long long>(value.number()));
  }
  return {};
}

std::string errorName(const Value& value) {
  if (value.kind() != CellKind::Error) return {};
  if (!value.isUsable()) return value.errorText();
  for (const auto& [name, code] : kCodes) {
    if (code == value.number()) return std::string(name);
  }
  return "#NUM!";
}

std::string shownText(const Value& value) {
  switch (value.kind()) {
    case CellKind::Empty:
    case CellKind::Text: return value.text();
    case CellKind::Number: {
      if (!std::isfinite(value.number())) return numberText(value.number());
      // -0.0 equals 0.0, so the literal replaces it and no minus sign is printed.
      const double number = value.number() == 0.0 ? 0.0 : value.number();
      char text[64];
      // Without a format, to_chars takes the shorter of plain and exponent form: 1000 rather than
      // 1e+03.
      const auto [end, ec] = std::to_chars(text, text + sizeof text, number);
      return std::string(text, end);
    }
    case CellKind::Boolean: return value.number() != 0.0 ? "TRUE" : "FALSE";
    case CellKind::Error: return errorName(value);
  }
  return {};
}

}  // namespace ratedesk
