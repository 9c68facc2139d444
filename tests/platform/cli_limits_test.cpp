// ratedesk-cli within the limits the system sets a process: an address-space
// limit (ulimit -v) names itself in the reason of a job that meets it, and a
// process held to one processor (taskset -c 0) starts no helper thread.
// Linux only: the limits are set through the shell.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers reserve terabytes and start threads of their own
#else
constexpr bool kSanitized = false;
#endif

// A sheet of rows x 16 numbers: its part passes 8 MiB from 36,000 rows, so
// that it is inflated ahead and read side by side on more than one processor.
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

// The threads one run of the command on those processors started (clone
// with CLONE_THREAD), as strace saw them; -1 when the run failed.
int threadsStarted(const std::string& processors, const std::string& words, const test::ScratchDir& dir) {
  const std::string trace = dir.file("trace.txt");
  fs::remove(trace);
  const test::CliRun run = test::runCliWords(
      words, {}, "strace -f -qq -e trace=clone,clone3 -o " + test::shellQuote(trace) + " taskset -c " + processors);
  if (run.exitCode != 0 || !fs::exists(trace)) return -1;
  std::ifstream in(trace);
  std::string line;
  int threads = 0;
  while (std::getline(in, line)) threads += line.find("CLONE_THREAD") != std::string::npos ? 1 : 0;
  return threads;
}

TEST(Processors, OnOneProcessorAReadStartsNoHelperThread) {
  if (kSanitized) GTEST_SKIP() << "ThreadSanitizer starts a thread of its own";
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  test::ScratchDir dir;
  const std::string sheet = test::shellQuote(dir.file("numbers.xlsx"));
  test::writeSheetPackage(dir.file("numbers.xlsx"), numbersSheet(60000));
  EXPECT_EQ(threadsStarted("0", "dump " + sheet, dir), 0);
  // The same read on two processors starts helpers: the trace sees them.
  if (std::system("taskset -c 0,1 true >/dev/null 2>&1") == 0) {
    EXPECT_GT(threadsStarted("0,1", "dump " + sheet, dir), 0);
  }
}

}  // namespace
}  // namespace ratedesk
