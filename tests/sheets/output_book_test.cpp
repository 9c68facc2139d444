#include <filesystem>
#include <fstream>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/output_book.h"
#include "sheets/rate_template.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Prints every cell that openpyxl finds: "A1 <type> <repr> <fill>".
// openpyxl refuses names ending in ".xls", so the file is opened as a stream.
constexpr const char* kDumpWithOpenpyxl = R"(
import sys, openpyxl
with open(sys.argv[1], "rb") as f:
    wb = openpyxl.load_workbook(f)
ws = wb.worksheets[0]
for row in ws.iter_rows():
    for c in row:
        fill = c.fill
        mark = "-"
        if fill is not None and fill.fill_type is not None:
            mark = "%s/%s/%s" % (fill.fill_type, fill.fgColor.rgb, fill.bgColor.rgb)
        if c.value is None and mark == "-":
            continue
        print(c.coordinate, type(c.value).__name__, repr(c.value), mark)
)";

TEST(OutputBook, KindsAndRedFillReadBackByOpenpyxl) {
  test::ScratchDir dir;
  OutputBook book;
  book.set(1, 1, Value::text("Origin"));
  book.set(1, 2, Value::number(1250.5));
  book.set(1, 3, Value::text("2024-01-01"));  // date texts stay text
  book.set(1, 4, Value::text("007"));         // never turned into a number
  book.set(2, 1, Value::boolean(true));       // written as the whole number it reads as
  book.set(2, 2, Value::error(42));
  book.set(2, 3, Value::text(""));            // the empty text writes no cell
  book.set(2, 4, Value::number(0.1 + 0.2));   // every digit kept
  book.set(3, 1, Value::text("CNSHA"));
  book.setRed(3, 1);
  book.setRed(3, 2);                          // empty but red: a styled blank
  book.set(3, 26, Value::text(" lead & <trail> "));
  book.set(4, 1, Value::text(std::string("tab\there\x01")));
  const std::string path = dir.file("March_Filled.xls");
  book.save(path);

  const std::string dumped = test::runPython(kDumpWithOpenpyxl, test::shellQuote(path));
  EXPECT_EQ(dumped,
            "A1 str 'Origin' -\n"
            "B1 float 1250.5 -\n"
            "C1 str '2024-01-01' -\n"
            "D1 str '007' -\n"
            "A2 int 1 -\n"
            "B2 int 42 -\n"
            "D2 float 0.30000000000000004 -\n"
            "A3 str 'CNSHA' solid/FFFF0000/FFFF0000\n"
            "B3 NoneType None solid/FFFF0000/FFFF0000\n"
            "Z3 str ' lead & <trail> ' -\n"
            "A4 str 'tab\\there_x0001_' -\n");
}

TEST(OutputBook, RefusesAnErrorWithoutACode) {
  OutputBook book;
  book.set(1, 1, Value::text("kept"));
  try {
    book.set(1, 1, Value::uncodedError("#SPILL!", 4, 3));
    ADD_FAILURE() << "an error without a code was set";
  } catch (const SheetError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cell D5 holds the error value #SPILL!, which has no error code to write, type or compare");
  }
  ASSERT_NE(book.find(1, 1), nullptr);
  EXPECT_EQ(book.find(1, 1)->value, Value::text("kept"));
  book.set(1, 2, Value::error(43));  // #GETTING_DATA has its code
  EXPECT_EQ(book.find(1, 2)->value.number(), 43);
}

TEST(OutputBook, TemplateHeader) {
  const OutputBook filled = newFilledBook();
  ASSERT_EQ(filled.rows(), 1u);
  EXPECT_EQ(filled.find(1, 1)->value.text(), "Origin");
  EXPECT_EQ(filled.find(1, 7)->value.text(), "Cont/ULD");
  EXPECT_EQ(filled.find(1, 21)->value.text(), "Contract Number");
  EXPECT_EQ(filled.find(1, 25)->value.text(), "Origin P/C");
  EXPECT_EQ(filled.find(1, 26), nullptr);
  EXPECT_EQ(filled.find(2, 1), nullptr);
}

TEST(OutputBook, SaveReplacesAnExistingFile) {
  test::ScratchDir dir;
  const std::string path = dir.file("out.xlsx");
  std::ofstream(path) << "old content";
  OutputBook book;
  book.set(1, 1, Value::number(7));
  book.save(path);
  EXPECT_EQ(test::readFile(path).substr(0, 2), "PK");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST(OutputBook, FailedSaveLeavesNothingAndKeepsTheOldFile) {
  test::ScratchDir dir;
  OutputBook book;
  book.set(1, 1, Value::text("new"));

  EXPECT_THROW(book.save(dir.file("no such folder/out.xls")), SaveError);

  // A folder where the file should go: the save fails, the folder stays.
  std::filesystem::create_directory(dir.path() / "taken.xls");
  EXPECT_THROW(book.save(dir.file("taken.xls")), SaveError);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.xls"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

}

TEST(OutputBook, SaveThatFailsWhileWritingKeepsTheEarlierFile) {
  test::ScratchDir dir;
  const std::string path = dir.file("kept.xls");
  std::ofstream(path) << "earlier";
  OutputBook book;
  for (std::size_t r = 1; r <= 2000; ++r) book.set(r, 1, Value::text("line " + std::to_string(r)));

  // A child process whose files may not grow past 1 KiB: the write fails
  // half-way, as on a full disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      book.save(path);
    } catch (const SaveError&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test::readFile(path), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST(OutputBook, CellsAreCountedFromOne) {
  OutputBook book;
  EXPECT_THROW(book.set(0, 1, Value::text("x")), SaveError);
  EXPECT_THROW(book.setRed(1, 0), SaveError);
}

}  // namespace
}  // namespace ratedesk
