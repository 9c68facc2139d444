// The reader's fast path (rows and shared strings of the plain shape read
// straight from the XML; also with every window of rows split between
// threads) against its fallback (every element through the
// XML scanner's callbacks): identical sheets, or the same failure, for every
// .xlsx workbook of the source tree (the golden cases of the readers and the
// carriers), of the real-world corpus, and for the inputs of the
// differential fuzz target.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/fuzz/support/stored_zip.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::optional<Sheet> sheet;
  std::string failure;
};

Outcome read(const std::string& bytes, XlsxScan scan) {
  Outcome outcome;
  try {
    outcome.sheet = readXlsxFirstSheetFromBuffer(bytes, scan);
  } catch (const OpenError& e) {
    outcome.failure = e.what();
  }
  return outcome;
}

// Whether the fast path, alone and with its windows split between threads,
// agrees with the fallback on the package; says where they part. sheets
// counts the packages that read.
testing::AssertionResult bothPathsAgree(const std::string& package, std::size_t& sheets) {
  const Outcome generic = read(package, XlsxScan::Generic);
  for (const XlsxScan scan : {XlsxScan::Fast, XlsxScan::SideBySide}) {
    const char* name = scan == XlsxScan::Fast ? "fast" : "side by side";
    const Outcome fast = read(package, scan);
    if (fast.failure != generic.failure) {
      return testing::AssertionFailure() << name << ": \"" << fast.failure << "\", generic: \"" << generic.failure
                                         << "\"";
    }
    if (fast.sheet && !fuzz::identicalSheets(*fast.sheet, *generic.sheet)) {
      return testing::AssertionFailure() << name << ":\n"
                                         << test::describe(*fast.sheet) << "generic:\n"
                                         << test::describe(*generic.sheet);
    }
  }
  if (generic.sheet) ++sheets;
  return testing::AssertionSuccess();
}

std::vector<std::string> filesUnder(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(XlsxFastPath, GivesTheFallbacksSheetForEveryWorkbook) {
  std::vector<std::string> files = filesUnder(test::sourcePath("tests"), ".xlsx");
  const std::size_t ours = files.size();
  ASSERT_GT(ours, 100u);  // the golden cases of the readers and the carriers
  for (const std::string& file : filesUnder(RATEDESK_SOURCE_DIR "/../shared/corpus", ".xlsx")) files.push_back(file);
  std::size_t sheets = 0;
  for (const std::string& file : files) EXPECT_TRUE(bothPathsAgree(test::readFile(file), sheets)) << file;
  EXPECT_GT(sheets, ours / 2);
}

TEST(XlsxFastPath, GivesTheFallbacksSheetForTheFuzzInputs) {
  std::size_t inputs = 0;
  std::size_t sheets = 0;
  for (const char* folder : {"tests/fuzz/xlsx_fast_path/seeds", "tests/fuzz/xlsx_fast_path/regressions"}) {
    for (const std::string& file : filesUnder(test::sourcePath(folder), "")) {
      const std::string input = test::readFile(file);
      if (input.empty()) continue;
      // As the fuzz target takes them: the first byte picks what the rest is.
      const std::string rest = input.substr(1);
      const std::string package = input[0] % 3 == 0   ? rest
                                  : input[0] % 3 == 1 ? fuzz::xlsxPackage({{fuzz::kSheetPart, rest}})
                                                      : fuzz::xlsxPackage({{fuzz::kSharedStringsPart, rest}});
      EXPECT_TRUE(bothPathsAgree(package, sheets)) << file;
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 50u);
  EXPECT_GT(sheets, inputs / 3);
}

}  // namespace
}  // namespace ratedesk
