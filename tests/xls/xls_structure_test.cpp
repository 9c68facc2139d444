// The layouts, records and damage that no writer program makes on demand,
// built byte by byte (xls_builder.h): compound file versions and sector
// layouts, shared strings split across CONTINUE records, Excel 5/95 text,
// sheet selection, and every kind of broken or hostile file.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/sheet.h"
#include "sheets/xls/biff_records.h"
#include "sheets/xls/xls_reader.h"
#include "tests/support/test_support.h"
#include "tests/xls/xls_builder.h"

namespace ratedesk {
namespace {

using test::biffRecord;
using test::Bytes;
using test::cellStart;
using test::putF64;
using test::putU16;
using test::putU32;
using test::putU8;

// The FAT entry that marks the last sector of a chain.
constexpr std::uint32_t kEnd = 0xFFFFFFFE;

// The left side is taken by value and appended to, so neither operand changes. Each use copies the
// bytes gathered so far, which is fine for sheets of a few hundred records.
Bytes operator+(Bytes a, const Bytes& b) {
  test::append(a, b);
  return a;
}

Bytes numberCell(std::uint16_t row, std::uint16_t col, double v) {
  Bytes d = cellStart(row, col);
  putF64(d, v);
  return biffRecord(biff::record::kNumber, d);
}

// Takes the RK value already encoded; its two lowest bits are flags, as
// RkNumbersInAllFourEncodings spells out.
Bytes rkCell(std::uint16_t row, std::uint16_t col, std::uint32_t rk) {
  Bytes d = cellStart(row, col);
  putU32(d, rk);
  return biffRecord(biff::record::kRk, d);
}

Bytes labelSstCell(std::uint16_t row, std::uint16_t col, std::uint32_t index) {
  Bytes d = cellStart(row, col);
  putU32(d, index);
  return biffRecord(biff::record::kLabelSst, d);
}

// The value byte holds 0 or 1 for a boolean and the error code otherwise; the flag byte after it
// says which.
Bytes boolErrCell(std::uint16_t row, std::uint16_t col, std::uint8_t value, bool error) {
  Bytes d = cellStart(row, col);
  putU8(d, value);
  putU8(d, error ? 1 : 0);
  return biffRecord(biff::record::kBoolErr, d);
}

Bytes labelCell(std::uint16_t row, std::uint16_t col, const std::u16string& text) {
  return biffRecord(biff::record::kLabel, cellStart(row, col) + test::unicodeString(text));
}

Bytes stringRecord(const std::u16string& text) { return biffRecord(biff::record::kString, test::unicodeString(text)); }

Bytes u16Record(std::uint16_t type, std::uint16_t v) {
  Bytes d;
  putU16(d, v);
  return biffRecord(type, d);
}

// An SST record holding the first piece and a CONTINUE record for each other.
Bytes sst(std::uint32_t count, const std::vector<Bytes>& pieces) {
  Bytes first;
  // The total and the distinct count are written alike. The count is the caller's claim and is not
  // checked against the pieces, so a table can promise more strings than it holds.
  putU32(first, count);
  putU32(first, count);
  // Pieces go in exactly as given. One that goes on in the middle of a string's characters must
  // therefore bring its own option byte. At least one piece is needed, since at(0) throws on an
  // empty list.
  Bytes out = biffRecord(biff::record::kSst, first + pieces.at(0));
  for (std::size_t i = 1; i < pieces.size(); ++i) out = out + biffRecord(biff::record::kContinue, pieces[i]);
  return out;
}

// The start of an SST string: length, option byte, then what the options add.
Bytes stringHead(std::uint16_t chars, std::uint8_t options, std::uint16_t runs = 0, std::uint32_t phonetic = 0) {
  Bytes out;
  putU16(out, chars);
  putU8(out, options);
  // Bit 0x08 adds the count of rich-text runs and bit 0x04 the size of the phonetic data, in that
  // order; without its bit an argument is ignored. With 0x0D (both, and 16-bit characters) the
  // head takes 2 + 1 + 2 + 4 = 9 bytes. The runs and phonetic data themselves follow the
  // characters and are the caller's to add.
  if ((options & 0x08) != 0) putU16(out, runs);
  if ((options & 0x04) != 0) putU32(out, phonetic);
  return out;
}

// Copies bytes unchanged, so it gives Latin-1 only for ASCII text. That is why "café" is spelled
// with an explicit 0xE9 byte below.
Bytes latin1(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes code units without pairing them, so half a surrogate pair can end one record or stand
// alone.
Bytes utf16(const std::u16string& text) {
  Bytes out;
  for (const char16_t c : text) putU16(out, c);
  return out;
}

// A one-worksheet workbook in a compound file.
Bytes workbook(const Bytes& globals, const Bytes& sheet, const test::CompoundLayout& layout = {},
               const std::string& streamName = "Workbook") {
  return test::compoundFile({{streamName, test::workbookStream(globals, {{0, 0, sheet}})}}, layout).bytes;
}

std::string read(const Bytes& file) { return test::describe(readXlsFirstSheet(std::span<const std::uint8_t>(file))); }

// The reason the file is refused, or "" when it reads.
std::string refusal(const Bytes& file) {
  // The reader's OpenError text comes back as the result, so a test can check both that a file is
  // refused and why.
  return test::failureReason<OpenError>([&] { readXlsFirstSheet(std::span<const std::uint8_t>(file)); });
}

// A sheet of every common cell kind; `large` adds rows until the workbook
// stream no longer fits the mini stream.
struct Sample {
  Bytes globals;
  Bytes sheet;
  std::string expected;
};

// Builds the cells and the text they should read as side by side; a cell added to one must be
// added to the other.
Sample sample(bool large) {
  Sample s;
  s.globals = sst(2, {test::unicodeString(u"POL") + test::unicodeString(u"Ωμέγα")});
  // The RK value (20 << 2) | 2 is the integer 20 with the integer flag set. The formula at A4 has
  // a text result, which lives in the STRING record that must come right after it.
  s.sheet = labelSstCell(0, 0, 0) + labelSstCell(0, 1, 1) + numberCell(1, 0, 1250.5) + rkCell(1, 1, (20 << 2) | 2) +
            boolErrCell(2, 0, 1, false) + boolErrCell(2, 1, 42, true) + test::formulaSpecial(3, 0, 0) +
            stringRecord(u"abc");
  std::string cells =
      "A1 text \"POL\"\nB1 text \"Ωμέγα\"\nA2 number 1250.5\nB2 number 20.0\nA3 boolean 1\n"
      "B3 error 42\nA4 text \"abc\"\n";
  // A number record takes 4 + 14 = 18 bytes, so 400 of them add 7200 and push the stream over the
  // 4096 bytes below which it would go into the mini stream.
  const int extra = large ? 400 : 0;
  for (int i = 0; i < extra; ++i) {
    // The extra rows start at index 10, which is A11, and leave rows 5 to 10 empty. The sheet's
    // row count is the last used row, 10 + 400 = 410, gaps included.
    s.sheet = s.sheet + numberCell(static_cast<std::uint16_t>(10 + i), 0, i * 1.25);
    cells += test::cellRef(11 + i, 1) + " number " + numberText(i * 1.25) + "\n";
  }
  s.expected = "rows " + std::to_string(large ? 10 + extra : 4) + " cols 2 date1904 0\n" + cells;
  return s;
}

TEST(XlsStructure, EveryCompoundLayoutReadsTheSame) {
  struct Case {
    const char* name;
    test::CompoundLayout layout;
    bool large;
    const char* streamName;
  };
  // The layouts vary while the sample stays the same, so a difference in the text points to the
  // container and not to the records.
  const Case cases[] = {
      {"version 3, regular sectors", {3, false, 0}, true, "Workbook"},
      {"version 3, in the mini stream", {3, false, 0}, false, "Workbook"},
      {"version 4, regular sectors", {4, false, 0}, true, "Workbook"},
      {"version 4, in the mini stream", {4, false, 0}, false, "Workbook"},
      {"scattered sectors", {3, true, 0}, true, "Workbook"},
      {"a scattered mini stream", {3, true, 0}, false, "Workbook"},
      {"FAT sectors listed in a DIFAT sector", {3, false, 14000}, true, "Workbook"},
      {"the stream named WORKBOOK", {3, false, 0}, true, "WORKBOOK"},
      {"the stream named workbook", {3, false, 0}, false, "workbook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sample s = sample(c.large);
    const test::CompoundImage image =
        test::compoundFile({{c.streamName, test::workbookStream(s.globals, {{0, 0, s.sheet}})}}, c.layout);
    // The header lists FAT sectors 0 to 108, and each covers 512 / 4 = 128 sectors. With 14000
    // unused sectors in front, the stream's first entry falls into FAT sector 14000 / 128 = 109,
    // the first one only a DIFAT sector can name. Without this check the case could pass without
    // ever reading the DIFAT.
    if (c.layout.freeSectors > 0) {
      // The workbook's own FAT entries must lie in a FAT sector the header does not list.
      ASSERT_GE(image.firstSector[0] / (image.sectorSize / 4), 109U);
    }
    EXPECT_EQ(read(image.bytes), s.expected);
  }
}

TEST(XlsStructure, SharedStringsSplitAcrossContinueRecords) {
  // Each piece becomes the data of one record, the first after the SST's two counts. The texts are
  // what the table should yield, in order, and may be fewer than the count.
  struct Case {
    const char* name;
    std::uint32_t count;
    std::vector<Bytes> pieces;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"8-bit characters go on as 16-bit after the record's end",
       1,
       {stringHead(6, 0) + latin1("abc"), Bytes{1} + utf16(u"Ωψχ")},
       {"abcΩψχ"}},
      {"16-bit characters go on as 8-bit", 1, {stringHead(4, 1) + utf16(u"Ωψ"), Bytes{0} + latin1("ab")}, {"Ωψab"}},
      {"rich-text runs go on without an option byte",
       2,
       {stringHead(3, 0x08, 2) + latin1("abc") + Bytes(4, 0), Bytes(4, 0) + stringHead(2, 0) + latin1("de")},
       {"abc", "de"}},
      {"phonetic data is skipped",
       2,
       {stringHead(2, 0x04, 0, 6) + latin1("ab") + Bytes(6, 0xAA) + stringHead(2, 0) + latin1("cd")},
       {"ab", "cd"}},
      {"rich text and phonetic data together",
       2,
       {stringHead(1, 0x0D, 1, 3) + utf16(u"Ω") + Bytes(4, 0) + Bytes(3, 0xAA) + stringHead(1, 0) + latin1("z")},
       {"Ω", "z"}},
      {"a string at the start of a CONTINUE record has no extra option byte",
       2,
       {stringHead(2, 0) + latin1("ab"), stringHead(2, 1) + utf16(u"cd")},
       {"ab", "cd"}},
      {"a surrogate pair split across records is joined",
       1,
       {stringHead(2, 1) + utf16(u"\xD83D"), Bytes{1} + utf16(u"\xDE00")},
       {"\xF0\x9F\x98\x80"}},
      {"lone surrogates become U+FFFD",
       1,
       {stringHead(3, 1) + utf16(u"\xD800"
                                 u"a"
                                 u"\xDC00")},
       {"\uFFFDa\uFFFD"}},
      {"the empty string", 2, {stringHead(0, 0) + stringHead(1, 0) + latin1("x")}, {"", "x"}},
      {"a count larger than the strings present",
       9,
       {stringHead(1, 0) + latin1("a") + stringHead(1, 0) + latin1("b")},
       {"a", "b"}},
      {"8-bit characters are Latin-1", 1, {stringHead(4, 0) + Bytes{'c', 'a', 'f', 0xE9}}, {"café"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes cells;
    std::string expected = "rows " + std::to_string(c.texts.size()) + " cols 1 date1904 0\n";
    // One cell for each expected string, by index. If the cursor loses its place in one string,
    // the strings after it come out wrong too, so the later cells guard the skipping of runs and
    // phonetic data.
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      cells = cells + labelSstCell(static_cast<std::uint16_t>(i), 0, static_cast<std::uint32_t>(i));
      expected += test::cellRef(i + 1, 1) + " " + test::describe(Value::text(c.texts[i])) + "\n";
    }
    EXPECT_EQ(read(workbook(sst(c.count, c.pieces), cells)), expected);
  }
}

// What a string table's cursor reads: each string until the count or the
// data runs out, the reason it stops if it fails, and the record after it.
std::string readTable(const Bytes& stream, bool whole) {
  // With `whole` set, the CONTINUE data is gathered first and the cursor works over that;
  // otherwise the cursor fetches records from the reader as it goes. Both paths return one text,
  // so that a plain comparison covers strings, failure and end position together.
  const BufferSource source(stream);
  biff::RecordReader records(source);
  biff::Record r;
  records.next(r);
  std::string read;
  try {
    // Declared before the cursor so that it outlives it; it stays empty when reading record by
    // record.
    const biff::ContinuedRecord all = whole ? biff::readContinued(records, r.data) : biff::ContinuedRecord{};
    biff::DataCursor cursor =
        whole ? biff::DataCursor(all, "the table") : biff::DataCursor(records, r.data, "the table");
    const std::uint32_t count = cursor.u32();
    // Running out of data at the start of a string ends the loop quietly, even if the count
    // promises more. Running out inside a string is a failure.
    for (std::uint32_t i = 0; i < count && !cursor.atEnd(); ++i) {
      std::string text;
      cursor.unicodeString(2, text);
      read += "[" + text + "]";
    }
    // When reading record by record, the reader may still stand inside the table. This moves it
    // past the remaining CONTINUE records, so that the next record is the one after the table, as
    // in the whole reading.
    cursor.skipRest();
  } catch (const OpenError& e) {
    // The strings read before the failure are kept in the result, so the point of failure is
    // compared as well as its reason.
    return read + " fails: " + e.what();
  }
  return read + " then " + (records.next(r) ? biff::recordName(r.type) : std::string("the end"));
}

// Splits a string table into records of random lengths as a writer does:
// anywhere within numbers and skipped data, between characters only, and
// then the next record starts with an option byte of its own (8 or 16 bits,
// at random where the characters left allow 8).
class TableRecords {
 public:
  // Holds a reference to the caller's generator, which must outlive this object. Record lengths
  // and table contents are drawn from the same sequence.
  explicit TableRecords(std::mt19937& random) : m_random(random) {}
  void bytes(const Bytes& data) {
    for (const std::uint8_t b : data) {
      // A full record is closed only when another byte arrives. Numbers and skipped data can be
      // split at any byte, and the next record goes on without an option byte.
      if (m_record.size() >= m_length) startRecord();
      m_record.push_back(b);
    }
  }
  void characters(const std::u16string& text, bool wide) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A character is never split: with 59 of 60 bytes used, a 16-bit one needs 61 and moves to a
      // new record. The option byte and that character are then written without another length
      // check, so a record drawn with length 1 still holds one character and can reach 3 bytes.
      if (m_record.size() + (wide ? 2 : 1) > m_length) {
        startRecord();
        // The new width holds for the rest of the string or until the next split, so 8 bits are
        // possible only if every character left fits, not just the next one.
        const bool narrowFits = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                            [](char16_t c) { return c <= 0xFF; });
        wide = !narrowFits || m_random() % 2 == 0;
        m_record.push_back(wide ? 1 : 0);
      }
      m_record.push_back(static_cast<std::uint8_t>(text[i] & 0xFF));
      if (wide) m_record.push_back(static_cast<std::uint8_t>(text[i] >> 8));
    }
  }
  // Drops the last n bytes (as many as the record being filled holds).
  void cut(std::size_t n) { m_record.resize(m_record.size() - std::min(n, m_record.size())); }
  // Writes out the record being filled, so it belongs after all the data and any cut, and is
  // called once: a second call would add an empty CONTINUE record.
  Bytes stream() {
    startRecord();
    return m_stream;
  }

