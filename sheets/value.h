// Cell values: what reading a cell gives and what an output cell holds.
//
// Kinds: empty, text, number, boolean, error. Booleans read as 1 or 0 and
// errors as their BIFF code (#NULL! 0, #DIV/0! 7, #VALUE! 15, #REF! 23,
// #NAME? 29, #NUM! 36, #N/A 42, #GETTING_DATA 43); they compare and are
// written as those whole numbers but keep their kind so that cell text prints
// "1", not "1.0".
//
// The error values of newer Excels that BIFF has no code for (#SPILL!,
// #CALC!, ...) read as errors that carry their text instead. They have no
// number: a job may scan past them, but writing, typing or comparing one
// (number(), cellText(), ==, OutputBook::set) fails with a SheetError that
// names the cell it was read from and the error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ratedesk {

enum class CellKind : std::uint8_t { Empty, Text, Number, Boolean, Error };

// The BIFF codes of the seven classic error values and of #GETTING_DATA.
namespace error_code {
inline constexpr int kNull = 0;
inline constexpr int kDiv0 = 7;
inline constexpr int kValue = 15;
inline constexpr int kRef = 23;
inline constexpr int kName = 29;
inline constexpr int kNum = 36;
inline constexpr int kNA = 42;
inline constexpr int kGettingData = 43;
}  // namespace error_code

// The code of an error text such as "#N/A"; -1 when it has none.
int errorCodeOf(std::string_view errorText);

// Whether the text is one of the error values that have no code: #SPILL!,
// #CALC!, #FIELD!, #BLOCKED!, #CONNECT!, #UNKNOWN!, #BUSY!.
bool isUncodedErrorText(std::string_view errorText);

class Value {
 public:
  Value() = default;  // the empty cell
  static Value text(std::string text);
  static Value number(double number);
  static Value boolean(bool value);
  static Value error(int code);
  // An error without a code (isUncodedErrorText; the text never empty), with
  // the cell it was read from (counted from 0) to name when a job cannot use it.
  static Value uncodedError(std::string text);
  static Value uncodedError(std::string text, std::size_t row, std::size_t col);

  CellKind kind() const { return m_kind; }
  // Empty, or text "": an empty cell and a cell holding empty text read alike.
  bool isEmpty() const { return m_kind == CellKind::Empty || (m_kind == CellKind::Text && m_text.empty()); }
  // Text, the empty cell included (jobs see it as the empty text).
  bool isText() const { return m_kind == CellKind::Empty || m_kind == CellKind::Text; }
  // Number, boolean or error: anything that is not text (an error without a
  // code among them, though it has no number).
  bool isNumeric() const { return !isText(); }
  // The text; "" for an empty cell and for the other kinds.
  const std::string& text() const { return m_kind == CellKind::Error ? kNoText : m_text; }
  // The number; booleans give 1 or 0, errors their code, text 0. Throws
  // SheetError for an error without a code.
  double number() const {
    if (!isUsable()) requireUsable();
    return m_number;
  }

  // Whether a job can write, type or compare the value: every value but an
  // error without a code.
  bool isUsable() const { return m_kind != CellKind::Error || m_text.empty(); }
  // Throws SheetError naming the cell and the error, unless isUsable().
  void requireUsable() const;
  // The text of an error without a code ("#SPILL!"); "" for any other value.
  const std::string& errorText() const { return m_kind == CellKind::Error ? m_text : kNoText; }

  // Text equals text only when identical; numeric kinds compare as numbers;
  // text never equals a number. Throws SheetError when both are not text and
  // one is an error without a code.
  friend bool operator==(const Value& a, const Value& b);

 private:
  static constexpr std::uint32_t kNoCell = 0xFFFFFFFF;
  static const std::string kNoText;

  CellKind m_kind = CellKind::Empty;
  std::uint16_t m_col = 0;        // an error without a code: where it was read,
  std::uint32_t m_row = kNoCell;  // when known
  double m_number = 0.0;
  std::string m_text;  // text; an error without a code: its text
};

// The shortest decimal form of a number that reads back as the same double:
// positional from 0.0001 up to 1e16 ("20.0", "1250.5"), exponent form outside
// ("1e+16", "1.5e+16", "1e-05"); "0.0" for zero.
std::string numberText(double number);

// Cell text: text unchanged, "" for empty, numberText for numbers, whole digits
// for booleans and error codes. Throws SheetError for an error without a code.
std::string cellText(const Value& value);

// The value as Excel shows it in a cell of the General format, for texts a
// clerk reads (reports, tables on the screen): text unchanged, a number in
// the fewest characters that read back as it ("1000", "1100.5", "1e+20"; no
// "-0"), TRUE or FALSE, an error by its name ("#N/A", "#DIV/0!", "#SPILL!").
std::string shownText(const Value& value);

// The name of an error value: "#N/A" for #N/A (code 42), an error without a
// code by its own text; "#NUM!" for a code no error has. "" for any other kind.
std::string errorName(const Value& value);

}  // namespace ratedesk
