// ratedesk-cli dump on .xlsx: the built program on golden files, its JSON
// compared whole, and a failing file reported with its reason.
#include <array>
#include <cstdio>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
};

// Runs ratedesk-cli with the arguments; stdout only (stderr to err_file).
CliRun runCli(const std::string& args, const std::string& errFile) {
  const std::string command = test::shellQuote(RATEDESK_RUNTIME_DIR "/ratedesk-cli") + " " + args + " 2>" +
                              test::shellQuote(errFile);
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) run.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(XlsxCliDump, PrintsTheFirstWorksheetAsJson) {
  test::ScratchDir dir;
  const CliRun run = runCli("dump " + test::shellQuote(test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx")),
                         dir.file("err.txt"));
  EXPECT_EQ(run.status, 0) << test::readFile(dir.file("err.txt"));
  EXPECT_EQ(run.out, test::readFile(test::sourcePath("tests/xlsx/cli_dump.json")));
}

TEST(XlsxCliDump, ReportsABrokenWorkbook) {
  test::ScratchDir dir;
  const std::string input = test::sourcePath("tests/xlsx/golden/crc_mismatch/input.xlsx");
  const CliRun run = runCli("dump " + test::shellQuote(input), dir.file("err.txt"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string err = test::readFile(dir.file("err.txt"));
  EXPECT_NE(err.find("CRC"), std::string::npos) << err;
}

}  // namespace
}  // namespace ratedesk
