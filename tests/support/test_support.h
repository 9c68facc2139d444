// Helpers shared by the tests: scratch folders, saved sheets, golden cases and
// their text forms, failure reasons, the independent readers and CLI runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/value.h"

namespace ratedesk {
class Sheet;
class OutputBook;
}  // namespace ratedesk

namespace ratedesk::test {

// A fresh folder under the build tree, removed when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  // path() / name as a string with "/" separators.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path m_path;
};

// The source tree's folder of that name, e.g. sourcePath("tests/sheets/golden").
std::string sourcePath(const std::string& relative);

// Runs Debian's /usr/bin/python3 with the given script text and arguments;
// gives its stdout. Fails the current test (and returns "") when it exits
// non-zero.
std::string runPython(const std::string& script, const std::string& args = "");

// The whole contents of a file.
std::string readFile(const std::string& path);

// The names of the entries of a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// A cell of a sheet to save: Excel row and column, counted from 1.
struct SavedCell {
  std::size_t row;
  std::size_t col;
  Value value;
};
// Saves a workbook whose first sheet holds the cells (.xlsx content, whatever
// the name); gives the path. Throws SaveError as OutputBook::save does.
std::string saveSheet(const std::string& path, const std::vector<SavedCell>& cells);
// As saveSheet with the values down column A from A1.
std::string saveColumnA(const std::string& path, const std::vector<Value>& values);

// Writes a package whose first (and only) sheet part is `sheet`, its parts
// deflated by libzip.
void writeSheetPackage(const std::string& path, const std::string& sheet);

// Quotes a text for /bin/sh.
std::string shellQuote(const std::string& text);

// What a run of the built ratedesk-cli gave.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs the built ratedesk-cli with `words` (already shell words) as its
// arguments, in workingDir when given, after the shell words `prefix`
// (e.g. "env -u DISPLAY"); its stdout goes to the file stdoutPath when one
// is given (then `out` stays empty).
CliRun runCliWords(const std::string& words, const std::string& workingDir = {}, const std::string& prefix = {},
                   const std::string& stdoutPath = {});
// As runCliWords, each argument quoted for the shell.
CliRun runCli(const std::vector<std::string>& args, const std::string& workingDir = {}, const std::string& prefix = {});

// Golden text forms, one cell a line, row-major, cells holding nothing left out:
//   A1 text "Origin"        (C-style escapes: \" \\ \n \t \r \xHH)
//   B2 number 1250.5        (shortest round-trip digits)
//   C3 boolean 1 / D3 error 42 / E3 error "#SPILL!"  (an error without a code)
//   A3 text "CNSHA" red / B3 empty red     (OutputBook cells with the red fill)
// describe(Sheet) starts with "rows R cols C date1904 0|1".
std::string describe(const Value& value);
std::string describe(const Sheet& sheet);
std::string describe(const OutputBook& book);
// A saved workbook's first sheet as our reader reads it back: describe(Sheet).
std::string describeSavedBook(const std::string& path);
// What describeSavedBook gives for a book once it is saved, from the golden
// cells of the book (the form of describe(OutputBook)): texts that are not
// empty and numbers (booleans and errors as their numbers), no fills, the
// counts reaching the last of these cells.
std::string goldenAsRead(const std::string& goldenCells);
// goldenAsRead(describe(book)).
std::string describeAsRead(const OutputBook& book);
// The lines under "[name]" in a golden expectation, up to the next "[" line.
// Fails the current test (and gives "") when there is no such section.
std::string goldenSection(const std::string& expected, const std::string& name);

// A golden case: a folder under a golden folder of the source tree, holding
// its input and check.txt, the expected result in a readable text form (and,
// for a case with more outputs, check_WHAT.txt beside it: check_filled.txt,
// check_cubic.txt, check_merged.txt, check_sheets.txt).
struct GoldenCase {
  std::string name;    // the folder's own name, e.g. "mismatches"
  std::string folder;  // its full path
};
// A check file's text split at its failure mark: a line "failure" or
// "failure CLASS" says the case fails, and what follows it is what the
// failure's reason must be or name (exactly, or as phrases, as the tree's
// test reads it).
struct GoldenCheck {
  std::string result;  // the text up to the mark, its line included; all of it without one
  bool fails = false;
  std::string reason;  // the text after the mark's line
};
GoldenCheck goldenCheck(const std::string& text);
// The cases under a golden folder (e.g. "tests/oocl/golden"), sorted by name.
std::vector<GoldenCase> goldenCases(const std::string& goldenFolder);
// The case's name as its test's: INSTANTIATE_TEST_SUITE_P(Cases, Suite,
// testing::ValuesIn(goldenCases(...)), goldenCaseName).
std::string goldenCaseName(const testing::TestParamInfo<GoldenCase>& info);
void PrintTo(const GoldenCase& golden, std::ostream* out);

// The failure's class for golden results: "OpenError", "SheetError",
// "SaveError" or "Failure".
std::string failureName(const Failure& e);

// The reason of the error of class E (a Failure unless named) that act()
// throws; "" when it throws none. Any other exception passes on.
template <class E = Failure, class Act>
std::string failureReason(Act&& act) {
  try {
    std::forward<Act>(act)();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

// "A1" for (row 1, col 1), counted from 1.
std::string cellRef(std::size_t row, std::size_t col);

}  // namespace ratedesk::test
