// The helper threads a whole ratedesk-cli run starts, counted from outside
// by strace (every thread the process makes, whoever makes it): the dump of
// a large sheet (read ahead, read side by side, its cell table backed ahead,
// its JSON made in pieces) and a conversion (two workbooks saved in one
// step) start helpers where the process may use several processors, and
// none under `taskset -c 0` or with RATEDESK_THREADS=1. The switches give
// the same bytes: RATEDESK_READER=reference re-reads the sheet on the
// reference path, and a switch set wrong fails the read with its reason.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/parallel/thread_budget.h"
#include "tests/fuzz/support/stored_zip.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// A worksheet of 30,000 rows of 20 cells (12 MB of XML, 600,000 cells) with
// its <dimension>: past every size at which a read starts its helpers.
std::string largeSheet() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<dimension ref=\"A1:T30000\"/><sheetData>";
  for (int row = 1; row <= 30000; ++row) {
    const std::string r = std::to_string(row);
    xml += "<row r=\"" + r + "\">";
    for (char col = 'A'; col <= 'T'; ++col) {
      xml += std::string("<c r=\"") + col + r + "\"><v>" + std::to_string(row % 997 + (col - 'A')) + ".25</v></c>";
    }
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

struct Traced {
  test::CliRun run;
  int threads = 0;  // threads the process started
};

// Runs ratedesk-cli under strace, after the shell words `before` (taskset,
// env), in dir.
Traced traced(const std::vector<std::string>& args, const std::string& dir, const std::string& before) {
  const std::string log = (fs::path(dir) / "strace.txt").string();
  Traced t;
  // LeakSanitizer cannot run under ptrace: the sanitizer build's leak check
  // is left to the runs without strace.
  t.run = test::runCli(args, dir,
                       before + " env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"" +
                           " strace -f -qq -e trace=clone,clone3 -o " + test::shellQuote(log));
  std::istringstream lines(test::readFile(log));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("CLONE_THREAD") != std::string::npos && line.find("resumed>") == std::string::npos) ++t.threads;
  }
  return t;
}

bool canTrace() { return std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") == 0; }

TEST(CliThreads, NoHelperStartsOnOneProcessorAndTheBytesStayTheSame) {
  if (!canTrace()) GTEST_SKIP() << "strace cannot trace here";
  test::ScratchDir dir;
  { std::ofstream(dir.file("large.xlsx"), std::ios::binary) << fuzz::xlsxPackage({{fuzz::kSheetPart, largeSheet()}}); }
  fs::copy_file(test::sourcePath("samples/Hyundai_AUEC_March.xlsx"), dir.path() / "rates.xlsx");
  const std::string where = dir.path().string();
  const std::vector<std::string> dump = {"dump", "large.xlsx"};
  const std::vector<std::string> convert = {"convert", "hyundai", "rates.xlsx"};

  const Traced dumped = traced(dump, where, "");
  ASSERT_EQ(dumped.run.exitCode, 0) << dumped.run.err;
  ASSERT_GT(dumped.run.out.size(), 600000u * 10);
  const Traced converted = traced(convert, where, "");
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
  const std::string filled = test::describeSavedBook(dir.file("rates_Filled.xls"));
  const std::string cubic = test::describeSavedBook(dir.file("rates_CubicValues.xls"));
  if (budgetProcessors() > 1) {
    // The count is no accident: here the same runs start helpers.
    EXPECT_GE(dumped.threads, 3) << "read ahead, read side by side, JSON in pieces";
    EXPECT_GE(converted.threads, 1) << "the second book's save";
  }

  for (const std::string before : {"taskset -c 0", "env RATEDESK_THREADS=1", "env RATEDESK_READER=reference"}) {
    SCOPED_TRACE(before);
    const Traced one = traced(dump, where, before);
    EXPECT_EQ(one.run.exitCode, 0) << one.run.err;
    EXPECT_EQ(one.run.err, dumped.run.err);
    EXPECT_TRUE(one.run.out == dumped.run.out) << "the dump differs";
    const Traced saved = traced(convert, where, before);
    EXPECT_EQ(saved.run.exitCode, 0) << saved.run.err;
    EXPECT_EQ(test::describeSavedBook(dir.file("rates_Filled.xls")), filled);
    EXPECT_EQ(test::describeSavedBook(dir.file("rates_CubicValues.xls")), cubic);
    if (before.find("reference") == std::string::npos) {
      EXPECT_EQ(one.threads, 0);
      EXPECT_EQ(saved.threads, 0);
    } else if (budgetProcessors() > 2) {
      EXPECT_LT(one.threads, dumped.threads) << "the reference path reads no rows side by side";
    }
  }
}

TEST(CliThreads, ASwitchSetWrongFailsTheReadWithItsReason) {
  const struct {
    const char* before;
    const char* reason;
  } cases[] = {
      {"env RATEDESK_READER=slow",
       "cannot read \"cell_kinds.xlsx\": RATEDESK_READER is \"slow\", neither \"reference\" nor \"fast\""},
      {"env RATEDESK_THREADS=0",
       "cannot read \"cell_kinds.xlsx\": RATEDESK_THREADS is \"0\", not a whole number of threads from 1"},
      {"env RATEDESK_THREADS=two", "RATEDESK_THREADS is \"two\", not a whole number of threads from 1"},
  };
  test::ScratchDir dir;
  fs::copy_file(test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx"), dir.path() / "cell_kinds.xlsx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    const test::CliRun run = test::runCli({"dump", "cell_kinds.xlsx"}, dir.path().string(), c.before);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  const test::CliRun good =
      test::runCli({"dump", "cell_kinds.xlsx"}, dir.path().string(), "env RATEDESK_READER=fast RATEDESK_THREADS=2");
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(good.out, test::readFile(test::sourcePath("tests/xlsx/cli_dump.json")));
}

}  // namespace
}  // namespace ratedesk
