/*
 * Fills output workbooks cell by cell, saves them and reads them back, both with the project's own
 * reader and with Python's openpyxl, so that a mistake shared by writer and reader still shows.
 * The later tests turn to the saving itself: a target that cannot be written, a file size limit
 * hit half-way and a process killed during a save must each leave the folder with whole files and
 * no temporaries. Where two books are saved together the first goes into place before the second,
 * and a failure of the first stops the second. The failures that need a process of their own run
 * in a forked child, whose exit status or death the parent checks.
 */
#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/platform/replace_file.h"
#include "sheets/rates/rate_books.h"
#include "sheets/workbook.h"
#include "sheets/writing/output_book.h"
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

// Rows and columns count from 1, so (3, 26) is Z3. The expected text lists the cells row by row,
// and a cell with neither value nor fill prints no line, which is how C2, the empty text, is shown
// to be missing.
TEST(OutputBook, KindsAndRedFillReadBackByOpenpyxl) {
  test::ScratchDir dir;
  OutputBook book;
  book.set(1, 1, Value::text("Origin"));
  book.set(1, 2, Value::number(1250.5));
  book.set(1, 3, Value::text("2024-01-01"));  // date texts stay text
  book.set(1, 4, Value::text("007"));         // never turned into a number
  book.set(2, 1, Value::boolean(true));       // written as the whole number it reads as
  book.set(2, 2, Value::error(42));
  book.set(2, 3, Value::text(""));           // the empty text writes no cell
  book.set(2, 4, Value::number(0.1 + 0.2));  // every digit kept
  book.set(3, 1, Value::text("CNSHA"));
  book.setRed(3, 1);
  book.setRed(3, 2);  // empty but red: a styled blank
  book.set(3, 26, Value::text(" lead & <trail> "));
  // XML 1.0 cannot hold the character 1, so it is written as _x0001_, which openpyxl hands back
  // undecoded; the tab is allowed and comes back as itself.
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

// Every XML part of the package parsed by a strict parser, then the first
// sheet's texts as openpyxl gives them, one repr a line.
constexpr const char* kParseEveryPartAndOpen = R"(
import sys, zipfile, xml.dom.minidom, openpyxl
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        xml.dom.minidom.parseString(z.read(name))
with open(sys.argv[1], "rb") as f:
    ws = openpyxl.load_workbook(f).worksheets[0]
for row in ws.iter_rows():
    print(repr(row[0].value))
)";

// Each text goes in a row of its own and is read back twice. Our reader must undo the escapes in
// full, while openpyxl shows most of them as they stand in the file, which proves that they were
// written.
TEST(OutputBook, TextsXmlCannotHoldAreEscapedAndReadBackAsTheyWere) {
  struct Case {
    std::string text;
    std::string readBack;  // by our reader
    std::string openpyxl;  // the repr openpyxl gives: of Excel's escapes it undoes only _x005F_
  };
  using namespace std::string_literals;
  // A text that already looks like an escape, such as _x0041_, must come back as those seven
  // characters and not as "A". The near misses lack a digit, the small x or the closing
  // underscore. In the last case each bad byte becomes one U+FFFD: 2 + 3 before the first bar, 4
  // before the second and 1 after it. The s suffix keeps the NUL in the first case, where a plain
  // literal would end the string.
  const Case cases[] = {
      {"nul\0here"s, "nul\0here"s, "'nul_x0000_here'"},
      {"\x01\x08\x0B\x0C\x1F", "\x01\x08\x0B\x0C\x1F", "'_x0001__x0008__x000B__x000C__x001F_'"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r", "'tab\\tlf\\ncr\\r'"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBE\xEF\xBF\xBF", "'_xFFFE__xFFFF_'"},  // U+FFFE, U+FFFF
      {"_x0041_ _x005f_ _xD83D_", "_x0041_ _x005f_ _xD83D_", "'_x0041_ _x005f_ _xD83D_'"},
      {"_x004_ _X0041_ _x00411", "_x004_ _X0041_ _x00411", "'_x004_ _X0041_ _x00411'"},
      {"del\x7F c1\xC2\x85", "del\x7F c1\xC2\x85", "'del\\x7f c1\\x85'"},
      {"bad\xC0\xAF\xED\xA0\x80|\xF4\x90\x80\x80|\xFF",
       "bad\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD|\uFFFD",
       "'bad\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD|\uFFFD'"},
  };
  OutputBook book;
  std::size_t row = 1;
  for (const Case& c : cases) book.set(row++, 1, Value::text(c.text));
  test::ScratchDir dir;
  book.save(dir.file("texts.xlsx"));

  const Sheet sheet = openFirstSheet(dir.file("texts.xlsx"));
  ASSERT_EQ(sheet.rows(), std::size(cases));
  std::string openpyxl;
  // The sheet read back counts its rows and columns from 0, unlike the book, so the row starts
  // again at 0 here.
  row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(sheet.at(row++, 0), Value::text(c.readBack)) << c.openpyxl;
    openpyxl += c.openpyxl + "\n";
  }
  EXPECT_EQ(test::runPython(kParseEveryPartAndOpen, test::shellQuote(dir.file("texts.xlsx"))), openpyxl);
}

