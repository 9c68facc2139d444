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

// A newline at the end of the text adds no empty last line, and an empty text gives no lines. This
// matters for phrase lists, since an empty phrase would be found in every reason.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps the order of the ranges, so a comparison also fails when the same ranges come in another
// order. No ranges give an empty string.
std::string describeRanges(const std::vector<MergedRange>& ranges) {
  std::string out;
  for (const MergedRange& range : ranges) out += range.topLeft + ":" + range.bottomRight + "\n";
  return out;
}

// Checks the reason of an OpenError (test::failureReason's "": none was thrown).
void expectPhrases(const std::string& reason, const std::vector<std::string>& phrases) {
  // With an empty phrase list the loop below checks nothing, so a read that did not throw would
  // pass without this line.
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
  // Set by each block that finds its expected file. The blocks are independent, so one case may
  // check cells, merged ranges and sheet names together.
  bool checked = false;
  if (has("check.txt")) {
    const test::GoldenCheck check = test::goldenCheck(test::readFile(file("check.txt")));
    if (!check.fails) {
      EXPECT_EQ(test::describe(readXlsxFirstSheet(input)), check.result);
      EXPECT_EQ(test::describe(readXlsxFirstSheetFromBuffer(bytes)), check.result);
    } else {
      const auto phrases = linesOf(check.reason);
      const std::string reason = test::failureReason<OpenError>([&] { readXlsxFirstSheet(input); });
      expectPhrases(reason, phrases);
      // Only the read by path can name the file; the read from the buffer below is given bytes
      // alone.
      EXPECT_NE(reason.find(input), std::string::npos) << "the reason names the file: " << reason;
      expectPhrases(test::failureReason<OpenError>([&] { readXlsxFirstSheetFromBuffer(bytes); }), phrases);
    }
    checked = true;
  }
  if (has("check_merged.txt")) {
    // The sheet's name, then its ranges or the failure.
    const std::string text = test::readFile(file("check_merged.txt"));
    const std::string sheetName = linesOf(text).front();
    // Skips the name and its newline: after "Sheet1\n" the check starts at offset 7. The first
    // line must therefore be the sheet's name.
    const test::GoldenCheck check = test::goldenCheck(text.substr(sheetName.size() + 1));
    if (!check.fails) {
      EXPECT_EQ(describeRanges(readXlsxMergedRanges(input, sheetName)), check.result);
      EXPECT_EQ(describeRanges(readXlsxMergedRangesFromBuffer(bytes, sheetName)), check.result);
    } else {
      expectPhrases(test::failureReason<OpenError>([&] { readXlsxMergedRanges(input, sheetName); }),
                    linesOf(check.reason));
    }
    checked = true;
  }
  if (has("check_sheets.txt")) {
    std::string names;
    // Every name ends in a newline, the last one too, so the expected file must end in one.
    for (const std::string& name : readXlsxSheetNames(input)) names += name + "\n";
    EXPECT_EQ(names, test::readFile(file("check_sheets.txt")));
    checked = true;
  }
  // Without this, a case whose expected file is missing or misnamed would pass unchecked.
  EXPECT_TRUE(checked) << "the case folder holds no expected file";
}

// GoogleTest needs the generated names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Xlsx, Golden, testing::ValuesIn(test::goldenCases("tests/xlsx/golden")), test::goldenCaseName);

}  // namespace
}  // namespace ratedesk
