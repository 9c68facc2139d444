// Golden cases: each folder under tests/xlsx/golden holds input.xlsx and what
// reading it must give (see make_golden.py for the files a case may hold).
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// The newline ending the text adds no empty line, and empty text gives an empty vector. A blank
// line in between is kept; as a phrase it is found in every reason.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ranges keep the order the reader returned them in, so merged.txt must list them in that order
// too.
std::string describeRanges(const std::vector<MergedRange>& ranges) {
  std::string out;
  for (const MergedRange& range : ranges) out += range.topLeft + ":" + range.bottomRight + "\n";
  return out;
}

// Checks the reason of an OpenError (test::failureReason's "": none was thrown).
void expectPhrases(const std::string& reason, const std::vector<std::string>& phrases) {
  // ADD_FAILURE does not return, so with an empty reason each non-empty phrase below is reported
  // as missing too.
  if (reason.empty()) ADD_FAILURE() << "no OpenError";
  for (const std::string& phrase : phrases)
    EXPECT_NE(reason.find(phrase), std::string::npos) << phrase << "\n in: " << reason;
}

class Golden : public testing::TestWithParam<test::GoldenCase> {
 protected:
  std::string file(const std::string& name) const { return GetParam().folder + "/" + name; }
  bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }
};

TEST_P(Golden, ReadsAsExpected) {
  const std::string input = file("input.xlsx");
  const std::string bytes = test::readFile(input);
  // Set by every branch below, so a case folder with no expected file fails instead of passing
  // with nothing compared.
  bool checked = false;
  if (has("cells.txt")) {
    const std::string expected = test::readFile(file("cells.txt"));
    EXPECT_EQ(test::describe(readXlsxFirstSheet(input)), expected);
    EXPECT_EQ(test::describe(readXlsxFirstSheetFromBuffer(bytes)), expected);
    checked = true;
  }
  if (has("error.txt")) {
    const auto phrases = linesOf(test::readFile(file("error.txt")));
    const std::string reason = test::failureReason<OpenError>([&] { readXlsxFirstSheet(input); });
    expectPhrases(reason, phrases);
    // Asked only of the read by path; the read from a buffer is given no file name to report.
    EXPECT_NE(reason.find(input), std::string::npos) << "the reason names the file: " << reason;
    expectPhrases(test::failureReason<OpenError>([&] { readXlsxFirstSheetFromBuffer(bytes); }), phrases);
    checked = true;
  }
  if (has("merged.txt")) {
    auto lines = linesOf(test::readFile(file("merged.txt")));
    // The first line names the worksheet to query, so the file must not be empty: front() needs at
    // least one line.
    const std::string sheetName = lines.front();
    // Skips the name and its newline: for "Sheet1\nA1:B2\n" substr(7) leaves "A1:B2\n". A name
    // followed only by its newline expects no ranges; without that newline substr would throw.
    const std::string expected = test::readFile(file("merged.txt")).substr(sheetName.size() + 1);
    EXPECT_EQ(describeRanges(readXlsxMergedRanges(input, sheetName)), expected);
    EXPECT_EQ(describeRanges(readXlsxMergedRangesFromBuffer(bytes, sheetName)), expected);
    checked = true;
  }
  if (has("merged_error.txt")) {
    auto lines = linesOf(test::readFile(file("merged_error.txt")));
    const std::string sheetName = lines.front();
    // With the sheet name removed, the lines left are the phrases the reason must contain.
    lines.erase(lines.begin());
    expectPhrases(test::failureReason<OpenError>([&] { readXlsxMergedRanges(input, sheetName); }), lines);
    checked = true;
  }
  if (has("sheets.txt")) {
    std::string names;
    for (const std::string& name : readXlsxSheetNames(input)) names += name + "\n";
    EXPECT_EQ(names, test::readFile(file("sheets.txt")));
    checked = true;
  }
  EXPECT_TRUE(checked) << "the case folder holds no expected file";
}

// Each case that goldenCases returns becomes a test of its own, named by goldenCaseName;
// GoogleTest needs those names to be unique.
INSTANTIATE_TEST_SUITE_P(Xlsx, Golden, testing::ValuesIn(test::goldenCases("tests/xlsx/golden")), test::goldenCaseName);

}  // namespace
}  // namespace ratedesk
