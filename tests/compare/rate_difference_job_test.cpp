// comp through a scripted desk, on real workbook files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compare/change_report_text.h"
#include "compare/change_report_view.h"
#include "compare/rate_difference.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/compare/difference_text.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// The scripted desk logs an opened dialog as "open", its title, "@" and the folder it starts in.
// Comparing these lines therefore pins the dialogs' titles, their start folder "/" and their
// order.
const std::string kOpenOld = "open Select Old Excel File @ /";
const std::string kOpenNew = "open Select New Excel File @ /";
const std::string kCompleted = "information Process Status: Process Completed";

std::string golden(const std::string& name) { return test::sourcePath("tests/compare/golden/" + name); }
std::string hyundaiGolden(const std::string& name) { return test::sourcePath("tests/hyundai/golden/" + name); }

// Copies a golden workbook into the scratch folder under the name a case needs. The subfolder
// "Rates.2024" has a dot of its own, so output names cut at the path's first dot instead of the
// file name's would land elsewhere and fail the tests. copy_file throws if the target exists, so a
// name can be placed once per scratch folder.
std::string place(const test::ScratchDir& dir, const std::string& source, const std::string& name) {
  fs::create_directories(dir.path() / "Rates.2024");
  const std::string path = dir.file("Rates.2024/" + name);
  fs::copy_file(source, path);
  return path;
}

// The saved "_updated" workbooks against the golden case's expectation.
void expectSavedAsGolden(const std::string& goldenCase, const std::string& filledUpdated,
                         const std::string& cubicValuesUpdated) {
  // One check.txt holds the expectation for both books, a section for each, so the two saved files
  // are checked apart and a mismatch shows which one is off.
  const std::string expected = test::readFile(golden(goldenCase + "/check.txt"));
  EXPECT_EQ(test::describeSavedBook(filledUpdated),
            test::goldenAsRead(test::goldenSection(expected, "Filled_updated")));
  EXPECT_EQ(test::describeSavedBook(cubicValuesUpdated),
            test::goldenAsRead(test::goldenSection(expected, "CubicValues_updated")));
}

TEST(RateDifferenceJob, ComparesSavesTheOldConversionAndReports) {
  // The second case has two dots in its name. The name is cut at the first, so "March.Asia.xls"
  // gives the stem "March" and the extension "Asia", and the output is "March_Filled_updated.Asia"
  // although the source is an xls file.
  const struct {
    std::string extension;
    std::string oldName;
    std::string filledUpdated;
    std::string cubicUpdated;
  } cases[] = {
      {"xlsx", "March.xlsx", "March_Filled_updated.xlsx", "March_CubicValues_updated.xlsx"},
      {"xls", "March.Asia.xls", "March_Filled_updated.Asia", "March_CubicValues_updated.Asia"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldName);
    test::ScratchDir dir;
    const std::string oldPath = place(dir, golden("changed_rate/old." + c.extension), c.oldName);
    const std::string newPath = place(dir, golden("changed_rate/new." + c.extension), "April.v2." + c.extension);
    // The answers are given in order, the old issue first. comp() takes no argument and finds its
    // desk through the scope object, which is declared after the desk so that it is uninstalled
    // before the desk goes away.
    ScriptedDesk desk({oldPath, newPath});
    ScopedDesk installed(desk);
    const DiffSummary summary = comp();

    EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{kOpenOld, kOpenNew, kCompleted}));
    // The completion box keeps its text and gains the classes and the files.
    EXPECT_EQ(desk.events()[2].details,
              "Route by route (origin, via word and container): 2 increased, 0 decreased, 4 unchanged, "
              "0 changed, 0 new, 0 removed");
    // The order counts here as well: the Filled book comes before the CubicValues book, both with
    // the full path beside the old issue.
    EXPECT_EQ(desk.events()[2].writtenFiles, (std::vector<std::string>{dir.file("Rates.2024/" + c.filledUpdated),
                                                                       dir.file("Rates.2024/" + c.cubicUpdated)}));
    EXPECT_EQ(summary.oldFileName, c.oldName);
    // The two differences are the two increases of the box's text, 1000 to 1200 and 2600 to 2650;
    // with the four unchanged routes they make six compared.
    ASSERT_EQ(summary.differences.size(), 2u);
    EXPECT_EQ(test::describeDifferences(summary.differences),
              "1 text \"CNSHA\" | text \"AUEC\" | text \"20Gp\" | number 1000.0 -> number 1200.0\n"
              "2 text \"CNNGB\" | text \"AUEC\" | text \"40Hc\" | number 2600.0 -> number 2650.0\n");

    // The whole folder is compared, so a stray output, such as a converted book of the new issue,
    // would fail the test. Sorting is needed because "." comes before "_", which puts the old
    // issue ahead of its updated books.
    std::vector<std::string> files = {"April.v2." + c.extension, c.cubicUpdated, c.filledUpdated, c.oldName};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(test::filesIn(dir.file("Rates.2024")), files);
    expectSavedAsGolden("changed_rate", dir.file("Rates.2024/" + c.filledUpdated),
                        dir.file("Rates.2024/" + c.cubicUpdated));
  }
}