TEST(OutputBook, RefusesAnErrorWithoutACode) {
  OutputBook book;
  book.set(1, 1, Value::text("kept"));
  try {
    // The error carries its own position counted from 0: row 4 and column 3 make D5 in the
    // message, although the cell being set is A1.
    book.set(1, 1, Value::uncodedError("#SPILL!", 4, 3));
    ADD_FAILURE() << "an error without a code was set";
  } catch (const SheetError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cell D5 holds the error value #SPILL!, which has no error code to write, type or compare");
  }
  // The refused set must leave the cell as it was, not emptied or half changed.
  ASSERT_TRUE(book.find(1, 1));
  EXPECT_EQ(book.find(1, 1)->value, Value::text("kept"));
  book.set(1, 2, Value::error(43));  // #GETTING_DATA has its code
  EXPECT_EQ(book.find(1, 2)->value.number(), 43);
}

// The values lie on both sides of the switch at 100000. 99999.5 and 1e5 - 1e-10 are below it but
// not whole, and -0.0 compares equal to 0 yet must keep its sign and print as "-0".
TEST(OutputBook, NumbersAreWrittenAsTheirShortestRoundTripForm) {
  // Whole numbers below 100000 take a short way; the rest go through
  // std::to_chars. Either way the text is the one std::to_chars gives.
  const double numbers[] = {0,     7,       42,    99999,     100000, 123000000, 0.5,    -0.0,    -5,         1e16,
                            1e-05, 99999.5, 12345, 0.1 + 0.2, 1e300,  -99999,    4e-320, 65536.0, 1e5 - 1e-10};
  OutputBook book;
  std::string expected;
  std::size_t row = 1;
  for (const double n : numbers) {
    book.set(row++, 1, Value::number(n));
    // The shortest form of a double takes at most 24 characters, so 32 leave room for the
    // terminator, which std::to_chars does not write itself.
    char text[32];
    *std::to_chars(text, text + sizeof text, n).ptr = '\0';
    expected += std::string(text) + "\n";
  }
  test::ScratchDir dir;
  book.save(dir.file("numbers.xlsx"));
  // The raw sheet XML is searched instead of asking openpyxl, which would parse the numbers and so
  // hide how they were spelled. With one number to a row, the matches come in the order of the
  // array.
  const std::string values = test::runPython(R"(
import re, sys, zipfile
sheet = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
for v in re.findall(r"<v>([^<]*)</v>", sheet):
    print(v)
)",
                                             test::shellQuote(dir.file("numbers.xlsx")));
  EXPECT_EQ(values, expected);
}

