/*
 * Fixes how a cell's Value turns into text, compares and reports errors. The same value has two
 * texts: cellText writes true as 1 and error 42 as 42, while shownText gives TRUE and #N/A.
 * Numbers, booleans and coded errors carry a number that comparisons use, and text is compared
 * only as text. An error without a code has just its name, so whatever needs its number throws a
 * SheetError, which sheetErrorOf turns into a string to compare.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/text/case_fold.h"
#include "sheets/value.h"

namespace ratedesk {
namespace {

TEST(CellText, NumbersAsShortestRoundTripDigits) {
  // Plain digits are expected from 0.0001 up to just below 1e16, and an exponent outside that:
  // 9999999999999998.0 stays plain, 1e16 does not. Whole numbers in plain form keep ".0", and
  // negative zero loses its sign. The digits are the fewest that read back as the same double, so
  // 0.1 + 0.2 needs seventeen.
  const struct {
    double number;
    const char* text;
  } cases[] = {
      {20.0, "20.0"},
      {1250.5, "1250.5"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {9999999999999998.0, "9999999999999998.0"},
      {0.00001, "1e-05"},
      {0.000099, "9.9e-05"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {-5.0, "-5.0"},
      {-1250.25, "-1250.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012.0, "123456789012.0"},
      {1e22, "1e+22"},
      {1.2345e-100, "1.2345e-100"},
      {1e300, "1e+300"},
      {45292.0, "45292.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.number), c.text) << c.text;
}

TEST(CellText, EveryKind) {
  EXPECT_EQ(cellText(Value()), "");
  EXPECT_EQ(cellText(Value::text("")), "");
  EXPECT_EQ(cellText(Value::text(" Busan ")), " Busan ");
  EXPECT_EQ(cellText(Value::number(20)), "20.0");
  // Booleans and errors are written without the ".0" that a number gets, although true compares
  // equal to the number 1.
  EXPECT_EQ(cellText(Value::boolean(true)), "1");
  EXPECT_EQ(cellText(Value::boolean(false)), "0");
  EXPECT_EQ(cellText(Value::error(42)), "42");
  EXPECT_EQ(cellText(Value::error(0)), "0");
}

// As a spreadsheet shows a cell of the General format.
TEST(ShownText, EveryKind) {
  const std::pair<Value, const char*> cases[] = {
      {Value(), ""},
      {Value::text(" Busan "), " Busan "},
      {Value::number(1000), "1000"},
      {Value::number(1100.5), "1100.5"},
      {Value::number(-0.0), "0"},
      {Value::number(1e20), "1e+20"},
      {Value::boolean(true), "TRUE"},
      {Value::boolean(false), "FALSE"},
      {Value::error(error_code::kNull), "#NULL!"},
      {Value::error(error_code::kDiv0), "#DIV/0!"},
      {Value::error(error_code::kValue), "#VALUE!"},
      {Value::error(error_code::kRef), "#REF!"},
      {Value::error(error_code::kName), "#NAME?"},
      {Value::error(error_code::kNum), "#NUM!"},
      {Value::error(error_code::kNA), "#N/A"},
      {Value::error(error_code::kGettingData), "#GETTING_DATA"},
      {Value::uncodedError("#SPILL!", 3, 4), "#SPILL!"},  // shown, though it cannot be written
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shownText(value), text) << text;
  // 42 is the code of #N/A, but a plain number 42 has no error name: the kind decides, not the
  // number.
  EXPECT_EQ(errorName(Value::number(42)), "");
}

// Case folded as Unicode folds it, with the compatibility forms.
TEST(FoldedCase, UnicodeCaseAndWidth) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"CNSHA", "cnsha"},
      {"\xC3\x9Cmit", "\xC3\xBCmit"},                                                        // Ümit
      {"\xEF\xBC\xA3\xEF\xBC\xAE\xEF\xBC\xB3\xEF\xBC\xA8\xEF\xBC\xA1", "cnsha"},             // ＣＮＳＨＡ
      {"Stra\xC3\x9F" "e", "strasse"},                                                        // ß folds to ss
      {"\xCE\xA3\xCE\x91\xCE\x9C\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xB1\xCE\xBC\xCE\xBF\xCF\x83"},  // ΣΑΜΟΣ
      {"Ning\xC2\xAD" "bo", "ningbo"},                                                        // the soft hyphen goes
      {"A\xFF", "a\xEF\xBF\xBD"},                                                             // a stray byte as U+FFFD
      {"", ""},
  };
  // clang-format on
  for (const auto& [text, folded] : cases) EXPECT_EQ(foldedCase(text), folded) << text;
}

TEST(CellValue, Comparisons) {
  EXPECT_EQ(Value::text("CNSHA"), Value::text("CNSHA"));
  EXPECT_NE(Value::text("CNSHA"), Value::text("cnsha"));
  EXPECT_NE(Value::text("CNSHA"), Value::text("CNSHA "));
  EXPECT_EQ(Value(), Value::text(""));  // an empty cell reads as the empty text
  EXPECT_NE(Value(), Value::text(" "));
  EXPECT_NE(Value(), Value::number(0));
  EXPECT_NE(Value::text("1000"), Value::number(1000));  // text never equals a number
  EXPECT_EQ(Value::number(1000), Value::number(1000.0));
  // Equality goes by the number carried and ignores the kind, so an #N/A cell equals a plain 42.
  // Code that must tell them apart has to look at kind() as well.
  EXPECT_EQ(Value::boolean(true), Value::number(1.0));
  EXPECT_EQ(Value::error(42), Value::number(42));
  EXPECT_NE(Value::boolean(false), Value::text("0"));
}

TEST(CellValue, EmptinessAndKinds) {
  EXPECT_TRUE(Value().isEmpty());
  EXPECT_TRUE(Value::text("").isEmpty());
  EXPECT_FALSE(Value::text(" ").isEmpty());
  EXPECT_FALSE(Value::number(0).isEmpty());
  // An empty cell counts as text, so isText alone does not mean that there is something to read.
  EXPECT_TRUE(Value().isText());
  EXPECT_TRUE(Value::boolean(true).isNumeric());
  EXPECT_EQ(Value::boolean(true).number(), 1.0);
  EXPECT_EQ(Value::error(7).number(), 7.0);
}

TEST(CellValue, ErrorCodes) {
  EXPECT_EQ(errorCodeOf("#NULL!"), 0);
  EXPECT_EQ(errorCodeOf("#DIV/0!"), 7);
  EXPECT_EQ(errorCodeOf("#VALUE!"), 15);
  EXPECT_EQ(errorCodeOf("#REF!"), 23);
  EXPECT_EQ(errorCodeOf("#NAME?"), 29);
  EXPECT_EQ(errorCodeOf("#NUM!"), 36);
  EXPECT_EQ(errorCodeOf("#N/A"), 42);
  EXPECT_EQ(errorCodeOf("#GETTING_DATA"), 43);
  // No code is reported as -1 because 0 is a real code, that of #NULL!. The match is exact in
  // case, as "#n/a" shows.
  EXPECT_EQ(errorCodeOf("#SPILL!"), -1);
  EXPECT_EQ(errorCodeOf("#n/a"), -1);
  for (const char* text : {"#SPILL!", "#CALC!", "#FIELD!", "#BLOCKED!", "#CONNECT!", "#UNKNOWN!", "#BUSY!"}) {
    EXPECT_TRUE(isUncodedErrorText(text)) << text;
  }
  // False has two meanings here: an error that does have a code, such as #N/A, or text that is no
  // known error, such as #BOGUS!.
  for (const char* text : {"#N/A", "#GETTING_DATA", "#spill!", "#SPILL", "", "#BOGUS!"}) {
    EXPECT_FALSE(isUncodedErrorText(text)) << text;
  }
}

// The reason of the SheetError that fn throws, or "" when it throws none.
template <class Fn>
std::string sheetErrorOf(Fn&& fn) {
  // Only SheetError is caught; another exception leaves the function and fails the test. The
  // message is copied into the returned string before the exception object is gone.
  try {
    fn();
  } catch (const SheetError& e) {
    return e.what();
  }
  return "";
}

TEST(CellValue, AnErrorWithoutACodeCanBeScannedButNotUsed) {
  // Row and column count from 0, row first: 11 and 10 are row 12 and column K, hence K12 in the
  // reason.
  const Value spill = Value::uncodedError("#SPILL!", 11, 10);
  const std::string reason =
      "cell K12 holds the error value #SPILL!, which has no error code to write, type or compare";
  // What a scan asks of a cell answers without failing.
  EXPECT_EQ(spill.kind(), CellKind::Error);
  EXPECT_FALSE(spill.isEmpty());
  EXPECT_FALSE(spill.isText());
  EXPECT_FALSE(spill.isUsable());
  EXPECT_EQ(spill.text(), "");
  EXPECT_EQ(spill.errorText(), "#SPILL!");
  // A comparison with text is settled without the error's number, so it answers from either side
  // and does not throw.
  EXPECT_NE(spill, Value::text("#SPILL!"));  // text never equals an error
  EXPECT_NE(Value::text("POL"), spill);
  // Its number, its cell text and a comparison with any non-text value fail, naming the cell.
  EXPECT_EQ(sheetErrorOf([&] { spill.number(); }), reason);
  EXPECT_EQ(sheetErrorOf([&] { cellText(spill); }), reason);
  EXPECT_EQ(sheetErrorOf([&] { spill.requireUsable(); }), reason);
  EXPECT_EQ(sheetErrorOf([&] { (void)(spill == Value::number(0)); }), reason);
  EXPECT_EQ(sheetErrorOf([&] { (void)(Value::error(42) == spill); }), reason);
  // Even two errors of the same name and cell cannot be compared, so such a value must not reach
  // code that relies on ==.
  EXPECT_EQ(sheetErrorOf([&] { (void)(spill == Value::uncodedError("#SPILL!", 11, 10)); }), reason);
  // Without a cell, the reason names the error alone.
  EXPECT_EQ(sheetErrorOf([] { Value::uncodedError("#BUSY!").number(); }),
            "a cell holds the error value #BUSY!, which has no error code to write, type or compare");

  // Errors with a code keep their numbers: the seven classic ones and #GETTING_DATA.
  for (const int code : {0, 7, 15, 23, 29, 36, 42, 43}) {
    const Value coded = Value::error(code);
    EXPECT_TRUE(coded.isUsable());
    EXPECT_EQ(coded.number(), code);
    EXPECT_EQ(cellText(coded), std::to_string(code));
    // errorText is filled for errors without a code; the name of a coded one comes from shownText
    // instead.
    EXPECT_EQ(coded.errorText(), "");
    EXPECT_NO_THROW(coded.requireUsable());
  }
}

}  // namespace
}  // namespace ratedesk
