// A save that fails, for every job that writes workbooks: when the Filled
// workbook cannot be saved the CubicValues one is not written at all; when
// the CubicValues workbook cannot be saved the Filled one stays saved. Either
// way the job fails with SaveError after its dialogs and shows nothing more,
// its context saying which was written. A folder standing where the file
// would go makes the save fail. A job that saves lists both in its
// completion box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "carriers/hsud.h"
#include "carriers/hyundai.h"
#include "carriers/oocl.h"
#include "carriers/port_table.h"
#include "compare/rate_difference.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

struct SaveCase {
  const char* job;
  std::vector<std::pair<std::string, std::string>> inputs;  // source file, name in the folder, one per dialog
  std::string portTable;                                    // "" for a job without one
  std::string filled;
  std::string cubicValues;
  std::vector<std::string> dialogs;
  std::function<void()> run;
};

std::vector<SaveCase> saveCases() {
  const auto golden = [](const std::string& path) { return test::sourcePath("tests/" + path); };
  return {
      {"Hyundai",
       {{golden("hyundai/golden/main/input.xls"), "Rates.xls"}},
       "",
       "Rates_Filled.xls",
       "Rates_CubicValues.xls",
       {"open Select Hyundai Excel Sheet @ /"},
       [] { Excel_Hyunday(); }},
      {"OOCL",
       {{golden("oocl/golden/two_ports_five_codes/input.xlsx"), "Rates.xlsx"}},
       golden("oocl/port_codes.xlsx"),
       "Rates_Filled.xlsx",
       "Rates_CubicValues.xlsx",
       {"open Select OOCL excel file @ /"},
       [] { Excel_OOCL(); }},
      {"HSUD",
       {{golden("hsud/golden/both_counts/input.xlsx"), "Rates.xlsx"}},
       golden("hsud/port_codes.xlsx"),
       "Rates_Filled.xls",
       "Rates_CubicValues.xls",
       {"open Select HSUD Excel Sheet @ /"},
       [] { Excel_HSUD_Dizazid(); }},
      {"Rate Difference Finder",
       {{golden("compare/golden/changed_rate/old.xls"), "Old.xls"},
        {golden("compare/golden/changed_rate/new.xls"), "New.xls"}},
       "",
       "Old_Filled_updated.xls",
       "Old_CubicValues_updated.xls",
       {"open Select Old Excel File @ /", "open Select New Excel File @ /"},
       [] { comp(); }},
  };
}

TEST(FailedSave, TheFirstFailingWritesNoSecondAndTheSecondFailingKeepsTheFirst) {
  for (const SaveCase& c : saveCases()) {
    for (const bool filledFails : {true, false}) {
      SCOPED_TRACE(std::string(c.job) + (filledFails ? ": Filled save fails" : ": CubicValues save fails"));
      test::ScratchDir dir;
      std::vector<std::string> answers;
      std::vector<std::string> expectedFiles;
      for (const auto& [source, name] : c.inputs) {
        answers.push_back(dir.file(name));
        expectedFiles.push_back(name);
        fs::copy_file(source, answers.back());
      }
      const std::string filled = dir.file(c.filled);
      const std::string cubicValues = dir.file(c.cubicValues);
      fs::create_directory(filledFails ? filled : cubicValues);
      expectedFiles.push_back(c.filled);
      if (!filledFails) expectedFiles.push_back(c.cubicValues);
      std::sort(expectedFiles.begin(), expectedFiles.end());

      ScopedPortTablePath table(c.portTable);
      ScriptedDesk desk(answers);
      ScopedDesk installed(desk);
      std::string context;
      try {
        c.run();
        ADD_FAILURE() << "the job did not fail";
      } catch (const SaveError& e) {
        context = e.context();
      }
      // The error box's details say what was written.
      EXPECT_EQ(context, filledFails ? "No workbook was written; files of the same names are as they were."
                                     : "\"" + filled + "\" was written; \"" + cubicValues + "\" was not.");
      EXPECT_EQ(desk.eventLines(), c.dialogs);
      EXPECT_EQ(test::filesIn(dir.path()), expectedFiles);
      if (filledFails) {
        EXPECT_TRUE(fs::is_directory(filled));
      } else {
        EXPECT_EQ(detectFormat(filled), WorkbookFormat::Xlsx);
        EXPECT_TRUE(fs::is_directory(cubicValues));
      }
    }
  }
}

// Saved, every job's completion box lists the two workbooks, Filled first.
TEST(SavedJob, ListsItsWorkbooksInItsCompletionBox) {
  for (const SaveCase& c : saveCases()) {
    SCOPED_TRACE(c.job);
    test::ScratchDir dir;
    std::vector<std::string> answers;
    for (const auto& [source, name] : c.inputs) {
      answers.push_back(dir.file(name));
      fs::copy_file(source, answers.back());
    }
    ScopedPortTablePath table(c.portTable);
    ScriptedDesk desk(answers);
    ScopedDesk installed(desk);
    c.run();
    ASSERT_FALSE(desk.events().empty());
    const DeskEvent& completion = desk.events().back();
    EXPECT_EQ(completion.text, "Process Completed");
    EXPECT_EQ(completion.writtenFiles, (std::vector<std::string>{dir.file(c.filled), dir.file(c.cubicValues)}));
  }
}

}  // namespace
}  // namespace ratedesk
