/*
 * Finds golden case folders, reads saved workbooks back as text and reshapes golden expectations
 * to match. A test cuts a section out with goldenSection, passes it through asSaved and compares
 * it with what describeSaved gives for the written file.
 */
#include "tests/hyundai/job_test_support.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "sheets/value.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk::test {

std::vector<std::string> goldenCases(const std::string& goldenFolder) {
  std::vector<std::string> cases;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath(goldenFolder))) {
    if (entry.is_directory()) cases.push_back(entry.path().generic_string());
  }
  // directory_iterator gives entries in no fixed order.
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::string describeSaved(const std::string& path) {
  const std::string text = describe(openFirstSheet(path));
  // Cuts the text after its first line break. Without one, find gives npos, and npos + 1 wraps to
  // 0, so the text is kept whole.
  return text.substr(text.find('\n') + 1);
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string goldenSection(const std::string& expected, const std::string& name) {
  std::istringstream lines(expected);
  std::string out;
  bool found = false;
  // found is kept apart from inside so that a section without lines gives "" and no test failure.
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) {
      inside = line == "[" + name + "]";
      found = found || inside;
    } else if (inside) {
      out += line + "\n";
    }
  }
  if (!found) ADD_FAILURE() << "no section [" << name << "] in the golden expectation";
  return out;
}

std::string asSaved(const std::string& goldenCells) {
  std::istringstream lines(goldenCells);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    // Drops the fill mark of four characters. A text cell ends in a quote, so its content cannot
    // be taken for the mark.
    if (line.ends_with(" red")) line.resize(line.size() - 4);
    const std::size_t space = line.find(' ');
    const std::string ref = line.substr(0, space);
    const std::string cell = line.substr(space + 1);
    if (cell == "empty") continue;
    for (const std::string kind : {"boolean ", "error "}) {
      // For example, "A6 error 42" becomes "A6 number 42.0".
      if (cell.starts_with(kind)) line = ref + " " + describe(Value::number(std::stod(cell.substr(kind.size()))));
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace ratedesk::test
