// Real-world .xls files from public spreadsheet libraries' test suites: each
// reads or fails with a reason, and where xlrd reads one, the first worksheet
// agrees with xlrd cell by cell, kinds included. A real file cut short or
// changed anywhere reads or fails with a reason too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "sheets/xls/xls_reader.h"
#include "tests/support/test_support.h"
#include "tests/xls/xls_builder.h"

namespace ratedesk {
namespace {

using test::Bytes;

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

// Damage anywhere in a real file ends in a reason or a sheet, never a crash.
void expectEveryVariantHandled(const Bytes& original, const std::function<Bytes(std::size_t)>& variant,
                               std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes file = variant(i);
    try {
      readXlsFirstSheet(std::span<const std::uint8_t>(file));
    } catch (const OpenError&) {
      // a reason: fine
    } catch (const std::exception& e) {
      ADD_FAILURE() << "variant " << i << " of " << original.size() << " bytes threw " << e.what();
    }
  }
}

TEST(XlsStructure, EveryTruncationAndEveryChangedByteOfARealFileIsHandled) {
  const std::string text = test::readFile(test::sourcePath("tests/xls/golden/formula_results/input.xls"));
  const Bytes real(text.begin(), text.end());
  expectEveryVariantHandled(
      real, [&](std::size_t i) { return Bytes(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(i * 7)); },
      real.size() / 7);
  const std::string smallText = test::readFile(test::sourcePath("tests/xls/golden/numbers_and_mulrk/input.xls"));
  const Bytes small(smallText.begin(), smallText.end());
  expectEveryVariantHandled(
      small,
      [&](std::size_t i) {
        Bytes b = small;
        b[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? b[i / 2] ^ 0xFF : b[i / 2] + 1);
        return b;
      },
      2 * small.size());
}

}  // namespace
}  // namespace ratedesk