 private:
  // Closes the record being filled, the first as SST and later ones as CONTINUE, and draws the
  // length of the next: 1 to 9000 bytes one time in four, otherwise 1 to 60. Short records make
  // splits frequent, and long ones let whole strings fit.
  void startRecord() {
    m_stream = m_stream + biffRecord(m_first ? biff::record::kSst : biff::record::kContinue, m_record);
    m_first = false;
    m_record.clear();
    const bool longRecord = m_random() % 4 == 0;
    m_length = 1 + m_random() % (longRecord ? 9000 : 60);
  }
  std::mt19937& m_random;
  Bytes m_stream;
  Bytes m_record;
  // Applies to the first record only, so a table smaller than this stays in a single SST record.
  std::size_t m_length = 8224;
  bool m_first = true;
};

// The string table is read record by record as the cursor reaches them,
// never held whole: on random tables (8- and 16-bit strings crossing
// records, rich-text runs, phonetic blocks that skip whole records, records
// of 1 to 9,000 bytes, some cut short, some cut off by the stream's end) it
// reads the same strings and fails at the same point with the same reason as
// a cursor over all the records' data end to end, and leaves the records
// after it.
TEST(XlsStructure, AStringTableReadRecordByRecordReadsAsOneReadWhole) {
  // The seed is fixed and the standard defines the generator's sequence, so a failing table number
  // can be reproduced. Adding or removing a draw changes every table after it, and with them the
  // number of failures checked at the end.
  std::mt19937 random(1704);
  int failed = 0;
  for (int table = 0; table < 300; ++table) {
    TableRecords records(random);
    const std::uint32_t count = random() % 300;
    Bytes head;
    putU32(head, count);
    records.bytes(head);
    for (std::uint32_t i = 0; i < count; ++i) {
      // 8-bit, 16-bit, rich text, phonetic data, and all of these options together with 16-bit
      // characters.
      const std::uint8_t options = static_cast<std::uint8_t>(std::array{0x00, 0x01, 0x08, 0x04, 0x0D}[random() % 5]);
      std::u16string text(random() % 60, u'a');
      for (char16_t& c : text) {
        // Values stay below 0x3000 and so clear of the surrogates, which would bring replacement
        // characters into a test about record boundaries.
        c = static_cast<char16_t>(random() % 4 == 0 ? random() % 0x3000 : 'a' + random() % 26);
        // Without the 16-bit option only the low byte is written, so the text is reduced to match.
        if ((options & 0x01) == 0) c &= 0xFF;
      }
      const auto runs = static_cast<std::uint16_t>(random() % 3);
      // One string in eight may have up to 19999 bytes of phonetic data, more than two of the
      // longest records, so skipping has to pass over whole records. The others have 0 to 11
      // bytes.
      const std::uint32_t phonetic = random() % 8 == 0 ? random() % 20000 : random() % 12;
      records.bytes(stringHead(static_cast<std::uint16_t>(text.size()), options, runs, phonetic));
      records.characters(text, (options & 0x01) != 0);
      // A run takes 4 bytes. The lengths count only where the option bit is set, the same
      // condition under which stringHead writes them; otherwise the next string would start at the
      // wrong place.
      records.bytes(Bytes(((options & 0x08) != 0 ? 4U * runs : 0U) + ((options & 0x04) != 0 ? phonetic : 0U), 0xAA));
    }
    if (table % 3 == 1) records.cut(1 + random() % 6);  // the last string cut off
    Bytes stream = records.stream();
    const bool cutOff = table % 10 == 0;
    if (cutOff) {
      // The header announces 20 bytes of data but only 15 remain, and nothing follows.
      Bytes cut = biffRecord(biff::record::kContinue, Bytes(20, 'x'));
      cut.resize(cut.size() - 5);  // its record runs past the stream's end
      stream = stream + cut;
    } else {
      // Gives readTable a record to find after the table, which shows that the reader stopped in
      // the right place.
      stream = stream + biffRecord(biff::record::kEof, {});
    }
    const std::string whole = readTable(stream, true);
    const std::string byRecord = readTable(stream, false);
    EXPECT_EQ(byRecord, whole) << "table " << table;
    if (cutOff) {
      EXPECT_NE(whole.find("runs past the end"), std::string::npos) << whole;
    }
    // Adds 1 for each refused table. Every tenth table (30) is cut off by the stream's end and
    // every third (100) loses its last bytes; 10 are both, so 120 tables are damaged, well inside
    // the bounds below.
    failed += whole.find(" fails: ") != std::string::npos;
  }
  // Both endings are reached often: tables read through, and tables refused.
  EXPECT_GT(failed, 60);
  EXPECT_LT(failed, 200);
}

TEST(XlsStructure, RkNumbersInAllFourEncodings) {
  // Bit 0 divides by 100. Bit 1 makes the upper 30 bits a signed integer; without it they are the
  // top bits of a double whose other bits are zero. So (1234 << 2) | 3 is 1234 / 100 = 12.34, and
  // 0x3FF80000 is 1.5. The largest integer is 2^29 - 1 = 536870911.
  struct Case {
    std::uint32_t rk;
    double number;
  };
  const Case cases[] = {
      {(20U << 2) | 2, 20.0},
      {static_cast<std::uint32_t>(-5 * 4) | 2, -5.0},
      {0x7FFFFFFE, 536870911.0},
      {0x80000002, -536870912.0},
      {(1234U << 2) | 3, 12.34},
      {(35U << 2) | 3, 35 / 100.0},  // divided by 100: 35 * 0.01 would be 0.35000000000000003
      {static_cast<std::uint32_t>(-5 * 4) | 3, -0.05},
      {0x3FF80000, 1.5},
      {0xC0060000, -2.75},
      {0x3FF80000 | 1, 0.015},
  };
  for (const Case& c : cases) {
    // Exact equality, with no tolerance: a result off by its last bit would differ from the same
    // number typed as a literal.
    EXPECT_EQ(biff::rkNumber(c.rk), c.number) << std::hex << c.rk;
  }
}

// A negative zero in any record that holds a number reads as the 0 Excel
// shows and writes.
TEST(XlsStructure, ANegativeZeroReadsAsZero) {
  Bytes mulRk = cellStart(0, 4);
  // A MULRK has no format index up front; each pair of format index and RK value carries its own.
  // Cutting the six bytes to four drops the one cellStart wrote.
  mulRk.resize(4);  // row and first column
  putU16(mulRk, 15);
  putU32(mulRk, 0x80000000);
  putU16(mulRk, 4);  // the last column
  // 0x80000000 holds the top bits of -0.0, and with bit 0 set the value is also divided by 100,
  // which keeps the sign. Together the records fill columns 0 to 4.
  const Bytes cells = numberCell(0, 0, -0.0) + rkCell(0, 1, 0x80000000) + rkCell(0, 2, 0x80000001) +
                      test::formulaNumber(0, 3, -0.0) + biffRecord(biff::record::kMulRk, mulRk);
  const Bytes file = workbook({}, cells);
  const Sheet sheet = readXlsFirstSheet(std::span<const std::uint8_t>(file));
  ASSERT_EQ(sheet.cols(), 5u);
  for (std::size_t col = 0; col < 5; ++col) {
    const Value value = sheet.at(0, col);
    ASSERT_EQ(value.kind(), CellKind::Number) << col;
    // -0.0 compares equal to 0.0, so only the sign bit can show the difference.
    EXPECT_FALSE(std::signbit(value.number())) << col;
  }
}

TEST(XlsStructure, TextRecordsOfBiff8AndExcel95) {
  // BIFF8 LABEL and RSTRING carry their own strings; Excel 5/95 ("Book")
  // keeps 8-bit text in the workbook's code page.
  Bytes rstring = cellStart(1, 0) + test::unicodeString(u"Ωx");
  // The RSTRING's formatting follows its text: a count of 1, then one run of 4 bytes.
  putU16(rstring, 1);
  putU32(rstring, 0);
  const Bytes biff8 = workbook(
      {}, labelCell(0, 0, u"Port of Hamburg") + labelCell(0, 1, u"上海") + biffRecord(biff::record::kRString, rstring));
  EXPECT_EQ(read(biff8), "rows 2 cols 2 date1904 0\nA1 text \"Port of Hamburg\"\nB1 text \"上海\"\nA2 text \"Ωx\"\n");

  // Excel 5/95 text has a two-byte length and then the bytes, with no option byte. The tail takes
  // what an RSTRING adds after them.
  auto label5 = [](std::uint16_t type, std::uint16_t row, const Bytes& text, const Bytes& tail = {}) {
    Bytes d = cellStart(row, 0);
    putU16(d, static_cast<std::uint16_t>(text.size()));
    return biffRecord(type, d + text + tail);
  };
  auto book95 = [](const Bytes& globals, const Bytes& sheet) {
    return test::compoundFile({{"Book", test::workbookStream(globals, {{0, 0, sheet}}, 0x0500)}}).bytes;
  };
  const Bytes cyrillic{0xCF, 0xF0, 0xE8};  // "При" in code page 1251
  Bytes string5;
  putU16(string5, 3);
  test::append(string5, latin1("abc"));
  // In the older RSTRING the run count and both parts of a run are single bytes, so the tail for
  // one run is 3 bytes.
  const Bytes sheet = label5(biff::record::kLabel, 0, cyrillic) +
                      label5(biff::record::kRString, 1, cyrillic, Bytes{1, 0, 0}) + test::formulaSpecial(2, 0, 0) +
                      biffRecord(biff::record::kString, string5) + numberCell(3, 0, 7.5);
  EXPECT_EQ(read(book95(u16Record(biff::record::kCodePage, 1251), sheet)),
            "rows 4 cols 1 date1904 0\nA1 text \"При\"\nA2 text \"При\"\nA3 text \"abc\"\nA4 number 7.5\n");
  // Without CODEPAGE the text is Windows Latin-1; a byte it leaves undefined becomes U+FFFD.
  EXPECT_EQ(read(book95({}, label5(biff::record::kLabel, 0, Bytes{'c', 'a', 'f', 0xE9, 0x81}))),
            "rows 1 cols 1 date1904 0\nA1 text \"café\uFFFD\"\n");
}

TEST(XlsStructure, WhatMakesTheSheet) {
  struct Case {
    const char* name;
    Bytes file;
    std::string expected;
  };
  // Claims 60000 rows and 200 columns for a sheet with a single cell; the expected size of 1 by 1
  // shows the claim is not used.
  Bytes dimensions;
  putU32(dimensions, 0);
  putU32(dimensions, 60000);
  putU16(dimensions, 0);
  putU16(dimensions, 200);
  putU16(dimensions, 0);
  Bytes mulBlank = cellStart(60, 1);
  putU16(mulBlank, 15);
  putU16(mulBlank, 10);
  const Bytes oneSheet = numberCell(0, 0, 3);
  // The cells are chosen so that a wrong turn shows in the text. The four sheets of the first case
  // hold 1 to 4, and only the hidden worksheet gives 3.0. The chart's cell at F6 would stretch the
  // sheet to 6 by 6, while the A2 after the chart's EOF must still be read.
  const Case cases[] = {
      {"the first worksheet by position: chart and macro sheets skipped, hidden ones counted",
       test::compoundFile({{"Workbook", test::workbookStream({}, {{2, 0, numberCell(0, 0, 1)},
                                                                  {1, 0, numberCell(0, 0, 2)},
                                                                  {0, 1, numberCell(0, 0, 3)},
                                                                  {0, 0, numberCell(0, 0, 4)}})}})
           .bytes,
       "rows 1 cols 1 date1904 0\nA1 number 3.0\n"},
      {"an embedded chart's records are no cells",
       workbook({}, numberCell(0, 0, 1) + test::bofRecord(0x0020) + numberCell(5, 5, 9) +
                        biffRecord(biff::record::kEof, {}) + numberCell(1, 0, 2)),
       "rows 2 cols 1 date1904 0\nA1 number 1.0\nA2 number 2.0\n"},
      {"formatted blanks and DIMENSIONS do not size the sheet",
       workbook({}, biffRecord(biff::record::kDimensions, dimensions) + numberCell(0, 0, 1) +
                        biffRecord(biff::record::kBlank, cellStart(50, 50)) +
                        biffRecord(biff::record::kMulBlank, mulBlank)),
       "rows 1 cols 1 date1904 0\nA1 number 1.0\n"},
      {"DATEMODE 1 is the 1904 date system", workbook(u16Record(biff::record::kDateMode, 1), oneSheet),
       "rows 1 cols 1 date1904 1\nA1 number 3.0\n"},
      {"formula results of every kind",
       workbook({},
                test::formulaNumber(0, 0, 2.5) + test::formulaSpecial(1, 0, 1, 1) + test::formulaSpecial(2, 0, 2, 7) +
                    test::formulaSpecial(3, 0, 3) + test::formulaSpecial(4, 0, 0) +
                    biffRecord(biff::record::kShrFmla, Bytes(10, 0)) + stringRecord(u"shared"),
                {}),
       "rows 5 cols 1 date1904 0\nA1 number 2.5\nA2 boolean 1\nA3 error 7\nA4 text \"\"\nA5 text \"shared\"\n"},
      {"a formula's long text result runs on into CONTINUE",
       workbook({}, test::formulaSpecial(0, 0, 0) + biffRecord(biff::record::kString, stringHead(4, 0) + latin1("ab")) +
                        biffRecord(biff::record::kContinue, Bytes{1} + utf16(u"Ωψ"))),
       "rows 1 cols 1 date1904 0\nA1 text \"abΩψ\"\n"},
      {"the Workbook stream is chosen over an Excel 95 Book",
       test::compoundFile({{"Book", test::workbookStream({}, {{0, 0, numberCell(0, 0, 5)}}, 0x0500)},
                           {"Workbook", test::workbookStream({}, {{0, 0, numberCell(0, 0, 8)}})}})
           .bytes,
       "rows 1 cols 1 date1904 0\nA1 number 8.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.file), c.expected);
  }
}

// Refused files: the damage, and a part of the reason given.
struct Refusal {
  const char* name;
  Bytes file;
  const char* reason;
};

void expectRefusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty reason means the file was read, and then both expectations below fail.
    const std::string reason = refusal(c.file);
    EXPECT_NE(reason, "") << "the file was read";
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST(XlsStructure, BrokenWorkbookStreamsAreRefusedWithAReason) {
  // Room for one RK pair starting at column 0, which would have to end at column 0 as well.
  Bytes mulRk = cellStart(0, 0);
  mulRk.resize(4);
  putU16(mulRk, 15);
  putU32(mulRk, 2);
  putU16(mulRk, 5);  // the last column does not match the one pair
  const Bytes noEof = [] {
    Bytes s = test::workbookStream({}, {{0, 0, numberCell(0, 0, 1)}});
    // Takes away the sheet's closing EOF, a bare header of 4 bytes.
    s.resize(s.size() - 4);
    return test::compoundFile({{"Workbook", s}}).bytes;
  }();
  const Bytes offsetPastEnd = [] {
    Bytes s = test::workbookStream({}, {{0, 0, numberCell(0, 0, 1)}});
    s[s.size() - 40] = 0;                   // somewhere in the sheet
    // The first four bytes of BOUNDSHEET's data are the sheet's position, lowest byte first, so
    // the byte at + 3 is the highest and 0x7F there gives a position above two billion. The index
    // holds only while the globals are empty, because they come before BOUNDSHEET.
    const std::size_t boundsheet = 20 + 4;  // after the globals BOF (4 + 16 bytes) and a header
    s[boundsheet + 3] = 0x7F;
    return test::compoundFile({{"Workbook", s}}).bytes;
  }();
  const Bytes offsetAtNoBof = [] {
    Bytes s = test::workbookStream({}, {{0, 0, numberCell(0, 0, 1)}});
    // The sheet's position now points 4 bytes into its BOF record, where no record starts.
    s[24] = static_cast<std::uint8_t>(s[24] + 4);  // past the sheet's BOF header
    return test::compoundFile({{"Workbook", s}}).bytes;
  }();
  // Bytes 2 and 3 of a record are its length, lowest byte first: it now claims 0x7FFF = 32767
  // bytes of data where 14 follow.
  Bytes tooLong = biffRecord(biff::record::kNumber, Bytes(14, 0));
  tooLong[2] = 0xFF;
  tooLong[3] = 0x7F;
  Bytes continuesPastTheEnd = biffRecord(biff::record::kContinue, Bytes(4, 0));
  continuesPastTheEnd[2] = 0xFF;
  continuesPastTheEnd[3] = 0x7F;
  // The offset 36 in the CONTINUE case is the 20 bytes of the globals BOF plus a 16-byte SST: a
  // 4-byte header, 8 bytes of counts and 4 for the string "a". The 14 bytes a number cell needs
  // are 6 for row, column and format index and 8 for the double.
  expectRefusals({
      {"FILEPASS: the workbook is encrypted", workbook(biffRecord(biff::record::kFilePass, Bytes(54, 0)), {}),
       "password-protected"},
      {"an encrypted Excel 2007 package",
       test::compoundFile({{"EncryptionInfo", Bytes(200, 1)}, {"EncryptedPackage", Bytes(5000, 2)}}).bytes,
       "password-protected"},
      {"another Office document", test::compoundFile({{"WordDocument", Bytes(5000, 0)}}).bytes, "no Excel workbook"},
      {"only a chart sheet", test::compoundFile({{"Workbook", test::workbookStream({}, {{2, 0, {}}})}}).bytes,
       "no worksheet"},
      {"an Excel 4 sheet", test::compoundFile({{"Workbook", biffRecord(0x0409, Bytes(6, 0))}}).bytes,
       "Excel 2, 3 or 4"},
      {"records of BIFF version 3", test::compoundFile({{"Workbook", test::bofRecord(0x0005, 0x0300)}}).bytes,
       "BIFF version 3"},
      {"no globals BOF", test::compoundFile({{"Workbook", numberCell(0, 0, 1)}}).bytes, "does not begin with a BOF"},
      {"globals without EOF", test::compoundFile({{"Workbook", test::bofRecord(0x0005)}}).bytes, "without their EOF"},
      {"a sheet without EOF", noEof, "without its EOF"},
      {"a sheet position past the stream", offsetPastEnd, "past the end of the workbook stream"},
      {"a sheet position at no BOF", offsetAtNoBof, "holds no BOF"},
      {"a record longer than the stream", workbook({}, tooLong), "runs past the end"},
      {"a record too short for its cell", workbook({}, biffRecord(biff::record::kNumber, Bytes(8, 0))),
       "fewer than the 14"},
      {"a shared string beyond the table", workbook({}, labelSstCell(0, 0, 3)), "refers to shared string 3"},
      {"a malformed MULRK", workbook({}, biffRecord(biff::record::kMulRk, mulRk)), "MULRK"},
      {"a string cut off", workbook(sst(1, {stringHead(100, 0) + latin1("abc")}), {}), "cut off"},
      {"a CONTINUE of the string table running past the end",
       workbook(sst(1, {test::unicodeString(u"a")}) + continuesPastTheEnd, {}),
       "its CONTINUE record at offset 36 runs past the end"},
      {"a formula's text without its STRING", workbook({}, test::formulaSpecial(0, 0, 0) + numberCell(1, 0, 1)),
       "no STRING record"},
      {"a formula result of unknown kind", workbook({}, test::formulaSpecial(0, 0, 9)), "unknown kind"},
      {"a column beyond Excel's limits", workbook({}, numberCell(0, 20000, 1)), "beyond the largest sheet"},
  });
}

TEST(XlsStructure, BrokenCompoundFilesAreRefusedWithAReason) {
  const Sample large = sample(true);
  const Sample small = sample(false);
  // The large sample lies in regular sectors and the small one in the mini stream, so each kind of
  // chain can be damaged on its own.
  const test::CompoundImage base =
      test::compoundFile({{"Workbook", test::workbookStream(large.globals, {{0, 0, large.sheet}})}});
  const test::CompoundImage mini =
      test::compoundFile({{"Workbook", test::workbookStream(small.globals, {{0, 0, small.sheet}})}});
  // The image is taken by value, so each case damages a fresh copy and none sees another's change.
  auto changed = [](test::CompoundImage image, const std::function<void(test::CompoundImage&)>& change) {
    change(image);
    return image.bytes;
  };
  // Writes the lowest byte first, as the file format stores numbers: 5000 becomes 0x88, 0x13, 0,
  // 0.
  auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The layout is not backwards, so the stream's sectors follow one another from here. It is over
  // 7200 bytes long and fills at least 15 sectors, which puts first + 1 and first + 2 in the
  // middle of the chain.
  const std::uint32_t first = base.firstSector[0];
  // Header byte 30 is the sector size as a power of two, and offset 44 the number of FAT sectors.
  // In a directory entry, offset 72 is the right sibling and 120 the stream's size. Entry 1 is the
  // only stream, so giving it 1 as its sibling makes it point at itself.
  expectRefusals({
      {"too short", Bytes(base.bytes.begin(), base.bytes.begin() + 100), "too short"},
      {"a wrong signature", changed(base, [](auto& im) { im.bytes[0] = 0; }), "signature"},
      {"an impossible sector size", changed(base, [](auto& im) { im.bytes[30] = 30; }), "impossible sector sizes"},
      {"more FAT sectors than the file holds", changed(base, [&](auto& im) { put32(im.bytes, 44, 5000); }),
       "FAT sectors"},
      {"a stream chain that loops", changed(base, [&](auto& im) { im.setFatEntry(first + 2, first); }),
       "loops back on itself"},
      {"a stream chain that leaves the file", changed(base, [&](auto& im) { im.setFatEntry(first, 999999); }),
       "leads outside the file"},
      {"a stream chain that ends early", changed(base, [&](auto& im) { im.setFatEntry(first + 1, kEnd); }),
       "ends early"},
      {"a directory chain that loops",
       changed(base, [](auto& im) { im.setFatEntry(im.directorySectors[0], im.directorySectors[0]); }),
       "the directory is broken"},
      {"a directory tree that loops", changed(base, [&](auto& im) { put32(im.bytes, im.entryOffset(1) + 72, 1); }),
       "directory loops"},
      {"a stream larger than the file",
       changed(base, [&](auto& im) { put32(im.bytes, im.entryOffset(1) + 120, 0x7FFFFFFF); }),
       "more than the whole file"},
      {"a mini stream chain that loops",
       changed(mini,
               [&](auto& im) {
                 // Header offset 60 names the first mini FAT sector; its low two bytes are enough
                 // in a file this small.
                 const std::uint32_t miniFat = im.bytes[60] | (im.bytes[61] << 8);
                 // The second entry of the mini FAT: mini sector 1 now leads back to mini sector
                 // 0.
                 put32(im.bytes, im.sectorOffset(miniFat) + 4, 0);
               }),
       "loops back on itself"},
      {"a file cut off inside the stream", Bytes(base.bytes.begin(), base.bytes.end() - 3000), "cut off"},
  });

  // A DIFAT chain that comes back to itself before it lists every FAT sector.
  test::CompoundImage difat =
      test::compoundFile({{"Workbook", test::workbookStream(large.globals, {{0, 0, large.sheet}})}}, {3, false, 14000});
  const std::uint32_t fatCount = difat.bytes[44] | (difat.bytes[45] << 8);
  const std::uint32_t difatSector = difat.bytes[68] | (difat.bytes[69] << 8);
  // The header and one DIFAT sector can list 109 + 127 = 236 FAT sectors. The file has more than
  // 109, so 200 more take the count past 236 and the reader has to ask for another DIFAT sector.
  put32(difat.bytes, 44, fatCount + 200);
  // The last four bytes of a 512-byte DIFAT sector name the next one; here that is the sector
  // itself.
  put32(difat.bytes, difat.sectorOffset(difatSector) + 508, difatSector);
  expectRefusals({{"a DIFAT chain that loops", difat.bytes, "DIFAT chain loops"}});
}

}  // namespace
}  // namespace ratedesk
