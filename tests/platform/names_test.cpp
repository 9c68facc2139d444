// File names beyond ASCII, end to end: a workbook in a folder and of a name
// with accented letters is read, and the job's outputs are saved beside it
// under names the system lists as the same UTF-8 text.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

fs::path utf8Path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

TEST(Names, AWorkbookOfANonAsciiNameInANonAsciiFolderIsReadAndItsOutputsSavedBesideIt) {
  test::ScratchDir dir;
  const std::string folder = dir.file("Tarifs 2027");
  fs::create_directory(utf8Path(folder));
  const std::string input = folder + "/Itaja\u00ed M\u00e4rz.xlsx";
  fs::copy_file(test::sourcePath("tests/hyundai/golden/main/input.xlsx"), utf8Path(input));

  const test::CliRun dumped = test::runCli({"dump", input});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_EQ(dumped.out, test::runCli({"dump", test::sourcePath("tests/hyundai/golden/main/input.xlsx")}).out);

  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(utf8Path(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Itaja\u00ed M\u00e4rz.xlsx", "Itaja\u00ed M\u00e4rz_CubicValues.xls",
                                             "Itaja\u00ed M\u00e4rz_Filled.xls"}));
  // The outputs read back as workbooks.
  EXPECT_EQ(test::runCli({"dump", folder + "/Itaja\u00ed M\u00e4rz_Filled.xls"}).exitCode, 0);
}

}  // namespace
}  // namespace ratedesk
