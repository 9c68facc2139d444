/*
 * Checks how file paths are split and turned into output names, what the mismatch and completion
 * boxes say, and how the current desk is installed. The name tests are tables of plain strings and
 * touch no files. The splitting rule in the first table, a cut at the first dot of the file name,
 * carries over to the output names in the second. The message and desk tests use a scripted desk,
 * whose event log shows which boxes and dialogs reached it.
 */
#include <gtest/gtest.h>

#include "sheets/desk/messages.h"
#include "sheets/desk/names.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"

namespace ratedesk {
namespace {

TEST(Names, StemExtensionAndFileName) {
  // The cut is at the first dot after the last folder separator: "March.Asia.xls" gives "March"
  // and "Asia", while the dot of "Rates.2020" is ignored. A leading dot counts too, so ".hidden"
  // has an empty stem and the extension "hidden".
  const struct {
    const char* path;
    const char* stem;
    const char* extension;  // nullptr: none
    const char* name;
    const char* nameStem;
  } cases[] = {
      {"C:/Rates.2020/March.Asia.xls", "C:/Rates.2020/March", "Asia", "March.Asia.xls", "March"},
      {"C:/Rates/March.xls", "C:/Rates/March", "xls", "March.xls", "March"},
      {"C:/Rates/March.xlsx", "C:/Rates/March", "xlsx", "March.xlsx", "March"},
      {"C:/Rates.2020/March", "C:/Rates.2020/March", nullptr, "March", "March"},
      {"Rates.Jan.xls", "Rates", "Jan", "Rates.Jan.xls", "Rates"},
      {"/srv/.hidden", "/srv/", "hidden", ".hidden", ""},
      {"C:/rate.sheets/HSUD.final.xls", "C:/rate.sheets/HSUD", "final", "HSUD.final.xls", "HSUD"},
      {"", "", nullptr, "", ""},
#ifdef _WIN32
      // Windows separates folders with "\\" as well.
      {"C:\\rate.sheets\\HSUD.final.xls", "C:\\rate.sheets\\HSUD", "final", "HSUD.final.xls", "HSUD"},
      {"C:\\Rates.2020/sub\\March", "C:\\Rates.2020/sub\\March", nullptr, "March", "March"},
#else
      // Elsewhere "\\" is a character of the file's name.
      {"/srv/rate.sheets\\HSUD.final.xls", "/srv/rate", "sheets\\HSUD", "rate.sheets\\HSUD.final.xls", "rate"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathStem(c.path), c.stem) << c.path;
    EXPECT_EQ(fileName(c.path), c.name) << c.path;
    EXPECT_EQ(fileNameStem(c.path), c.nameStem) << c.path;
    const auto extension = firstExtension(c.path);
    // A name without a dot has no extension at all, which is kept apart from an empty one.
    if (c.extension == nullptr) {
      EXPECT_FALSE(extension) << c.path;
    } else {
      EXPECT_EQ(extension.value_or("none"), c.extension) << c.path;
    }
  }
}

TEST(Names, OutputNamesOfEveryJob) {
  // Hyundai writes xls even from an xlsx source, and Oocl writes xlsx even for a name without a
  // dot. RateDifference keeps the source's first extension, so "March.Asia.xls" leads to ".Asia".
  const struct {
    JobKind job;
    const char* path;
    const char* filled;
    const char* cubic;
  } cases[] = {
      {JobKind::Hyundai, "C:/Rates.2020/March.xls", "C:/Rates.2020/March_Filled.xls",
       "C:/Rates.2020/March_CubicValues.xls"},
      {JobKind::Hyundai, "C:/Rates/Rates.xlsx", "C:/Rates/Rates_Filled.xls", "C:/Rates/Rates_CubicValues.xls"},
      {JobKind::Oocl, "C:/Rates/OOCL.xlsx", "C:/Rates/OOCL_Filled.xlsx", "C:/Rates/OOCL_CubicValues.xlsx"},
      {JobKind::Hsud, "C:/rate.sheets/HSUD.final.xls", "C:/rate.sheets/HSUD_Filled.xls",
       "C:/rate.sheets/HSUD_CubicValues.xls"},
      {JobKind::RateDifference, "C:/Rates/March.xls", "C:/Rates/March_Filled_updated.xls",
       "C:/Rates/March_CubicValues_updated.xls"},
      {JobKind::RateDifference, "C:/Rates/March.xlsx", "C:/Rates/March_Filled_updated.xlsx",
       "C:/Rates/March_CubicValues_updated.xlsx"},
      {JobKind::RateDifference, "C:/Rates/March.Asia.xls", "C:/Rates/March_Filled_updated.Asia",
       "C:/Rates/March_CubicValues_updated.Asia"},
      {JobKind::Oocl, "C:/Rates/NoDot", "C:/Rates/NoDot_Filled.xlsx", "C:/Rates/NoDot_CubicValues.xlsx"},
  };
  for (const auto& c : cases) {
    const OutputNames names = outputNames(c.job, c.path);
    EXPECT_EQ(names.filled, c.filled);
    EXPECT_EQ(names.cubicValues, c.cubic);
  }
  // With no extension to carry over, this job has no output name to give and throws; the dot in
  // the folder's name does not help.
  EXPECT_THROW(outputNames(JobKind::RateDifference, "C:/Rates.2020/March"), SheetError);
  EXPECT_THROW(outputNames(JobKind::RateFeeding, "C:/Rates/March.xls"), SheetError);  // it writes none
}

// A count of zero drops out together with its "and", and the wording stays plural for 1. Two zeros
// give no text at all.
TEST(Messages, MismatchWarningTexts) {
  EXPECT_EQ(mismatchWarningText(2, 3).value_or(""), "2 POD mismatches and 3 POL mismatches found");
  EXPECT_EQ(mismatchWarningText(1, 0).value_or(""), "1 POD mismatches found");
  EXPECT_EQ(mismatchWarningText(0, 5).value_or(""), "5 POL mismatches found");
  EXPECT_FALSE(mismatchWarningText(0, 0));
}

TEST(Messages, WarningThenCompletionOnTheDesk) {
  ScriptedDesk desk;
  showMismatchWarning(desk, 0, 5);
  showCompletion(desk);
  // With nothing to warn about no box is shown, so the log ends with the completion.
  showMismatchWarning(desk, 0, 0);
  EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{"warning Warning: 5 POL mismatches found",
                                                         "information Process Status: Process Completed"}));
}

// Installed desks nest: the inner one hides the outer until its scope ends, and then the outer is
// current again. Outside all the scopes, asking for the desk throws.
TEST(Desk, ScopedInstallAndNone) {
  EXPECT_THROW(currentDesk(), DeskError);
  ScriptedDesk outer({"a.xls"});
  {
    ScopedDesk installOuter(outer);
    ScriptedDesk inner;
    {
      ScopedDesk installInner(inner);
      EXPECT_EQ(&currentDesk(), &inner);
      EXPECT_EQ(currentDesk().openFile("T", "/"), "");  // no answer left: cancelled
    }
    EXPECT_EQ(&currentDesk(), &outer);
    EXPECT_EQ(currentDesk().openFile("Select", "C:/"), "a.xls");
  }
  // The inner desk's dialog is missing from this log, so the call went to the current desk alone.
  EXPECT_EQ(outer.eventLines(), std::vector<std::string>{"open Select @ C:/"});
  EXPECT_THROW(currentDesk(), DeskError);
}

}  // namespace
}  // namespace ratedesk
