// The real-world corpus: every .xlsx either reads or fails with OpenError,
// and where openpyxl reads it too, the first worksheet agrees cell by cell,
// but for the differences listed (and explained) in corpus_differences.txt.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

const std::string kCorpus = RATEDESK_SOURCE_DIR "/../shared/corpus/calamine";

// File name -> openpyxl's cell lines, or "ERROR ..." when it cannot read it.
std::map<std::string, std::string> oracle(const std::vector<std::string>& paths) {
  std::string args;
  for (const std::string& path : paths) args += test::shellQuote(path) + " ";
  const std::string output = test::runPython(test::readFile(test::sourcePath("tests/xlsx/corpus_oracle.py")), args);
  std::map<std::string, std::string> byName;
  std::istringstream in(output);
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      current = line.substr(3);
      byName[current];
    } else {
      byName[current] += line + "\n";
    }
  }
  return byName;
}

// File names listed in corpus_differences.txt ("name.xlsx: why").
std::set<std::string> knownDifferences() {
  std::set<std::string> names;
  std::istringstream in(test::readFile(test::sourcePath("tests/xlsx/corpus_differences.txt")));
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(": ");
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    names.insert(line.substr(0, colon));
  }
  return names;
}

TEST(XlsxCorpus, ReadsOrFailsAndAgreesWithOpenpyxl) {
  if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    if (entry.path().extension() == ".xlsx") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  ASSERT_FALSE(paths.empty());
  const auto expected = oracle(paths);
  const auto listed = knownDifferences();
  int compared = 0;
  for (const std::string& path : paths) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::string ours;
    try {
      const std::string described = test::describe(openFirstSheet(path));
      ours = described.substr(described.find('\n') + 1);  // openpyxl's counts include formatted blanks
    } catch (const OpenError& e) {
      ours = std::string("OpenError ") + e.what() + "\n";
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": not an OpenError: " << e.what();
      continue;
    }
    const auto theirs = expected.find(name);
    ASSERT_NE(theirs, expected.end()) << name;
    if (theirs->second.rfind("ERROR", 0) == 0) continue;  // openpyxl cannot read it: nothing to compare
    ++compared;
    if (listed.count(name) != 0) {
      EXPECT_NE(ours, theirs->second) << name << " is listed as differing, but now agrees: drop it from the list";
    } else {
      EXPECT_EQ(ours, theirs->second) << name;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace ratedesk