// With no rates given, the filled book is the header row alone: 25 columns, nothing in column 26
// and no second row.
TEST(OutputBook, TemplateHeader) {
  const OutputBook filled = rateBooks({}, {}).filled;
  ASSERT_EQ(filled.rows(), 1u);
  EXPECT_EQ(filled.find(1, 1)->value.text(), "Origin");
  EXPECT_EQ(filled.find(1, 7)->value.text(), "Cont/ULD");
  EXPECT_EQ(filled.find(1, 21)->value.text(), "Contract Number");
  EXPECT_EQ(filled.find(1, 25)->value.text(), "Origin P/C");
  EXPECT_FALSE(filled.find(1, 26));
  EXPECT_FALSE(filled.find(2, 1));
}

TEST(OutputBook, SaveReplacesAnExistingFile) {
  test::ScratchDir dir;
  const std::string path = dir.file("out.xlsx");
  std::ofstream(path) << "old content";
  OutputBook book;
  book.set(1, 1, Value::number(7));
  book.save(path);
  // "PK" are the first two bytes of a zip package, so the old text has been replaced from its
  // start.
  EXPECT_EQ(test::readFile(path).substr(0, 2), "PK");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST(OutputBook, FailedSaveLeavesNothingAndKeepsTheOldFile) {
  test::ScratchDir dir;
  OutputBook book;
  book.set(1, 1, Value::text("new"));

  // The missing folder is not created by the save: the count at the end of the test finds one
  // entry, the folder taken.xls.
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
  // The 2000 different texts take the package well past the child's limit, so the write is cut off
  // after it has begun.
  for (std::size_t r = 1; r <= 2000; ++r) book.set(r, 1, Value::text("line " + std::to_string(r)));

  // A child process whose files may not grow past 1 KiB: the write fails
  // half-way, as on a full disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child, so the save can clean up and throw. The limit is set in the child because it holds
    // for the whole process and would hit the test runner's own files too.
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result travels as the exit status: 3 for the SaveError looked for, 0 for a save that
    // wrongly succeeded. _exit leaves without running destructors or exit handlers, which belong
    // to the parent's copy of the test.
    try {
      book.save(path);
    } catch (const SaveError&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status has a meaning only if the child ended by itself, so a death by signal is ruled
  // out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test::readFile(path), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST(OutputBook, CopiesKeepTheirTextsAndGiveTheSamePackage) {
  OutputBook book;
  book.set(1, 1, Value::text("AUEC"));
  book.set(2, 1, Value::text("a text longer than a short string"));
  book.set(2, 2, Value::text(""));
  book.setRed(2, 2);
  OutputBook copy = book;
  book.set(1, 1, Value::text("changed"));  // the copy keeps its own texts
  EXPECT_EQ(copy.find(1, 1)->value, Value::text("AUEC"));
  EXPECT_EQ(copy.find(2, 1)->value, Value::text("a text longer than a short string"));
  // The empty text keeps its kind in the book although it is saved as a blank cell; the
  // description further down shows the same cell as "empty red".
  EXPECT_EQ(copy.find(2, 2)->value.kind(), CellKind::Text);
  EXPECT_TRUE(copy.find(2, 2)->red);
  EXPECT_FALSE(copy.find(1, 2));  // past the row's last cell
  copy.set(3, 1, Value::text("AUEC"));
  const OutputBook moved = std::move(copy);
  EXPECT_EQ(moved.find(3, 1)->value, Value::text("AUEC"));
  EXPECT_EQ(test::describe(moved),
            "A1 text \"AUEC\"\nA2 text \"a text longer than a short string\"\nB2 empty red\n"
            "A3 text \"AUEC\"\n");
  // Packing the same cells twice must give the same bytes. Later tests rely on this when they
  // compare a saved file with package().
  EXPECT_EQ(moved.package(), OutputBook(moved).package());
}

TEST(OutputBook, CellsAreCountedFromOne) {
  OutputBook book;
  EXPECT_THROW(book.set(0, 1, Value::text("x")), SaveError);
  EXPECT_THROW(book.setRed(1, 0), SaveError);
}

// A workbook of rate lines big enough that saving it takes a while.
OutputBook bigBook(std::size_t rows) {
  // The header takes row 1, so the lines start at row 2 and the book ends with exactly the given
  // number of rows, for any count of 1 or more.
  OutputBook book = rateBooks({}, {}).filled;
  for (std::size_t r = 2; r <= rows; ++r) {
    book.set(r, 1, Value::text("CN" + std::to_string(r % 5000)));
    book.set(r, 2, Value::text("AUEC"));
    // The prices are quarters, which a double holds exactly: row 2 gets 800 + 2 / 4 = 800.5. Sums
    // of them are exact as well, so a total made here and one made in Python can be compared as
    // text.
    book.set(r, 3, Value::number(800.0 + static_cast<double>(r % 997) / 4));
    book.set(r, 7, Value::text(r % 3 == 0 ? "20Gp" : r % 3 == 1 ? "40Gp" : "40Hc"));
    book.set(r, 21, Value::text("contract " + std::to_string(r % 7)));
  }
  return book;
}

std::vector<std::string> namesIn(const test::ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  // A directory is listed in no particular order; sorting lets the tests compare the names with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Checks every part's CRC and prints the cells openpyxl reads: count, the sum
// of the numbers, the texts' total length.
constexpr const char* kCheckWithPython = R"(
import sys, zipfile, openpyxl
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
cells, total, text = 0, 0.0, 0
with open(sys.argv[1], "rb") as f:
    wb = openpyxl.load_workbook(f, read_only=True)
    for row in wb.worksheets[0].iter_rows(values_only=True):
        for v in row:
            if v is None:
                continue
            cells += 1
            if isinstance(v, str):
                text += len(v)
            else:
                total += v
print(cells, repr(total), text)
)";

TEST(OutputBook, PartsOfManyCompressedPiecesReadBackWhole) {
  // Many rows, and texts that hardly compress, so that both parts span many
  // pieces and some pieces come out as large as they went in.
  OutputBook book = bigBook(15000);  // a sheet part of more than 2 MB
  // The fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (std::size_t r = 1; r <= 2000; ++r) {
    std::string noise(300, ' ');
    // The characters run from '!' (33) to 'z' (122). They include &, < and >, which XML must
    // escape, and each is one byte, so the byte count made below equals the character count that
    // Python's len gives.
    for (char& c : noise) c = static_cast<char>('!' + random() % 90);
    book.set(r, 30, Value::text(noise));
  }
  std::size_t cells = 0;
  std::size_t textBytes = 0;
  double total = 0;
  for (std::size_t r = 1; r <= book.rows(); ++r) {
    // The inner loop ends at the first column for which find gives nothing, past the row's last
    // cell. Blank cells between column 21 and the noise in column 30 are found but empty; they are
    // skipped, not taken as the end.
    for (std::size_t c = 1; const auto cell = book.find(r, c); ++c) {
      if (cell->value.isEmpty()) continue;
      ++cells;
      if (cell->value.isText()) textBytes += cell->value.text().size();
      if (cell->value.isNumeric()) total += cell->value.number();
    }
  }
  test::ScratchDir dir;
  const std::string path = dir.file("big.xlsx");
  book.save(path);
  const std::string read = test::describe(openFirstSheet(path));
  const std::string expected = test::describeAsRead(book);
  // The first line of each description is left out of the comparison; everything from its line
  // break on, the cells included, must agree.
  EXPECT_EQ(read.substr(read.find('\n')), expected.substr(expected.find('\n')));
  EXPECT_EQ(test::runPython(kCheckWithPython, test::shellQuote(path)),
            std::to_string(cells) + " " + numberText(total) + " " + std::to_string(textBytes) + "\n");
}

TEST(SaveOutputBooks, WritesWhatSaveWritesForEach) {
  test::ScratchDir dir;
  const OutputBook filled = bigBook(3000);
  OutputBook cubic;
  for (std::size_t r = 1; r <= 3000; ++r) cubic.set(r, 1, Value::number(static_cast<double>(r) + 0.25));
  // One target exists already and the other does not, so a single call covers both replacing a
  // file and creating one.
  std::ofstream(dir.file("Rates_CubicValues.xls")) << "earlier";
  saveOutputBooks(filled, dir.file("Rates_Filled.xls"), cubic, dir.file("Rates_CubicValues.xls"));
  // Comparing whole files with package() shows that saving two books together changes no byte of
  // either.
  EXPECT_EQ(test::readFile(dir.file("Rates_Filled.xls")), filled.package());
  EXPECT_EQ(test::readFile(dir.file("Rates_CubicValues.xls")), cubic.package());
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"Rates_CubicValues.xls", "Rates_Filled.xls"}));
}

