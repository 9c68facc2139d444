// The .xlsx reader beyond the golden cases: size caps against zip bombs, the
// encrypted package on the way through openFirstSheet, and a round trip
// through our own writer.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "sheets/writing/output_book.h"
#include "sheets/xlsx/xlsx_package.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "sheets/xlsx/zip_handles.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

TEST(XlsxReader, PartCapFollowsThePartsCompressedSize) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  EXPECT_EQ(XlsxPackage::partCapFor(1000), 64 * kMiB);  // the floor, for a small part
  EXPECT_EQ(XlsxPackage::partCapFor(kMiB), 100 * kMiB);
  EXPECT_EQ(XlsxPackage::partCapFor(20 * kMiB), 1024 * kMiB);  // the ceiling
  EXPECT_EQ(XlsxPackage::partCapFor(UINT64_MAX / 2), 1024 * kMiB);
  const std::string bytes = test::readFile(test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx"));
  XlsxPackage package = XlsxPackage::openBuffer(bytes);
  package.setPartCap(1000);
  const std::string reason = test::failureReason<OpenError>([&] { package.open("xl/worksheets/sheet1.xml"); });
  EXPECT_NE(reason.find("xl/worksheets/sheet1.xml declares"), std::string::npos) << reason;
  EXPECT_NE(reason.find("more than the 1000"), std::string::npos) << reason;
}

constexpr const char* kWorksheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

TEST(XlsxReader, RefusesAZipBomb) {
  test::ScratchDir dir;
  const std::string path = dir.file("bomb.xlsx");
  // A small package whose sheet part inflates to 72 MiB of white space.
  test::writeSheetPackage(path, kWorksheetStart + std::string(72u << 20, ' ') + "</worksheet>");
  ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
  const std::string reason = test::failureReason<OpenError>([&] { readXlsxFirstSheet(path); });
  EXPECT_NE(reason.find("xl/worksheets/sheet1.xml declares"), std::string::npos) << reason;
}

TEST(XlsxReader, EncryptedPackageFailsThroughEitherDoor) {
  // An encrypted .xlsx is a compound file: openFirstSheet hands it to the .xls
  // reader, and the .xlsx reader alone says what it is.
  const std::string path = test::sourcePath("tests/xlsx/golden/encrypted_package/input.xlsx");
  EXPECT_EQ(detectFormat(path), WorkbookFormat::Xls);
  EXPECT_THROW(openFirstSheet(path), OpenError);
  EXPECT_NE(test::failureReason<OpenError>([&] { readXlsxFirstSheet(path); }).find("compound file"), std::string::npos);
}

TEST(XlsxReader, ReadsWhatOurWriterWrites) {
  OutputBook book;
  const Value values[] = {
      Value::text("Origin"),        Value::text(" CNSHA\t"), Value::number(0.1 + 0.2),
      Value::number(-1e-300),       Value::number(1e16),     Value::number(1250.5),
      Value::boolean(true),         Value::error(42),        Value::text("Qingdao \xE9\x9D\x92\xE5\xB2\x9B"),
      Value::text("a\r\nb _x0041_")};
  std::size_t col = 1;
  for (const Value& value : values) book.set(2, col++, value);
  book.set(3, 2, Value::text(""));
  book.setRed(3, 2);
  test::ScratchDir dir;
  book.save(dir.file("out.xlsx"));
  const Sheet sheet = openFirstSheet(dir.file("out.xlsx"));
  EXPECT_EQ(sheet.rows(), 2u);  // the red empty cell is a formatted blank
  EXPECT_EQ(sheet.cols(), std::size(values));
  col = 0;
  for (const Value& value : values) {
    EXPECT_EQ(sheet.at(1, col), value) << test::describe(value);
    EXPECT_EQ(sheet.at(1, col).isText(), value.isText()) << test::describe(value);
    ++col;
  }
}

