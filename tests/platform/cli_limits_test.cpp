// ratedesk-cli within an address-space limit (ulimit -v): a job that meets
// it fails with a reason naming it. (The threads a run starts on one
// processor are counted in tests/parallel/cli_threads_test.cpp.) Linux
// only: the limit is set through the shell.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers reserve terabytes of address space
#else
constexpr bool kSanitized = false;
#endif

// A sheet of rows x 16 numbers.
std::string numbersSheet(int rows) {
  std::string row = "<row>";
  for (int c = 0; c < 16; ++c) row += "<c><v>" + std::to_string(c + 1) + "</v></c>";
  row += "</row>";
  std::string xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  xml.reserve(xml.size() + row.size() * static_cast<std::size_t>(rows) + 32);
  for (int r = 0; r < rows; ++r) xml += row;
  return xml + "</sheetData></worksheet>";
}

// A Hyundai sheet of 40,000 routes (1.6 MB), by the benchmarks' generator.
std::string hyundaiSheet(const test::ScratchDir& dir) {
  const std::string path = dir.file("Hyundai_Asia.xlsx");
  const std::string command = "/usr/bin/python3 " +
                              test::shellQuote(test::sourcePath("bench/hyundai/make_hyundai_sheet.py")) + " " +
                              test::shellQuote(path) + " 40000 old";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

void expectTheLimitNamed(const test::CliRun& run, const std::string& limit) {
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("may use (its address-space limit is " + limit + ")"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("this machine has"), std::string::npos) << run.err;
}

TEST(MemoryLimit, AJobThatRunsOutNamesTheProcesssLimit) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit stops a sanitized program from starting";
  test::ScratchDir dir;
  const std::string sheet = hyundaiSheet(dir);
  // Too little to read the sheet; then enough to read it, not to convert it
  // (which once ended with no more than "std::bad_alloc").
  struct Case {
    const char* kibibytes;
    const char* named;
  };
  for (const Case c : {Case{"60000", "61.4 MB"}, Case{"100000", "102.4 MB"}}) {
    SCOPED_TRACE(c.kibibytes);
    expectTheLimitNamed(
        test::runCli({"convert", "hyundai", sheet}, dir.path().string(), std::string("ulimit -v ") + c.kibibytes + ";"),
        c.named);
  }
  // With room enough the same job converts the sheet.
  const test::CliRun run = test::runCli({"convert", "hyundai", sheet}, dir.path().string(), "ulimit -v 400000;");
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(MemoryLimit, TheSheetsBudgetIsHalfTheProcesssLimit) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit stops a sanitized program from starting";
  test::ScratchDir dir;
  // 3.5 million cells: charged 24 bytes each, more than half of 153.6 MB.
  const std::string sheet = dir.file("numbers.xlsx");
  test::writeSheetPackage(sheet, numbersSheet(220000));
  const test::CliRun run = test::runCli({"dump", sheet}, {}, "ulimit -v 150000;");
  expectTheLimitNamed(run, "153.6 MB");
  EXPECT_NE(run.err.find("of memory, half of what this process may use"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ratedesk