// openpyxl, independent of our reader, sees the red fills and the kinds.
TEST(RateDifferenceJob, RedFillsReadByOpenpyxl) {
  test::ScratchDir dir;
  const std::string oldPath = place(dir, golden("empty_rates/old.xlsx"), "Old.xlsx");
  const std::string newPath = place(dir, golden("empty_rates/new.xlsx"), "New.xlsx");
  ScriptedDesk desk({oldPath, newPath});
  ScopedDesk installed(desk);
  comp();
  // The script prints five cells of each book in the order of its arguments: the first five lines
  // expected below belong to the Filled book, the last five to CubicValues. The paths are quoted
  // because they pass through a shell.
  const std::string dumped = test::runPython(R"(
import sys, openpyxl
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        ws = openpyxl.load_workbook(f).worksheets[0]
    for ref in ("A1", "A2", "A3", "A4", "B2"):
        c = ws[ref]
        print(ref, repr(c.value), c.fill.fill_type, c.fill.fgColor.rgb, c.fill.bgColor.rgb)
)",
                                             test::shellQuote(dir.file("Rates.2024/Old_Filled_updated.xlsx")) + " " +
                                                 test::shellQuote(dir.file("Rates.2024/Old_CubicValues_updated.xlsx")));
  // repr keeps the kinds apart: 'CNSHA' is text, 1000 a number and None an empty cell. Colours are
  // ARGB, so FFFF0000 is opaque red. A3 of CubicValues is red although it is empty, and A4 is red
  // in the Filled book but not in CubicValues, so the fills of the two books are checked
  // separately.
  EXPECT_EQ(dumped,
            "A1 'Origin' None 00000000 00000000\n"
            "A2 'CNSHA' None 00000000 00000000\n"
            "A3 'CNSHA' solid FFFF0000 FFFF0000\n"
            "A4 'CNSHA' solid FFFF0000 FFFF0000\n"
            "B2 'AUEC' None 00000000 00000000\n"
            "A1 1000 None 00000000 00000000\n"
            "A2 900 solid FFFF0000 FFFF0000\n"
            "A3 None solid FFFF0000 FFFF0000\n"
            "A4 None None 00000000 00000000\n"
            "B2 'CNSHA' None 00000000 00000000\n");
}

// What the window of the desktop would be handed.
class RecordingView : public ChangeReportView {
 public:
  // Keeps a share of the report, so the test can still read it after comp() has returned and the
  // completion box is gone.
  void show(const std::shared_ptr<const ChangeReport>& report, const std::string& oldPath,
            const std::string& newPath) override {
    shown.push_back({report, oldPath, newPath});
  }
  struct Shown {
    std::shared_ptr<const ChangeReport> report;
    std::string oldPath;
    std::string newPath;
  };
  std::vector<Shown> shown;
};

