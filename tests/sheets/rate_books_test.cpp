#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/rates/rate_books.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

Value t(const char* text) { return Value::text(text); }

constexpr std::array<FixedText, 1> kFixed = {{{template_column::kMode, "SEA"}}};
constexpr std::array<CubicColumn, 4> kColumns = {CubicColumn::Rate, CubicColumn::SheetOrigin, CubicColumn::Origin,
                                                 CubicColumn::Container};
constexpr std::array<ContainerText, 1> kRenamed = {{{"40Hc", "40HC"}}};
constexpr CubicLayout kLayout{kColumns, kRenamed};

RateLine line(const char* origin, const char* container, double rate) {
  RateLine l;
  l.origin = t(origin);
  l.destination = t("AUSYD");
  l.container = t(container);
  l.rate = Value::number(rate);
  l.fixedTexts = kFixed;
  l.source.origin = t("as read");
  return l;
}

// Where each mark puts the red fill, and what the layout writes: the
// CubicValues columns in its order, its container texts, nothing for an
// empty value.
TEST(RateBooks, MarksAndLayout) {
  std::vector<RateLine> lines = {line("CNSHA", "20Gp", 100), line("Atlantis", "40Hc", 200), line("CNSHA", "40Gp", 300),
                                 line("", "20Gp", 400)};
  lines[1].originMissing = true;
  lines[1].destinationMissing = true;
  lines[2].rateChanged = true;
  lines[3].startDate = t("");
  const RateBooks books = rateBooks(lines, kLayout);

  std::string filled = test::describe(books.filled);
  filled = filled.substr(filled.find("A2 "));  // past the template header
  EXPECT_EQ(filled,
            "A2 text \"CNSHA\"\nB2 text \"AUSYD\"\nD2 text \"SEA\"\nG2 text \"20Gp\"\n"
            "A3 text \"Atlantis\" red\nB3 text \"AUSYD\" red\nD3 text \"SEA\"\nG3 text \"40Hc\"\n"
            "A4 text \"CNSHA\" red\nB4 text \"AUSYD\"\nD4 text \"SEA\"\nG4 text \"40Gp\"\n"
            "B5 text \"AUSYD\"\nD5 text \"SEA\"\nG5 text \"20Gp\"\n");
  EXPECT_EQ(test::describe(books.cubicValues),
            "A1 number 100.0\nB1 text \"as read\"\nC1 text \"CNSHA\"\nD1 text \"20Gp\"\n"
            "A2 number 200.0\nB2 text \"as read\"\nC2 text \"Atlantis\" red\nD2 text \"40HC\"\n"
            "A3 number 300.0 red\nB3 text \"as read\"\nC3 text \"CNSHA\"\nD3 text \"40Gp\"\n"
            "A4 number 400.0\nB4 text \"as read\"\nD4 text \"20Gp\"\n");
}

TEST(RateBooks, AValueWithoutACodeFailsNamingItsCell) {
  RateLine bad = line("CNSHA", "20Gp", 1);
  bad.rate = Value::uncodedError("#SPILL!", 6, 3);
  EXPECT_THROW(requireWritable(bad), SheetError);
  EXPECT_THROW(rateBooks(std::vector<RateLine>{bad}, kLayout), SheetError);
  const std::string reason = test::failureReason([&] { requireWritable(bad); });
  EXPECT_NE(reason.find("D7"), std::string::npos) << reason;
}

}  // namespace
}  // namespace ratedesk