TEST(SaveOutputBooks, WhenTheFirstFailsTheSecondIsNotWritten) {
  const OutputBook first = bigBook(500);
  OutputBook second;
  second.set(1, 1, Value::number(1200));
  const struct {
    const char* name;
    bool secondExisted;
  } cases[] = {{"no earlier second file", false}, {"an earlier second file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    // A file cannot replace a folder, so the first save fails however the bytes are written. The
    // second book is small and its path is free or replaceable, so nothing but the order of the
    // saves keeps it out.
    std::filesystem::create_directory(dir.path() / "Rates_Filled.xls");  // a folder where the first would go
    if (c.secondExisted) std::ofstream(dir.file("Rates_CubicValues.xls")) << "earlier";
    EXPECT_THROW(saveOutputBooks(first, dir.file("Rates_Filled.xls"), second, dir.file("Rates_CubicValues.xls")),
                 SaveError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Rates_Filled.xls"));
    if (c.secondExisted) {
      EXPECT_EQ(test::readFile(dir.file("Rates_CubicValues.xls")), "earlier");
      EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"Rates_CubicValues.xls", "Rates_Filled.xls"}));
    } else {
      EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Rates_Filled.xls"});
    }
  }
}

TEST(SaveOutputBooks, AFirstSaveFailingWhileWritingWritesNoSecond) {
  test::ScratchDir dir;
  std::ofstream(dir.file("Rates_Filled.xls")) << "earlier";
  const OutputBook first = bigBook(3000);  // far more than 4 KiB saved
  OutputBook second;                       // far less
  second.set(1, 1, Value::number(1200));
  // A child whose files may not grow past 4 KiB: the first write fails
  // half-way, as on a full disk, where the second would have fitted.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      // Both saves run under the limit. Had the second been written in spite of the first's
      // failure, its small file would appear in the listing checked by the parent.
      saveOutputBooks(first, dir.file("Rates_Filled.xls"), second, dir.file("Rates_CubicValues.xls"));
    } catch (const SaveError&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test::readFile(dir.file("Rates_Filled.xls")), "earlier");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Rates_Filled.xls"});
}

