// Cell values: what reading a cell gives and what an output cell holds.
//
// Kinds: empty, text, number, boolean, error. Booleans read as 1 or 0 and
// errors as their BIFF code (#NULL! 0, #DIV/0! 7, #VALUE! 15, #REF! 23,
// #NAME? 29, #NUM! 36, #N/A 42); they compare and are written as those whole
// numbers but keep their kind so that cell text prints "1", not "1.0".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ratedesk {

enum class CellKind : std::uint8_t { Empty, Text, Number, Boolean, Error };

// The BIFF codes of the seven error values.
namespace error_code {
inline constexpr int kNull = 0;
inline constexpr int kDiv0 = 7;
inline constexpr int kValue = 15;
inline constexpr int kRef = 23;
inline constexpr int kName = 29;
inline constexpr int kNum = 36;
inline constexpr int kNA = 42;
}  // namespace error_code

// The code of an error text such as "#N/A"; -1 when it is none of the seven.
int errorCodeOf(std::string_view errorText);

class Value {
 public:
  Value() = default;  // the empty cell
  static Value text(std::string text);
  static Value number(double number);
  static Value boolean(bool value);
  static Value error(int code);

  CellKind kind() const { return m_kind; }
  // Empty, or text "": an empty cell and a cell holding empty text read alike.
  bool isEmpty() const { return m_kind == CellKind::Empty || (m_kind == CellKind::Text && m_text.empty()); }
  // Text, the empty cell included (jobs see it as the empty text).
  bool isText() const { return m_kind == CellKind::Empty || m_kind == CellKind::Text; }
  // Number, boolean or error: anything that compares as a number.
  bool isNumeric() const { return !isText(); }
  // The text; "" for an empty cell and for numeric kinds.
  const std::string& text() const { return m_text; }
  // The number; booleans give 1 or 0, errors their code, text 0.
  double number() const { return m_number; }

  // Text equals text only when identical; numeric kinds compare as numbers;
  // text never equals a number.
  friend bool operator==(const Value& a, const Value& b);

 private:
  CellKind m_kind = CellKind::Empty;
  double m_number = 0.0;
  std::string m_text;
};

// The shortest decimal form of a number that reads back as the same double:
// positional from 0.0001 up to 1e16 ("20.0", "1250.5"), exponent form outside
// ("1e+16", "1.5e+16", "1e-05"); "0.0" for zero.
std::string numberText(double number);

// Cell text: text unchanged, "" for empty, numberText for numbers, whole digits
// for booleans and error codes.
std::string cellText(const Value& value);

}  // namespace ratedesk