// Where the desktop shows the change report, the completion box offers it:
// the report of the two issues as read, the rates before the comparison
// wrote any; elsewhere the box offers nothing more.
TEST(RateDifferenceJob, TheCompletionBoxOffersTheChangeReport) {
  test::ScratchDir dir;
  const std::string oldPath = place(dir, golden("changed_rate/old.xlsx"), "March.xlsx");
  const std::string newPath = place(dir, golden("changed_rate/new.xlsx"), "April.xlsx");
  // Both rounds use one scratch folder, so the second one also runs with the updated books of the
  // first already in place and has to replace them.
  for (const bool withView : {true, false}) {
    SCOPED_TRACE(withView);
    ScriptedDesk desk({oldPath, newPath});
    // Only a button that is offered gets pressed. Without a view there is none, and the round has
    // to finish with nothing recorded.
    desk.pressWhenOffered("Change Report...");
    ScopedDesk installed(desk);
    RecordingView view;
    // The optional lets one round install the view and the other leave it out. It is declared
    // after the view, so at the end of a round the view is uninstalled before it is destroyed.
    std::optional<ScopedChangeReportView> installedView;
    if (withView) installedView.emplace(view);
    comp();
    EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{kOpenOld, kOpenNew, kCompleted}));
    if (!withView) {
      EXPECT_TRUE(desk.events().back().actions.empty());
      EXPECT_TRUE(view.shown.empty());
      continue;
    }
    EXPECT_EQ(desk.events().back().actions, std::vector<std::string>{"Change Report..."});
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].oldPath, oldPath);
    EXPECT_EQ(view.shown[0].newPath, newPath);
    // Made when the button is pressed, after the new rates were written into
    // the updated books: the whole report of the lines as read.
    const ChangeReport expected = changeReport(convertHyundai(openFirstSheet(oldPath), OriginCodes::AsRead).lines,
                                               convertHyundai(openFirstSheet(newPath), OriginCodes::AsRead).lines);
    const ChangeReport& shown = *view.shown[0].report;
    // Without an increased rate the two reports could agree even if the report had been made from
    // rates already written over, so the golden pair must contain at least one.
    ASSERT_GT(expected.counts[static_cast<std::size_t>(ChangeClass::Increased)], 0u) << "no rate changed";
    // Both reports are written as JSON under the same labels, which compares them whole and leaves
    // a readable text when they differ.
    std::ostringstream shownText;
    std::ostringstream expectedText;
    writeChangeReportJson(shownText, shown, "old", "new");
    writeChangeReportJson(expectedText, expected, "old", "new");
    EXPECT_EQ(shownText.str(), expectedText.str());
    // Ties the box to the report: the counts worked out here from the two files must appear in the
    // details the job gave the box.
    EXPECT_NE(desk.events().back().details.find(changeCountsText(expected.counts)), std::string::npos)
        << desk.events().back().details;
  }
}

TEST(RateDifferenceJob, NothingChanged) {
  test::ScratchDir dir;
  const std::string path = place(dir, golden("nothing_changed/old.xls"), "Rates.xls");
  // The same file answers both dialogs. That is allowed, because the job writes to names made from
  // the old one and not to the file itself.
  ScriptedDesk desk({path, path});
  ScopedDesk installed(desk);
  const DiffSummary summary = comp();
  EXPECT_TRUE(summary.differences.empty());
  EXPECT_EQ(summary.oldFileName, "Rates.xls");
  EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{kOpenOld, kOpenNew, kCompleted}));
  // The start and the end of the text are checked apart, which leaves the number of unchanged
  // routes open while the other five counts must be 0.
  EXPECT_TRUE(desk.events()[2].details.starts_with(
      "Route by route (origin, via word and container): 0 increased, 0 decreased, "))
      << desk.events()[2].details;
  EXPECT_TRUE(desk.events()[2].details.ends_with(" unchanged, 0 changed, 0 new, 0 removed"));
  // Both updated books are written even when no rate differs.
  expectSavedAsGolden("nothing_changed", dir.file("Rates.2024/Rates_Filled_updated.xls"),
                      dir.file("Rates.2024/Rates_CubicValues_updated.xls"));
}

