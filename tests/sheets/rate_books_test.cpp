#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/rates/rate_books.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

Value t(const char* text) { return Value::text(text); }

constexpr std::array<FixedText, 1> kFixed = {{{template_column::kMode, "SEA"}}};
// This order is the expected column order of the CubicValues book: rate in A, sheet origin in B,
// origin in C, container in D.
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

RateBooks written(const std::vector<RateLine>& lines) {
  RateBookWriter writer(kLayout);
  for (const RateLine& l : lines) writer.add(l);
  return std::move(writer).finish();
}

// Where each mark puts the red fill, and what the layout writes: the
// CubicValues columns in its order, its container texts, nothing for an
// empty value. Lines kept compact render as the lines as made.
TEST(RateBooks, MarksAndLayout) {
  std::vector<RateLine> lines = {line("CNSHA", "20Gp", 100), line("Atlantis", "40Hc", 200), line("CNSHA", "40Gp", 300),
                                 line("", "20Gp", 400)};
  lines[1].originMissing = true;
  lines[1].destinationMissing = true;
  lines[2].rateChanged = true;
  lines[3].startDate = t("");
  const RateBooks books = written(lines);
  RateLines kept;
  for (const RateLine& l : lines) kept.push_back(l);
  const RateBooks keptBooks = rateBooks(kept, kLayout);
  EXPECT_EQ(test::describe(keptBooks.filled), test::describe(books.filled));
  EXPECT_EQ(test::describe(keptBooks.cubicValues), test::describe(books.cubicValues));
  EXPECT_EQ(keptBooks.filled.package(), books.filled.package());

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
  EXPECT_THROW(written({bad}), SheetError);
  const RateLines kept = {line("CNSHA", "20Gp", 1), bad};
  const std::string reason = test::failureReason([&] { rateBooks(kept, kLayout); });
  EXPECT_NE(reason.find("D7"), std::string::npos) << reason;
}

// Rates that replace the lines' own as they are rendered: the rate and the
// rateChanged mark's red fill, the lines themselves unchanged.
TEST(RateBooks, ReplacedRatesAreRenderedWithTheChangedMark) {
  const RateLines lines = {line("CNSHA", "20Gp", 100), line("CNNGB", "40Gp", 200), line("CNSHA", "40Gp", 300)};
  const RateLines newer = {line("CNSHA", "20Gp", 150), line("CNSHA", "40Gp", 350)};
  const std::vector<std::uint32_t> from = {1, ReplacedRates::kOwnRate, 0};
  const RateBooks books = rateBooks(lines, kLayout, {from, &newer});

  std::vector<RateLine> expected = {lines[0].rateLine(), lines[1].rateLine(), lines[2].rateLine()};
  expected[0].rate = Value::number(350);
  expected[0].rateChanged = true;
  expected[2].rate = Value::number(150);
  expected[2].rateChanged = true;
  const RateBooks same = written(expected);
  EXPECT_EQ(test::describe(books.filled), test::describe(same.filled));
  EXPECT_EQ(test::describe(books.cubicValues), test::describe(same.cubicValues));
  EXPECT_NE(test::describe(books.cubicValues).find("A1 number 350.0 red\n"), std::string::npos);
  EXPECT_EQ(lines[0].rate(), Value::number(100));
  EXPECT_FALSE(lines[0].rateChanged());
}

