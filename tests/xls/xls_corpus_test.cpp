// Real-world .xls files from public spreadsheet libraries' test suites: each
// reads or fails with a reason, and where xlrd reads one, the first worksheet
// agrees with xlrd cell by cell, kinds included.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Files where this reader and xlrd part ways on purpose. Each must still read
// or fail with an OpenError; only the comparison with xlrd is left out.
const std::map<std::string, std::string> kKnownDifferences = {
    {"xls2csv_ole_read_MSAT_body_637.xls",
     "a fuzzed file whose header claims 8388610 FAT sectors in a file of 226 sectors; xlrd skips the count and "
     "finds an empty sheet, this reader refuses the file as corrupt"},
};

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"calamine", "libxls"}) {
    const std::filesystem::path dir = std::filesystem::path(RATEDESK_SOURCE_DIR) / ".." / "shared" / "corpus" / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".xls") files.push_back(entry.path().lexically_normal().generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// xlrd's reading of each file: its golden text form, or "unreadable ...".
std::map<std::string, std::string> xlrdReadings(const std::vector<std::string>& files) {
  std::string args;
  for (const std::string& f : files) args += test::shellQuote(f) + " ";
  std::istringstream out(
      test::runPython(test::readFile(test::sourcePath("tests/xls/fixtures/xlrd_describe.py")), args));
  std::map<std::string, std::string> readings;
  std::string line;
  std::string* current = nullptr;
  while (std::getline(out, line)) {
    if (line.rfind("== ", 0) == 0) {
      current = &readings[line.substr(3)];
    } else if (current != nullptr) {
      *current += line + "\n";
    }
  }
  return readings;
}

TEST(XlsCorpus, EveryFileReadsOrFailsWithAReasonAndAgreesWithXlrd) {
  const std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not present";
  const std::map<std::string, std::string> xlrd = xlrdReadings(files);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string name = std::filesystem::path(file).filename().string();
    std::string ours;
    bool read = false;
    try {
      ours = test::describe(openFirstSheet(file));
      read = true;
    } catch (const OpenError& e) {
      ours = std::string("unreadable ") + e.what() + "\n";
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << "the reason names the file: " << e.what();
    }
    const auto it = xlrd.find(file);
    ASSERT_NE(it, xlrd.end()) << "xlrd gave nothing for it";
    const bool xlrdRead = it->second.rfind("unreadable", 0) != 0;
    if (kKnownDifferences.count(name) != 0) continue;
    if (xlrdRead) {
      EXPECT_TRUE(read) << ours;
      EXPECT_EQ(ours, it->second);
    }
  }
}

// The fuzzer's inputs kept in the tree: every crash it found (regressions/)
// and its seeds. Each reads or fails with an OpenError, in every build.
TEST(XlsFuzzInputs, EveryRegressionAndSeedReadsOrFailsWithAReason) {
  std::vector<std::string> files;
  for (const char* folder : {"tests/fuzz/xls/regressions", "tests/fuzz/xls/seeds"}) {
    if (!std::filesystem::is_directory(test::sourcePath(folder))) continue;
    for (const auto& entry : std::filesystem::directory_iterator(test::sourcePath(folder))) {
      files.push_back(entry.path().generic_string());
    }
  }
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    try {
      openFirstSheet(file);
    } catch (const OpenError&) {
      // a reason: fine
    }
  }
}

}  // namespace
}  // namespace ratedesk
