// Helpers shared by the tests: scratch folders and the independent readers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ratedesk {
class Failure;
class Sheet;
class OutputBook;
class Value;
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
// (e.g. "env -u DISPLAY").
CliRun runCliWords(const std::string& words, const std::string& workingDir = {}, const std::string& prefix = {});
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
// describe(Sheet) of the sheet the reader gives for a saved book: texts that
// are not empty and numbers (booleans and errors as their numbers), no fills.
std::string describeAsRead(const OutputBook& book);

// The failure's class for golden results: "OpenError", "SheetError",
// "SaveError" or "Failure".
std::string failureName(const Failure& e);

// "A1" for (row 1, col 1), counted from 1.
std::string cellRef(std::size_t row, std::size_t col);

}  // namespace ratedesk::test
