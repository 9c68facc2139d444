// Excel 2.x to 4.0 worksheets (bare BIFF2, BIFF3 and BIFF4 record streams)
// beyond the golden cases: detection by content, the code page, what the
// reader skips, and every file it refuses, built record by record.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "sheets/xls/biff_records.h"
#include "sheets/xls/biff_stream_reader.h"
#include "tests/support/test_support.h"
#include "tests/xls/xls_builder.h"

namespace ratedesk {
namespace {

using test::biffRecord;
using test::Bytes;
using test::putF64;
using test::putU16;
using test::putU8;
namespace record = biff::record;

// The left operand is taken by value and the right one appended to that copy, so bof2() +
// number2(0, 0, 1) + eof() lays the records out in file order and leaves named operands as they
// were.
Bytes operator+(Bytes a, const Bytes& b) {
  test::append(a, b);
  return a;
}

// Each value takes two bytes, a character too: u16s({0, 0, 0, 9, 'a'}) is 10 bytes, a label's 8
// bytes of head and two of text where its length field promises 9.
Bytes u16s(std::initializer_list<std::uint16_t> values) {
  Bytes out;
  for (const std::uint16_t v : values) putU16(out, v);
  return out;
}

// BOF records: BIFF2 (4 bytes) and BIFF3 or BIFF4 (6 bytes), of a sheet type.
Bytes bof2(std::uint16_t type = 0x0010) { return biffRecord(record::kBofBiff2, u16s({0x0002, type})); }
// The body is the same for BIFF3 and BIFF4, so the record id passed in alone tells the reader
// which of them the file is.
Bytes bof(std::uint16_t id, std::uint16_t type = 0x0010) { return biffRecord(id, u16s({0x0400, type, 0})); }
// Every BOF needs an EOF of its own. The first EOF after an embedded BOF closes that substream,
// not the sheet, so a file with two BOFs and one EOF is refused.
Bytes eof() { return biffRecord(record::kEof, {}); }

// BIFF3/4 cells: row, column, XF index, value.
Bytes number3(std::uint16_t row, std::uint16_t col, double v) {
  Bytes d = u16s({row, col, 0});
  putF64(d, v);
  return biffRecord(record::kNumber, d);
}

// The text is raw bytes in the code page in force at this record, and the length field counts
// those bytes, not characters.
Bytes label3(std::uint16_t row, std::uint16_t col, const std::string& bytes) {
  Bytes d = u16s({row, col, 0, static_cast<std::uint16_t>(bytes.size())});
  d.insert(d.end(), bytes.begin(), bytes.end());
  return biffRecord(record::kLabel, d);
}

// A BIFF3 FORMULA whose result is text, held by the STRING that should follow.
Bytes textFormula3(std::uint16_t row, std::uint16_t col) {
  Bytes d = u16s({row, col, 0});
  // The result field is 8 bytes, where a number would hold its double: 0 for text, five unused
  // bytes, then 0xFFFF, which marks the result as no number. The text itself is not in this
  // record.
  putU8(d, 0);
  d.insert(d.end(), 5, 0);
  putU16(d, 0xFFFF);
  // The option flags, then a length of 0 for the formula's tokens, so none follow.
  d = d + u16s({0, 0});
  return biffRecord(record::kFormulaBiff3, d);
}

// BIFF2 cells: row, column, 3 bytes of cell attributes, value.
Bytes number2(std::uint16_t row, std::uint16_t col, double v) {
  // The body comes to 4 + 3 + 8 = 15 bytes. The record that runs past the end in
  // RefusesWithAReason declares this same length, 0x0F, with only two bytes behind it.
  Bytes d = u16s({row, col});
  d.insert(d.end(), {0x40, 0x00, 0x00});
  putF64(d, v);
  return biffRecord(record::kNumberBiff2, d);
}

// The number is no trouble until text is read under it: 4242 followed at once by 1252 reads, while
// 4242 followed by a label is refused.
Bytes codePage(std::uint16_t cp) { return biffRecord(record::kCodePage, u16s({cp})); }

// The description gives the sheet's size and date system, then a line for each cell with a value,
// so comparing it whole also catches a cell that should not be there. An OpenError is not caught
// here and fails the calling test.
std::string read(const Bytes& file) { return test::describe(readBiffStreamSheet(std::span<const std::uint8_t>(file))); }

// The reason the file is refused, or "" when it reads.
std::string refusal(const Bytes& file) {
  // Only OpenError counts as a refusal; an exception of another type passes through and fails the
  // test.
  try {
    readBiffStreamSheet(std::span<const std::uint8_t>(file));
  } catch (const OpenError& e) {
    return e.what();
  }
  return "";
}

Bytes goldenInput(const std::string& name) {
  const std::string bytes = test::readFile(test::sourcePath("tests/xls/golden/" + name + "/input.xls"));
  return Bytes(bytes.begin(), bytes.end());
}

// Sizes in the expected text show what was skipped: if the embedded substream's cell at row 5,
// column 5 counted, the sheet would have 6 rows and 6 columns instead of 2 and 1. The first
// label's literal is split after \x96 because a hex escape takes in every hex digit that follows,
// the 6 included.
TEST(BiffStream, ReadsWhatItsRecordsHold) {
  const struct {
    const char* name;
    Bytes file;
    std::string expected;
  } cases[] = {
      {"no CODEPAGE: Windows Latin 1",
       bof(record::kBofBiff3) +
           label3(0, 0,
                  "\x80 5\x96"
                  "6") +
           eof(),
       "rows 1 cols 1 date1904 0\nA1 text \"€ 5–6\"\n"},
      {"the CODEPAGE record's code page",
       bof(record::kBofBiff4) + codePage(1251) + label3(0, 0, "\xCF\xEE\xF0\xF2") + eof(),
       "rows 1 cols 1 date1904 0\nA1 text \"Порт\"\n"},
      {"a later CODEPAGE applies to the text after it",
       bof(record::kBofBiff3) + label3(0, 0, "\xE9") + codePage(1253) + label3(1, 0, "\xE9") + eof(),
       "rows 2 cols 1 date1904 0\nA1 text \"é\"\nA2 text \"ι\"\n"},
      {"code pages switched to and fro, each text in the one before it (converters are kept once made)",
       bof(record::kBofBiff3) + codePage(1251) + label3(0, 0, "\xE9") + codePage(1253) + label3(1, 0, "\xE9") +
           codePage(4242) + codePage(1252) + label3(2, 0, "\xE9") + codePage(1251) + label3(3, 0, "\xE9") +
           codePage(1253) + label3(4, 0, "\xE9\xE9") + codePage(1251) + label3(5, 0, "\xE9") + eof(),
       "rows 6 cols 1 date1904 0\nA1 text \"й\"\nA2 text \"ι\"\nA3 text \"é\"\nA4 text \"й\"\nA5 text \"ιι\"\n"
       "A6 text \"й\"\n"},
      {"DATEMODE 0 keeps the 1900 system",
       bof2() + biffRecord(record::kDateMode, u16s({0})) + number2(0, 0, 43831) + eof(),
       "rows 1 cols 1 date1904 0\nA1 number 43831.0\n"},
      {"an embedded substream is skipped whole",
       bof(record::kBofBiff4) + number3(0, 0, 1) + bof(record::kBofBiff4, 0x0020) + number3(5, 5, 9) + eof() +
           number3(1, 0, 2) + eof(),
       "rows 2 cols 1 date1904 0\nA1 number 1.0\nA2 number 2.0\n"},
      {"what follows the EOF record is no part of the sheet",
       bof2() + number2(0, 0, 1) + eof() + number2(9, 9, 2) + Bytes(3, 0xEE),
       "rows 1 cols 1 date1904 0\nA1 number 1.0\n"},
      {"records of other kinds and a STRING of no formula add nothing",
       bof(record::kBofBiff3) + biffRecord(0x0231, Bytes(20, 7)) + biffRecord(record::kString, u16s({1, 'x'})) +
           number3(0, 1, 5) + eof(),
       "rows 1 cols 2 date1904 0\nB1 number 5.0\n"},
      {"a later value for a cell replaces the earlier", bof2() + number2(0, 0, 1) + number2(0, 0, 2) + eof(),
       "rows 1 cols 1 date1904 0\nA1 number 2.0\n"},
      {"an empty sheet", bof2() + eof(), "rows 0 cols 0 date1904 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.file), c.expected);
  }
}

// Offsets in the reasons count from the start of the file, record heads included: a BIFF2 BOF
// takes 4 + 4 bytes, so the next record is at 8, and a BIFF3 one 4 + 6, so it is at 10. Rows and
// columns count from 0 in the records, so textFormula3(4, 2) is cell C5.
TEST(BiffStream, RefusesWithAReason) {
  const struct {
    const char* name;
    Bytes file;
    const char* phrase;
  } cases[] = {
      {"FILEPASS: password-protected",
       bof(record::kBofBiff4) + biffRecord(record::kFilePass, Bytes(4, 1)) + number3(0, 0, 1) + eof(),
       "password-protected"},
      {"a BIFF4 workbook of several sheets",
       bof(record::kBofBiff4, 0x0100) + biffRecord(0x008F, Bytes(12, 0)) + bof(record::kBofBiff4) + eof() + eof(),
       "Excel 4.0 workbook"},
      {"an Excel 3.0 workspace", bof(record::kBofBiff3, 0x0100) + eof(), "workspace"},
      {"a chart", bof(record::kBofBiff3, 0x0020) + eof(), "chart, not a worksheet"},
      {"a macro sheet", bof2(0x0040) + eof(), "Excel 2.x macro sheet"},
      {"a sheet type no Excel wrote", bof(record::kBofBiff4, 0x0077) + eof(), "unknown sheet type 119"},
      {"no BOF first", number3(0, 0, 1) + eof(), "does not begin with the BOF"},
      {"a compound file's BOF", test::bofRecord(0x0010) + eof(), "does not begin with the BOF"},
      {"a BOF too short for its type", biffRecord(record::kBofBiff3, u16s({0})) + eof(), "fewer than the 4"},
      {"no EOF", bof2() + number2(0, 0, 1), "cut off: it ends without its EOF"},
      {"an embedded substream without EOF", bof2() + bof2(0x0020) + number2(0, 0, 1) + eof(), "without its EOF"},
      {"a record running past the end", bof2() + Bytes{0x03, 0x00, 0x0F, 0x00, 0, 0}, "runs past the end"},
      {"a cell record too short", bof2() + biffRecord(record::kIntegerBiff2, Bytes(8, 0)) + eof(),
       "INTEGER record at offset 8 holds 8 bytes, fewer than the 9"},
      {"a label longer than its record",
       bof(record::kBofBiff3) + biffRecord(record::kLabel, u16s({0, 0, 0, 9, 'a'})) + eof(),
       "the LABEL record at offset 10 is cut off"},
      {"a BIFF2 label longer than its record",
       bof2() + biffRecord(record::kLabelBiff2, Bytes{0, 0, 0, 0, 0, 0, 0, 5, 'a'}) + eof(), "cut off"},
      {"a text result without its STRING", bof(record::kBofBiff3) + textFormula3(4, 2) + number3(9, 0, 1) + eof(),
       "the formula at C5 has a text result, but no STRING record holds it"},
      {"a text result at the EOF", bof(record::kBofBiff3) + textFormula3(0, 0) + eof(), "no STRING record"},
      {"a code page this system cannot convert", bof(record::kBofBiff3) + codePage(4242) + label3(0, 0, "a") + eof(),
       "the workbook's text is in code page 4242, which this system cannot convert"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = refusal(c.file);
    // A file that reads gives an empty reason, which holds no phrase, so it fails here as well.
    EXPECT_NE(reason.find(c.phrase), std::string::npos) << reason;
  }
}

TEST(BiffStream, EveryCutOfAGoldenFileIsRefused) {
  // The EOF record is last: a file cut anywhere lacks it, or ends inside a record.
  for (const std::string name : {"biff2_worksheet", "biff3_worksheet", "biff4_worksheet"}) {
    SCOPED_TRACE(name);
    const Bytes whole = goldenInput(name);
    // The whole file must read first; otherwise the cuts could be refused for a reason that has
    // nothing to do with the cutting.
    ASSERT_EQ(refusal(whole), "");
    // Starts at 0, so the empty file is among the cuts, and stops one byte short of the whole.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const std::string reason = refusal(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
      EXPECT_FALSE(reason.empty()) << "cut at " << size << " reads";
    }
  }
}

// The tests above hand bytes straight to the stream reader; this one goes through files on disk,
// where the format must be detected before a reader is chosen.
TEST(BiffStream, OpenedByContentWhateverItsName) {
  test::ScratchDir dir;
  auto write = [&](const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps 0x0A bytes as they are.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  const Bytes sheet = goldenInput("biff3_worksheet");
  const std::string rates = write("rates.xlsx", sheet);
  EXPECT_EQ(detectFormat(rates), WorkbookFormat::XlsStream);
  EXPECT_EQ(test::describe(openFirstSheet(rates)),
            test::readFile(test::sourcePath("tests/xls/golden/biff3_worksheet/check.txt")));

  // Refused files carry the reader's reason and the file's name.
  const std::string workbook = write("book.xlw", bof(record::kBofBiff4, 0x0100) + eof());
  // Detection accepts the workbook's BOF although the reader refuses it, which is how the user
  // gets the reader's own reason rather than that of an unknown format.
  EXPECT_EQ(detectFormat(workbook), WorkbookFormat::XlsStream);
  try {
    openFirstSheet(workbook);
    // Without this, a workbook that opened would leave the try block and pass unnoticed.
    ADD_FAILURE() << "a BIFF4 workbook was read";
  } catch (const OpenError& e) {
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the file's name and the reason; what follows is free.
    EXPECT_EQ(std::string(e.what()).rfind("cannot read \"" + workbook + "\": the file is an Excel 4.0 workbook", 0), 0U)
        << e.what();
  }
  // An EOF record is 4 bytes, a head without a body, so this cut leaves one byte of it and the BOF
  // at the start whole.
  const std::string cut = write("cut.xls", Bytes(sheet.begin(), sheet.end() - 3));
  EXPECT_THROW(openFirstSheet(cut), OpenError);
  // Merged cells are read from .xlsx only.
  EXPECT_THROW(mergedRanges(rates, "Sheet1"), OpenError);

  // Starts that are no such BOF: another record, a BOF of an unknown sheet
  // type or absurd length, a text file, too few bytes.
  const Bytes notBiff[] = {
      number3(0, 0, 1),
      bof(record::kBofBiff3, 0x0077),
      biffRecord(record::kBofBiff2, Bytes(200, 0x10)),
      Bytes{'\t', 0, 4, 0, 'a', 'b', 'c', 'd'},
      Bytes{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10},
  };
  // The tab case is the closest call: a tab is 0x09, so its first four bytes look like the head of
  // a BIFF2 BOF with a 4-byte body, and only the letters in that body give it away. The last one
  // declares 4 bytes and holds 3.
  for (const Bytes& bytes : notBiff) {
    EXPECT_FALSE(startsBiffStream(bytes));
    EXPECT_THROW(detectFormat(write("other.xls", bytes)), OpenError);
  }
  // A BOF by itself is enough for detection, with no EOF behind it. Macro sheets and workbooks
  // count too, though the reader goes on to refuse them.
  for (const Bytes& bytes :
       {bof2(), bof(record::kBofBiff3), bof(record::kBofBiff4), bof2(0x0040), bof(record::kBofBiff4, 0x0100)}) {
    EXPECT_TRUE(startsBiffStream(bytes));
  }
}

}  // namespace
}  // namespace ratedesk