// A package of our writer (its parts deflated) with its sheet part's zip
// entry changed by patch(bytes, local header, central directory entry).
template <class Patch>
std::string damagedSheetPart(Patch&& patch) {
  static const std::string saved = [] {
    OutputBook book;
    for (std::size_t row = 1; row <= 200; ++row) book.set(row, 1, Value::number(row * 1.5));
    test::ScratchDir dir;
    book.save(dir.file("out.xlsx"));
    return test::readFile(dir.file("out.xlsx"));
  }();
  std::string bytes = saved;
  const std::string name = "xl/worksheets/sheet1.xml";
  const std::size_t local = bytes.find(name) - 30;
  const std::size_t central = bytes.find(name, local + 30 + name.size()) - 46;
  EXPECT_EQ(bytes.substr(local, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(bytes.substr(central, 4), std::string("PK\x01\x02", 4));
  patch(bytes, local, central);
  return bytes;
}

TEST(XlsxReader, ADamagedDeflatedPartFailsWithItsReason) {
  const auto setBoth = [](std::string& bytes, std::size_t local, std::size_t central, std::size_t field,
                          std::uint32_t value) {
    for (std::size_t at : {local + field, central + field + 2}) {  // the central entry has a version field more
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
  };
  const auto fieldOf = [](const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"another CRC", damagedSheetPart([&](std::string& b, std::size_t l, std::size_t c) {
         setBoth(b, l, c, 14, fieldOf(b, l + 14) ^ 1);
       }),
       "is damaged: its CRC does not match"},
      {"a block of the reserved type", damagedSheetPart([](std::string& b, std::size_t l, std::size_t) {
         const std::size_t data = l + 30 + 24 + static_cast<unsigned char>(b[l + 28]);  // past name and extra field
         b[data] = '\x07';                                                              // BFINAL, BTYPE 11
       }),
       "cannot be inflated: its deflated data is damaged"},
      {"its compressed bytes cut short", damagedSheetPart([&](std::string& b, std::size_t l, std::size_t c) {
         setBoth(b, l, c, 18, fieldOf(b, l + 18) / 2);
       }),
       "cannot be inflated: its deflated data ends before the part does"},
      {"a larger size declared", damagedSheetPart([&](std::string& b, std::size_t l, std::size_t c) {
         setBoth(b, l, c, 22, fieldOf(b, l + 22) + 1);
       }),
       "is truncated: it inflates to"},
      {"a smaller size declared", damagedSheetPart([&](std::string& b, std::size_t l, std::size_t c) {
         setBoth(b, l, c, 22, fieldOf(b, l + 22) - 1);
       }),
       "inflates to more than the"},
  };
  for (const auto& c : cases) {
    const std::string reason = test::failureReason<OpenError>([&] { readXlsxFirstSheetFromBuffer(c.bytes); });
    EXPECT_NE(reason.find("part xl/worksheets/sheet1.xml " + std::string(c.reason)), std::string::npos)
        << c.what << ": " << reason;
  }
  const std::string sound = damagedSheetPart([](std::string&, std::size_t, std::size_t) {});
  EXPECT_EQ(readXlsxFirstSheetFromBuffer(sound).at(199, 0), Value::number(300.0));
}

// A sheet part of about 8.7 MB (more than 8 MiB), inflated on a second thread
// ahead of the scanner: rows of a number and an inline string, and `fault`
// two thirds in.
std::string largeSheet(const std::string& fault = "") {
  std::string xml = kWorksheetStart + std::string("<sheetData>");
  for (int r = 1; r <= 80000; ++r) {
    const std::string n = std::to_string(r);
    if (r == 60000) xml += fault;
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
           "\" t=\"inlineStr\"><is><t>route " + n + "</t></is></c></row>";
  }
  return xml + "</sheetData></worksheet>";
}

TEST(XlsxReader, ALargePartReadAheadReadsAndFailsAsAPartReadInTurn) {
  test::ScratchDir dir;
  const std::string path = dir.file("large.xlsx");
  test::writeSheetPackage(path, largeSheet());
  std::string bytes = test::readFile(path);
  const Sheet fast = readXlsxFirstSheet(path);
  EXPECT_EQ(fast.rows(), 80000u);
  EXPECT_EQ(fast.at(79999, 0), Value::number(80000.0));
  EXPECT_EQ(fast.at(59999, 1), Value::text("route 60000"));
  EXPECT_TRUE(fuzz::identicalSheets(fast, readXlsxFirstSheet(path, XlsxScan::Generic)));

  // The thread's failure comes out where the scanner reads that piece.
  const std::string name = "xl/worksheets/sheet1.xml";
  const std::size_t local = bytes.find(name) - 30;
  const std::size_t central = bytes.find(name, local + 30 + name.size()) - 46;
  bytes[local + 14] = static_cast<char>(bytes[local + 14] ^ 1);
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 1);
  EXPECT_NE(test::failureReason<OpenError>([&] {
              readXlsxFirstSheetFromBuffer(bytes);
            }).find("part xl/worksheets/sheet1.xml is damaged: its CRC does not match"),
            std::string::npos);
  // The scanner stops at a fault while the thread inflates on: it is stopped.
  test::writeSheetPackage(path, largeSheet("</x>"));
  EXPECT_NE(test::failureReason<OpenError>([&] {
              readXlsxFirstSheet(path);
            }).find("not well-formed XML: the end tag </x> matches no open element"),
            std::string::npos);
}

TEST(XlsxReader, ReplaysTheFuzzInputs) {
  // Every input that once crashed the fuzz target, and its seeds, in the plain
  // and sanitizer builds too: each reads or fails with OpenError.
  for (const char* folder : {"tests/fuzz/xlsx/regressions", "tests/fuzz/xlsx/seeds"}) {
    if (!std::filesystem::is_directory(test::sourcePath(folder))) continue;
    for (const auto& entry : std::filesystem::directory_iterator(test::sourcePath(folder))) {
      const std::string bytes = test::readFile(entry.path().string());
      try {
        const Sheet sheet = readXlsxFirstSheetFromBuffer(bytes);
        sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView&) {
          EXPECT_TRUE(row < sheet.rows() && col < sheet.cols()) << entry.path();
        });
        readXlsxMergedRangesFromBuffer(bytes, "Sheet1");
      } catch (const OpenError&) {}
    }
  }
}

}  // namespace
}  // namespace ratedesk
