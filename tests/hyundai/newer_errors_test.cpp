// Hyundai sheets holding #SPILL!, an error value BIFF has no code for
// (newer_errors/make_cases.py): the conversion and the Rate Difference Finder
// go on past it where they never use the cell, and fail naming it where they
// must write or compare it. Run through ratedesk-cli, as the desk runs them,
// and, for the via text, on the conversion's core.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// The whole error output of a failed run, with the program prefix and the line break. The
// conversion and the comparison must both give exactly this.
const char* const kSpillAsRate =
    "ratedesk-cli: cell E12 holds the error value #SPILL!, which has no error code to write, type or compare\n";

// source is relative to the source tree, name to the scratch folder. A subfolder in name has to
// exist already, which is why the first test creates "plain" before it calls this.
std::string place(const test::ScratchDir& dir, const std::string& source, const std::string& name) {
  fs::copy_file(test::sourcePath(source), dir.file(name));
  return dir.file(name);
}

TEST(NewerErrors, ASpillInTheNotesBlockConvertsAsIfItWereNotThere) {
  test::ScratchDir dir;
  fs::create_directories(dir.path() / "plain");
  // Both inputs are called Rates.xlsx and lie in different folders, so their outputs have the same
  // names without overwriting each other.
  const std::string plain = place(dir, "tests/hyundai/golden/main/input.xlsx", "plain/Rates.xlsx");
  const std::string spill = place(dir, "tests/hyundai/newer_errors/spill_in_notes.xlsx", "Rates.xlsx");
  for (const std::string& input : {plain, spill}) {
    const test::CliRun run = test::runCli({"convert", "hyundai", input});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The completion message goes to the error stream even when the run succeeds.
    EXPECT_EQ(run.err, "Process Status: Process Completed\n");
  }
  for (const std::string output : {"Rates_Filled.xls", "Rates_CubicValues.xls"}) {
    SCOPED_TRACE(output);
    const std::string written = test::describeSavedBook(dir.file(output));
    // Two empty readings would also be equal, so the comparison below counts only once something
    // was read.
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, test::describeSavedBook(dir.file("plain/" + output)));
  }
}

TEST(NewerErrors, ASpillAsARateFailsTheConversionNamingTheCell) {
  test::ScratchDir dir;
  const std::string input = place(dir, "tests/hyundai/newer_errors/spill_as_rate.xlsx", "Rates.xlsx");
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kSpillAsRate);
  // The failure comes before any output is saved: the input is still the only file in the folder.
  EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{"Rates.xlsx"});
}

// diff takes the old issue first and the new one second. The loop puts the spill on either side in
// turn and expects the same message both times; it names the cell but not the file.
TEST(NewerErrors, TheRateDifferenceFinderCannotCompareASpill) {
  for (const bool spillIsNew : {false, true}) {
    SCOPED_TRACE(spillIsNew ? "in the new issue" : "in the old issue");
    test::ScratchDir dir;
    const std::string plain = place(dir, "tests/hyundai/golden/main/input.xlsx", "Plain.xlsx");
    const std::string spill = place(dir, "tests/hyundai/newer_errors/spill_as_rate.xlsx", "Spill.xlsx");
    const test::CliRun run = test::runCli({"diff", spillIsNew ? plain : spill, spillIsNew ? spill : plain});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kSpillAsRate);
    EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"Plain.xlsx", "Spill.xlsx"}));
  }
  // In the notes, it takes no part.
  test::ScratchDir dir;
  const std::string plain = place(dir, "tests/hyundai/golden/main/input.xlsx", "Plain.xlsx");
  const std::string spill = place(dir, "tests/hyundai/newer_errors/spill_in_notes.xlsx", "Spill.xlsx");
  const test::CliRun run = test::runCli({"diff", plain, spill});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // No differences are listed, though one file has the spill in its notes. The old file name is
  // that of the first argument.
  EXPECT_EQ(run.out, "{\"differences\":{},\"old_file_name\":\"Plain.xlsx\"}\n");
}

// Builds the smallest sheet that reaches the via text: POL in row index 3 makes row index 5 the
// first route row, and column index 10 there is K6. The remaining cells give the contract, the
// validity and the closing row, so that the error in K6 is what the conversion fails on.
TEST(NewerErrors, ASpillAsTheViaTextFailsAsItselfNotAsANumber) {
  SheetBuilder b;
  b.setText(1, 1, "S/C NO.");
  b.setText(1, 2, "HDMU-1");
  b.setText(3, 2, "POL");
  b.setText(5, 2, "CNSHA");
  b.setNumber(5, 3, 1000);
  b.setUncodedError(5, 10, "#BUSY!");
  b.setNumber(5, 15, 45292);
  b.setNumber(5, 16, 45657);
  b.setText(20, 1, "REMARKS");
  try {
    convertHyundai(std::move(b).finish(), OriginCodes::Mapped);
    // Without this line a conversion that does not throw would pass the test unnoticed.
    ADD_FAILURE() << "the conversion went on";
  } catch (const SheetError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cell K6 holds the error value #BUSY!, which has no error code to write, type or compare");
  }
}

}  // namespace
}  // namespace ratedesk