// The pair is not undone as a whole: when the second cannot be put in place, the caller gets
// SaveError and the first file stays, complete.
TEST(SaveOutputBooks, WhenTheSecondFailsTheFirstIsSaved) {
  const OutputBook first = bigBook(500);
  OutputBook second;
  second.set(1, 1, Value::number(1200));
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "Rates_CubicValues.xls");
  EXPECT_THROW(saveOutputBooks(first, dir.file("Rates_Filled.xls"), second, dir.file("Rates_CubicValues.xls")),
               SaveError);
  EXPECT_EQ(test::readFile(dir.file("Rates_Filled.xls")), first.package());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Rates_CubicValues.xls"));
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"Rates_CubicValues.xls", "Rates_Filled.xls"}));

  // A fresh folder, so that the listing shows just what this second call leaves.
  test::ScratchDir other;
  EXPECT_THROW(saveOutputBooks(first, other.file("Rates_Filled.xls"), second, ""), SaveError);
  EXPECT_EQ(namesIn(other), std::vector<std::string>{"Rates_Filled.xls"});
}

// Paths of the files a process has open.
std::vector<std::string> openFilesOf(pid_t pid) {
  // Each entry of /proc/<pid>/fd is a link to an open file. With an error code passed in, a folder
  // that cannot be opened, as when the process has gone, gives an empty list instead of an
  // exception.
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    // The other process keeps running while it is listed, so a file may be closed between finding
    // its entry and reading the link; such an entry is skipped.
    std::error_code gone;
    const auto target = std::filesystem::read_symlink(entry.path(), gone);
    if (!gone) files.push_back(target.string());
  }
  return files;
}