// Each distinct value is kept once; values that differ in kind, number bits
// or text stay apart, and an error without a code keeps its own cell.
TEST(RateLines, KeepEachDistinctValueOnceAndApart) {
  const Value values[] = {
      Value(),
      Value::text(""),
      Value::text("20"),
      Value::number(20),
      Value::number(20.5),
      Value::boolean(true),
      Value::number(1),
      Value::error(7),
      Value::number(7),
      Value::boolean(false),
      Value::number(0),
      Value::text("20 "),
      Value::text(std::string(40, 'x')),
  };
  RateLines lines;
  for (const Value& v : values) {
    RateLine l = line("CNSHA", "20Gp", 1);
    l.rate = v;
    l.source.via = v;
    lines.push_back(l);
    lines.push_back(l);  // the same values again
  }
  ASSERT_EQ(lines.size(), 2 * std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(test::describe(values[i]));
    EXPECT_EQ(test::describe(lines[2 * i].rate()), test::describe(values[i]));
    EXPECT_EQ(lines[2 * i].rate().kind(), values[i].kind());
    EXPECT_EQ(lines[2 * i].id(CompactLine::Rate), lines[2 * i + 1].id(CompactLine::Rate));
    EXPECT_EQ(lines[2 * i].id(CompactLine::Rate), lines[2 * i].id(CompactLine::SourceVia));
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(lines[2 * i].id(CompactLine::Rate), lines[2 * j].id(CompactLine::Rate));
  }
  // The values, and the lines' own texts "CNSHA", "AUSYD", "20Gp" and "as
  // read" (their empty fields are the empty cell among the values).
  EXPECT_EQ(lines.values().size(), std::size(values) + 4);

  RateLine a = line("CNSHA", "20Gp", 1);
  RateLine b = a;
  a.rate = Value::uncodedError("#SPILL!", 6, 3);
  b.rate = Value::uncodedError("#SPILL!", 9, 4);
  const RateLines errors = {a, b};
  EXPECT_NE(errors[0].id(CompactLine::Rate), errors[1].id(CompactLine::Rate));
  EXPECT_NE(test::failureReason([&] { errors[1].rate().requireUsable(); }).find("E10"), std::string::npos);
}

// A kept line reads back as the line it was made from.
TEST(RateLines, ReadBackAsMade) {
  RateLine made = line("CNSHA", "40Hc", 2150.5);
  made.via = t("BUSAN");
  made.startDate = t("2024-01-01");
  made.expiryDate = t("2024-12-31");
  made.contract = t("HDMU-1");
  made.originMissing = true;
  made.source = {1048575, t("CNSHA "), Value(), t("VIA BUSAN")};
  const RateLines lines = {made, line("CNNGB", "20Gp", 1)};
  const RateLine back = lines[0].rateLine();
  for (const auto& [x, y] : {std::pair{&back.origin, &made.origin},
                             {&back.destination, &made.destination},
                             {&back.via, &made.via},
                             {&back.container, &made.container},
                             {&back.startDate, &made.startDate},
                             {&back.expiryDate, &made.expiryDate},
                             {&back.contract, &made.contract},
                             {&back.rate, &made.rate},
                             {&back.source.origin, &made.source.origin},
                             {&back.source.destination, &made.source.destination},
                             {&back.source.via, &made.source.via}}) {
    EXPECT_EQ(test::describe(*x), test::describe(*y));
  }
  EXPECT_EQ(back.source.row, 1048575u);
  EXPECT_EQ(back.fixedTexts.data(), kFixed.data());
  EXPECT_TRUE(back.originMissing);
  EXPECT_FALSE(back.destinationMissing || back.rateChanged);
  EXPECT_FALSE(lines[1].originMissing());
  EXPECT_LE(sizeof(CompactLine), 52u);
}

// Many values (past the pool's first chunks), each read back where it was
// added, in the lines and in a copy of them, which keeps values of its own.
TEST(RateLines, ManyValuesReadBackAndCopiesKeepTheirOwn) {
  RateLines lines;
  for (int i = 0; i < 3000; ++i) {
    RateLine l = line(("CN" + std::to_string(i)).c_str(), "20Gp", 1000.0 + i);
    lines.push_back(l);
  }
  RateLines copy = lines;
  const RateLines moved = std::move(lines);
  for (const RateLines* kept : {static_cast<const RateLines*>(&copy), &moved}) {
    ASSERT_EQ(kept->size(), 3000u);
    for (std::size_t i = 0; i < kept->size(); i += 7) {
      EXPECT_EQ((*kept)[i].origin(), t(("CN" + std::to_string(i)).c_str()));
      EXPECT_EQ((*kept)[i].rate(), Value::number(1000.0 + static_cast<double>(i)));
    }
  }
  EXPECT_NE(&copy[5].origin(), &moved[5].origin());
  copy.push_back(line("CN5", "20Gp", 1005.0));  // found again in the copy's pool
  EXPECT_EQ(copy[3000].id(CompactLine::Origin), copy[5].id(CompactLine::Origin));
  EXPECT_EQ(copy[3000].id(CompactLine::Rate), copy[5].id(CompactLine::Rate));
}

}  // namespace
}  // namespace ratedesk
