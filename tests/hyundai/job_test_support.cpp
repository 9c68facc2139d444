#include "tests/hyundai/job_test_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>


#include "sheets/output_book.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk::test {

std::vector<std::string> goldenCases(const std::string& goldenFolder) {
  std::vector<std::string> cases;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath(goldenFolder))) {
    if (entry.is_directory()) cases.push_back(entry.path().generic_string());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::string describeSaved(const std::string& path) {
  const std::string text = describe(openFirstSheet(path));
  return text.substr(text.find('\n') + 1);
}

std::string describeWritten(const OutputBook& book) {
  OutputBook written;
  for (std::size_t r = 1; r <= book.rows(); ++r) {
    for (std::size_t c = 1; const auto cell = book.find(r, c); ++c) {
      const Value& v = cell->value;
      written.set(r, c, v.kind() == CellKind::Boolean || v.kind() == CellKind::Error ? Value::number(v.number()) : v);
    }
  }
  return describe(written);
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ratedesk::test