bool holdsATemporary(const test::ScratchDir& dir) {
  for (const std::string& name : namesIn(dir)) {
    if (name.starts_with(".ratedesk-save-")) return true;
  }
  return false;
}

// Saves in a child again and again, kills it with SIGKILL while it has a
// file open in the folder (a save's temporary, being written), and gives what
// the folder then holds. The child is stopped first: an unnamed temporary
// gets a name for the two system calls that put it in place, and a child
// stopped there is let go on and caught again.
std::vector<std::string> killedMidSave(const test::ScratchDir& dir, const std::function<void()>& save) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Many rounds keep the child saving while the parent looks for the right moment; one save
    // could be over before the first look.
    for (int i = 0; i < 1000; ++i) save();
    ::_exit(0);
  }
  bool killed = false;
  // The deadline keeps the test from looping for ever if the child is never caught with a file
  // open; the check after the loop then reports it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!killed && std::chrono::steady_clock::now() < until) {
    for (const std::string& file : openFilesOf(child)) {
      // The slash at the end keeps out a neighbouring folder whose name merely starts the same.
      // Linux shows an unnamed file as a path inside its folder with " (deleted)" after it, so the
      // prefix finds named and unnamed temporaries alike.
      if (file.rfind(dir.path().string() + "/", 0) != 0) continue;
      // SIGSTOP takes effect at some point after kill returns. Waiting with WUNTRACED returns once
      // the child has really stopped, so the folder cannot change while it is searched for a
      // temporary.
      int status = 0;
      ::kill(child, SIGSTOP);
      ::waitpid(child, &status, WUNTRACED);
      if (holdsATemporary(dir)) {
        ::kill(child, SIGCONT);
        // This leaves just the loop over the open files. The outer loop then lists them afresh, as
        // the old list is out of date once the child runs again.
        break;
      }
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
  }
  // If time ran out the child is still to be killed, or the wait below would last until all its
  // rounds were done.
  if (!killed) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(killed) << "the child was never seen writing into the folder";
  // A child that ended by itself, for instance after an exception, would make the listing say
  // nothing about killed saves.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  return namesIn(dir);
}

TEST(OutputBook, ASaveKilledMidWayLeavesNothingBehind) {
  const OutputBook book = bigBook(20000);
  test::ScratchDir dir;
  const std::string path = dir.file("Rates_Filled.xls");
  std::ofstream(path) << "earlier";
  // The earlier file is there from the start, so its name must be the one entry left, whichever
  // round the kill fell in.
  EXPECT_EQ(killedMidSave(dir, [&] { book.save(path); }), std::vector<std::string>{"Rates_Filled.xls"});
  // The file is the earlier one or a whole later save.
  const std::string kept = test::readFile(path);
  EXPECT_TRUE(kept == "earlier" || kept == book.package());
}

TEST(SaveOutputBooks, ASaveKilledMidWayLeavesNothingBehind) {
  const OutputBook first = bigBook(20000);
  const OutputBook second = bigBook(5000);
  test::ScratchDir dir;
  const std::string firstPath = dir.file("Rates_Filled.xls");
  const std::string secondPath = dir.file("Rates_CubicValues.xls");
  const std::vector<std::string> names =
      killedMidSave(dir, [&] { saveOutputBooks(first, firstPath, second, secondPath); });
  // The kill may fall in any round, before or after either file was first put in place, so each
  // name may be missing; what must not appear is a third one.
  for (const std::string& name : names)
    EXPECT_TRUE(name == "Rates_Filled.xls" || name == "Rates_CubicValues.xls") << name;
  // The second is never in place without the first.
  if (std::filesystem::exists(secondPath)) {
    // All rounds save the same two books, so the first file has these bytes whether it comes from
    // the round that was killed or from an earlier one.
    EXPECT_EQ(test::readFile(firstPath), first.package());
  }
}