TEST(RateDifferenceJob, FailuresWriteNothing) {
  const std::string good = golden("changed_rate/old.xlsx");
  const struct {
    const char* name;
    std::string oldSource;  // "" cancels the dialog
    std::string oldName;
    std::string newSource;
    std::string newName;
    // The lines show how far the job came. A bad old issue stops it before the second dialog, even
    // when only its name is wrong, as with "Old" without a dot; a bad new one stops it after both.
    // No case reaches the completion box.
    std::vector<std::string> events;
  } cases[] = {
      {"old dialog cancelled", "", "", good, "New.xlsx", {kOpenOld}},
      {"old sheet without POL", hyundaiGolden("no_pol/input.xls"), "Old.xls", good, "New.xlsx", {kOpenOld}},
      {"old sheet not a workbook",
       test::sourcePath("tests/compare/make_golden.py"),
       "Old.xls",
       good,
       "New.xlsx",
       {kOpenOld}},
      {"old name without a dot", good, "Old", good, "New.xlsx", {kOpenOld}},
      {"new dialog cancelled", good, "Old.xlsx", "", "", {kOpenOld, kOpenNew}},
      {"new sheet with a route without via word",
       good,
       "Old.xlsx",
       hyundaiGolden("via_empty/input.xlsx"),
       "New.xlsx",
       {kOpenOld, kOpenNew}},
      {"new name without a dot", good, "Old.xlsx", good, "New", {kOpenOld, kOpenNew}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    fs::create_directories(dir.path() / "Rates.2024");
    // An empty answer is how the desk reports a cancelled dialog. When the job fails on the old
    // issue, the second answer is simply left unused.
    const std::string oldPath = c.oldSource.empty() ? "" : place(dir, c.oldSource, c.oldName);
    const std::string newPath = c.newSource.empty() ? "" : place(dir, c.newSource, c.newName);
    ScriptedDesk desk({oldPath, newPath});
    ScopedDesk installed(desk);
    EXPECT_THROW(comp(), Failure);
    EXPECT_EQ(desk.eventLines(), c.events);
    // Only the inputs may be left in the folder: one file where a dialog is cancelled, such as 0 +
    // 1 for the old one, and two in the other cases.
    EXPECT_EQ(test::filesIn(dir.file("Rates.2024")).size(),
              (c.oldSource.empty() ? 0u : 1u) + (c.newSource.empty() ? 0u : 1u));
  }
}

// A new issue named as an updated workbook of the old one (an earlier run's
// output compared again) is never written over, however its path names it:
// the job fails before the new issue is read, and nothing is written.
TEST(RateDifferenceJob, NeverWritesOverTheNewIssue) {
  // The four cases reach the same kind of clash by the plain name, by a path with ".." and "." in
  // it, and by a link in another folder. Comparing the paths as text would catch only the first
  // two.
  const struct {
    const char* name;
    std::string newName;    // the file placed beside the old issue
    std::string shownPath;  // how the dialog names it, from the scratch folder
    const char* output;     // the updated workbook it would be
  } cases[] = {
      {"named as the Filled one", "Rates_Filled_updated.xlsx", "Rates.2024/Rates_Filled_updated.xlsx",
       "Rates_Filled_updated.xlsx"},
      {"named as the CubicValues one", "Rates_CubicValues_updated.xlsx", "Rates.2024/Rates_CubicValues_updated.xlsx",
       "Rates_CubicValues_updated.xlsx"},
      {"named through \"..\"", "Rates_Filled_updated.xlsx", "Rates.2024/../Rates.2024/./Rates_Filled_updated.xlsx",
       "Rates_Filled_updated.xlsx"},
      {"named by a link to it", "Rates_Filled_updated.xlsx", "April.xlsx", "Rates_Filled_updated.xlsx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const std::string oldPath = place(dir, golden("changed_rate/old.xlsx"), "Rates.xlsx");
    const std::string newFile = place(dir, golden("changed_rate/new.xlsx"), c.newName);
    const std::string newPath = dir.file(c.shownPath);
    if (c.shownPath == "April.xlsx") {
#ifdef _WIN32
      continue;  // mingw-w64's libstdc++ makes no symbolic links
#else
      fs::create_symlink(newFile, newPath);
#endif
    }
    ScriptedDesk desk({oldPath, newPath});
    ScopedDesk installed(desk);
    const std::string reason = test::failureReason<SaveError>([] { comp(); });
    // The message names the output as derived from the old issue's path, but the new issue just as
    // the dialog gave it. In the ".." case the unresolved path is what the user sees, and in the
    // link case it is the link.
    EXPECT_EQ(reason, "cannot save \"" + dir.file("Rates.2024/") + c.output + "\": it would write over \"" + newPath +
                          "\", which the job reads");
    EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{kOpenOld, kOpenNew}));
    // The link lies in the scratch folder itself and not in "Rates.2024", so the same two names
    // are expected in all the cases.
    EXPECT_EQ(test::filesIn(dir.file("Rates.2024")), (std::vector<std::string>{"Rates.xlsx", c.newName}));
    // The listing alone would not show a file written over under its own name, so the content is
    // compared with the golden source too.
    EXPECT_EQ(test::readFile(newFile), test::readFile(golden("changed_rate/new.xlsx")));
  }
}

}  // namespace
}  // namespace ratedesk
