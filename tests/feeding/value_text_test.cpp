/*
 * Pins down how a cell value becomes the text of a whole number, and the exact reason given when
 * it cannot. Two tables call valueText directly with a cell name: one of values that convert, one
 * of values that throw SheetError. A third test covers how a long bad text is quoted. The last
 * goes through a built Sheet, where the cell name in the reason follows from the row index.
 * Reasons are compared in full, so a change of wording breaks these tests.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "feeding/value_text.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Numbers are cut toward zero, not rounded: 12.99 gives 12 and -3.7 gives -3, while -0.5 gives 0
// without a sign. Whole-number texts keep their digits without passing through a double, which
// could not hold the 30-digit case; just the plus sign, leading zeros and outer white space go.
TEST(ValueText, WholeNumbersOfEveryKind) {
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value::number(12.99), "12"},
      {Value::number(-3.7), "-3"},
      {Value::number(-0.5), "0"},
      {Value::number(-0.0), "0"},
      {Value::number(0.0), "0"},
      {Value::number(7.0), "7"},
      {Value::number(1e20), "100000000000000000000"},
      {Value::number(-1e20), "-100000000000000000000"},
      {Value::number(123456789012345678.0), "123456789012345680"},  // the double's exact digits
      {Value::number(9007199254740993.0), "9007199254740992"},
      {Value::number(std::ldexp(1.0, 70)), "1180591620717411303424"},
      {Value::number(std::numeric_limits<double>::max()),  // all 309 digits
       "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
       "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
       "8508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
      {Value::number(45292.75), "45292"},  // a date serial with a time of day
      {Value::boolean(true), "1"},
      {Value::boolean(false), "0"},
      {Value::error(error_code::kNA), "42"},
      {Value::error(error_code::kDiv0), "7"},
      {Value::text(" 42 "), "42"},
      {Value::text("+7"), "7"},
      {Value::text("007"), "7"},
      {Value::text("-007"), "-7"},
      {Value::text("-0"), "0"},
      {Value::text("+000"), "0"},
      {Value::text("\t-15\r\n"), "-15"},
      // Unicode's white space, as pasted from a web page or an e-mail.
      {Value::text("1200\xC2\xA0"), "1200"},              // no-break space
      {Value::text("\xE3\x80\x80+7\xE2\x80\xAF"), "7"},   // ideographic, narrow no-break space
      {Value::text("\xE2\x80\x87-015\xC2\x85 "), "-15"},  // figure space, next line
      {Value::text("123456789012345678901234567890"), "123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valueText(c.value, "A4"), c.text) << c.text;
  }
}

// A text with a decimal point is refused, even "12.0", although the number 12.99 converts. White
// space is dropped at the ends but not inside, so "- 1" fails. A text of blanks counts as bad
// text, while an empty text shares the reason of an empty cell.
TEST(ValueText, EveryOtherCellFailsNamingTheCell) {
  // Some literals are split after a hex escape because the escape would otherwise swallow the
  // digits that follow, reading \xA0 and 2 as one value.
  const struct {
    Value value;
    const char* reason;
  } cases[] = {
      {Value::text("12.5"), "A5 holds \"12.5\", which is not a whole number"},
      {Value::text("12.0"), "A5 holds \"12.0\", which is not a whole number"},
      {Value::text("1,200"), "A5 holds \"1,200\", which is not a whole number"},
      {Value::text("abc"), "A5 holds \"abc\", which is not a whole number"},
      {Value::text("   "), "A5 holds \"   \", which is not a whole number"},
      {Value::text("+"), "A5 holds \"+\", which is not a whole number"},
      {Value::text("--1"), "A5 holds \"--1\", which is not a whole number"},
      {Value::text("+-1"), "A5 holds \"+-1\", which is not a whole number"},
      {Value::text("- 1"), "A5 holds \"- 1\", which is not a whole number"},
      {Value::text("1 2"), "A5 holds \"1 2\", which is not a whole number"},
      {Value::text("1\xC2\xA0"
                   "2"),
       "A5 holds \"1\xC2\xA0"
       "2\", which is not a whole number"},
      {Value::text("-\xC2\xA0"
                   "1"),
       "A5 holds \"-\xC2\xA0"
       "1\", which is not a whole number"},
      {Value::text("\xE2\x80\x8B"
                   "12"),
       "A5 holds \"\xE2\x80\x8B"
       "12\", which is not a whole number"},  // zero width
      {Value::text("1e3"), "A5 holds \"1e3\", which is not a whole number"},
      {Value::text("0x10"), "A5 holds \"0x10\", which is not a whole number"},
      {Value::text("\xD9\xA3"), "A5 holds \"\xD9\xA3\", which is not a whole number"},  // an Arabic-Indic three
      {Value::text("1\n\"x\""), "A5 holds \"1\\x0A\\\"x\\\"\", which is not a whole number"},
      {Value(), "A5 is empty, where a whole number is needed"},
      {Value::text(""), "A5 is empty, where a whole number is needed"},
      {Value::number(std::numeric_limits<double>::infinity()), "A5 holds a number that is not finite"},
      {Value::number(std::numeric_limits<double>::quiet_NaN()), "A5 holds a number that is not finite"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::failureReason<SheetError>([&] { valueText(c.value, "A5"); }), c.reason);
  }
}

TEST(ValueText, ALongBadTextIsShortenedAtACharacterBoundary) {
  // The two-byte é is the 60th character, filling bytes 60 and 61. A cut after 60 bytes would
  // halve it; the expected reason keeps it whole before the ellipsis. The total of 160 is 59 + 1 +
  // 100 characters, though the text has 161 bytes.
  const std::string text = std::string(59, '1') + "\xC3\xA9" + std::string(100, '2');
  EXPECT_EQ(
      test::failureReason<SheetError>([&] { valueText(Value::text(text), "A9"); }),
      "A9 holds \"" + std::string(59, '1') + "\xC3\xA9\xE2\x80\xA6\" (160 characters), which is not a whole number");
}

TEST(ValueText, ColumnAOfASheet) {
  SheetBuilder builder;
  builder.setNumber(0, 0, 5.5);
  // Row 1, column 2 is C2. It stretches the sheet to 2 rows and 3 columns and leaves A2 empty but
  // inside.
  builder.setText(1, 2, "only column C");
  const Sheet sheet = std::move(builder).finish();
  EXPECT_EQ(valueTextOfColumnA(sheet, 0), "5");
  EXPECT_EQ(test::failureReason<SheetError>([&] { valueTextOfColumnA(sheet, 1); }),
            "A2 is empty, where a whole number is needed");
  // Row index 2 is the first past the end, and its reason differs from that of an empty cell.
  EXPECT_EQ(test::failureReason<SheetError>([&] { valueTextOfColumnA(sheet, 2); }),
            "A3 lies outside the sheet, which has 2 rows and 3 columns");
  // A default Sheet has no row 0 to read, so even the first index throws.
  EXPECT_THROW(valueTextOfColumnA(Sheet(), 0), SheetError);
}

}  // namespace
}  // namespace ratedesk