TEST(ReplaceFile, NamedTemporariesWhereNoUnnamedOnesAreLeaveNothingEither) {
  test::ScratchDir dir;
  const std::string path = dir.file("out.xls");
  // Asking for named temporaries takes the way meant for systems without unnamed ones, which could
  // otherwise go untested here. The first call creates the file and the second replaces it.
  replaceFile(path, "first", Temporary::Named);
  replaceFile(path, "second", Temporary::Named);
  EXPECT_EQ(test::readFile(path), "second");
  std::filesystem::create_directory(dir.path() / "taken.xls");
  // Here the target is a folder, so a named temporary could be left lying beside it; the listing
  // at the end shows that it is removed.
  EXPECT_THROW(replaceFile(dir.file("taken.xls"), "third", Temporary::Named), SaveError);
  EXPECT_THROW(replaceFile(dir.file("no such folder/out.xls"), "third", Temporary::Named), SaveError);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"out.xls", "taken.xls"}));
}

TEST(ReplaceFile, NewFilesGetTheModeTheUmaskGives) {
  // The umask belongs to the whole process, so the old one is kept and put back at the end for the
  // tests that follow.
  const mode_t previous = ::umask(027);
  for (const Temporary temporary : {Temporary::UnnamedWherePossible, Temporary::Named}) {
    test::ScratchDir dir;
    replaceFile(dir.file("out.xls"), "bytes", temporary);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out.xls").c_str(), &info), 0);
    // A new file starts from mode 0666, and taking away the bits of 027 leaves 0640. Both kinds of
    // temporary must end there, so that the way a file was saved does not decide who can read it.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }
  ::umask(previous);
}

TEST(ReplaceFile, TemporariesLeftByKilledSavesGoOnceADayOld) {
  test::ScratchDir dir;
  // The age is set after the content is written, since writing would bring the modification time
  // back to now.
  const auto make = [&](const std::string& name, int ageHours) {
    std::ofstream(dir.file(name)) << "left over";
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(ageHours);
    std::filesystem::last_write_time(dir.path() / name, when);
  };
  // The scheme is the prefix and six letters or digits: AbC1234 has seven, Ab-123 has a hyphen,
  // and the last name lacks the leading dot. The ages of 25 and 23 hours lie either side of the
  // one-day limit.
  make(".ratedesk-save-AbC123", 25);                                        // ours, stale: removed
  make(".ratedesk-save-XyZ789", 23);                                        // ours, a day old not yet: kept
  make(".ratedesk-save-AbC1234", 48);                                       // not our scheme: kept
  make(".ratedesk-save-Ab-123", 48);                                        // not our scheme: kept
  make("ratedesk-save-AbC123", 48);                                         // not our scheme: kept
  std::filesystem::create_directory(dir.path() / ".ratedesk-save-Dir123");  // not a file: kept
  // The folder's name fits the scheme and its age is past the limit, so being a folder is all that
  // keeps it.
  std::filesystem::last_write_time(dir.path() / ".ratedesk-save-Dir123",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  OutputBook book;
  book.set(1, 1, Value::number(7));
  // An ordinary save does the clearing, in the folder it writes to. Of the seven names then
  // present, just the stale AbC123 is gone from the expected list.
  book.save(dir.file("out.xls"));
  EXPECT_EQ(namesIn(dir),
            (std::vector<std::string>{".ratedesk-save-Ab-123", ".ratedesk-save-AbC1234", ".ratedesk-save-Dir123",
                                      ".ratedesk-save-XyZ789", "out.xls", "ratedesk-save-AbC123"}));
}

}  // namespace
}  // namespace ratedesk
