// Memory bounded by what a package really holds: the budget of cells and
// texts against the bytes inflated, the per-part cap that padding cannot
// raise, and a real sheet of a million rows that must still read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "sheets/errors.h"
#include "sheets/sheet_budget.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "sheets/xlsx/zip_handles.h"
#include "tests/fuzz/support/stored_zip.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string reasonOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const OpenError& e) {
    return e.what();
  }
  return "no OpenError";
}

struct Part {
  std::string name;
  std::string data;
  bool stored = false;
};

// The minimal package with these parts swapped in, written by libzip with
// its deflate (or stored, where a part asks).
void writePackage(const std::string& path, const std::vector<Part>& replace) {
  // The standard parts, as the stored builder makes them: unzip its bytes.
  const std::string standard = fuzz::xlsxPackage();
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source(zip_source_buffer_create(standard.data(), standard.size(), 0, &error));
  ZipArchive in(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
  ASSERT_NE(in, nullptr);
  source.release();  // the archive's now
  std::vector<Part> parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(in.get(), 0); ++i) {
    zip_stat_t st;
    zip_stat_index(in.get(), static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    const ZipFile file(zip_fopen_index(in.get(), static_cast<zip_uint64_t>(i), 0));
    ASSERT_NE(file, nullptr);
    zip_fread(file.get(), data.data(), data.size());
    parts.push_back({st.name, data});
  }
  in.reset();
  for (const Part& part : replace) {
    bool found = false;
    for (Part& p : parts) {
      if (p.name == part.name) {
        p = part;
        found = true;
      }
    }
    if (!found) parts.push_back(part);
  }
  int code = 0;
  ZipArchive out(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  ASSERT_NE(out, nullptr);
  for (const Part& part : parts) {
    std::int64_t index = 0;
    ASSERT_TRUE(addZipEntry(out.get(), part.name.c_str(), part.data, ZIP_FL_OVERWRITE, &index));
    zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(index), part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             part.stored ? 0 : 9);
  }
  ASSERT_TRUE(closeZipArchive(out));
}

TEST(SheetBudget, ChargesCellsAndTextsAgainstTheBytesTakenIn) {
  std::uint64_t taken = 0;
  SheetBuilder builder(SheetBudget(
      4, [&] { return taken; }, "of inflated XML"));
  // The floor carries a small file: 16 MiB is some 500,000 short texts.
  for (std::uint32_t i = 0; i < 500000; ++i) builder.addString("");
  const std::uint64_t atFloor = builder.budget().charged();
  EXPECT_LE(atFloor, SheetBudget::kFloor);
  // Past it, only input buys more: 32 bytes a text, 4 allowed a byte.
  const std::string reason = reasonOf([&] {
    for (int i = 0; i < 100000; ++i) builder.addString("");
  });
  EXPECT_NE(reason.find("it holds more cells and texts than its content accounts for"), std::string::npos) << reason;
  EXPECT_NE(reason.find("for 0.0 MB of inflated XML (a workbook may take 4 bytes for each"), std::string::npos)
      << reason;
  taken = 10'000'000;  // 40 MB more: some 1.2 million cells of 24 bytes
  for (std::uint32_t i = 0; i < 1'200'000; ++i) builder.setNumber(i / 16, i % 16, 1.0);
  EXPECT_THROW(for (std::uint32_t i = 0; i < 600'000; ++i) builder.setText(0, 0, std::string(100, 'x')), OpenError);
}

// Every way a reader adds a cell or a text is charged, before it is added:
// a cell 24 bytes, a text 32 and, past 15 characters, its characters and
// one more. A budget with no input stops each at the floor's edge.
TEST(SheetBudget, EverySetterIsChargedBeforeItAdds) {
  const std::string longText(16, 'x');
  struct Case {
    const char* name;
    std::uint64_t charge;
    std::function<void(SheetBuilder&)> add;
  };
  const std::vector<Case> cases = {
      {"number", 24, [](SheetBuilder& b) { b.setNumber(1, 1, 2.0); }},
      {"boolean", 24, [](SheetBuilder& b) { b.setBoolean(1, 1, true); }},
      {"error", 24, [](SheetBuilder& b) { b.setError(1, 1, 7); }},
      {"pooled text", 24, [](SheetBuilder& b) { b.setPooledText(1, 1, 0); }},
      {"text", 24 + 32, [](SheetBuilder& b) { b.setText(1, 1, "short"); }},
      {"long text", 24 + 32 + 17, [&](SheetBuilder& b) { b.setText(1, 1, longText); }},
      {"uncoded error", 24 + 32, [](SheetBuilder& b) { b.setUncodedError(1, 1, "#GETTING_DATA"); }},
      {"string", 32 + 17, [&](SheetBuilder& b) { b.addString(longText); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One text in the pool (32 bytes), then room for exactly one more.
    SheetBuilder fits(SheetBudget(
        0, [] { return std::uint64_t{0}; }, "of test XML"));
    fits.addString("");
    const std::uint64_t before = fits.budget().charged();
    SheetBuilder over(SheetBudget(
        0, [] { return std::uint64_t{0}; }, "of test XML"));
    over.addString("");
    // Fill both to the floor less this charge, less one byte more for the
    // builder that must fail.
    const auto fill = [&](SheetBuilder& b, std::uint64_t room) {
      const std::uint64_t text = SheetBudget::kFloor - before - 32 - 24 - room - 1;
      b.setText(0, 0, std::string(text, 'a'));
    };
    fill(fits, c.charge);
    fill(over, c.charge - 1);
    const std::size_t stringsBefore = over.stringCount();
    c.add(fits);
    EXPECT_EQ(fits.budget().charged(), SheetBudget::kFloor);
    EXPECT_THROW(c.add(over), OpenError);
    EXPECT_EQ(over.stringCount(), stringsBefore);  // refused before it was added
    EXPECT_EQ(std::move(over).finish().cellCount(), 1u);
  }
}

// A sheet built by hand has no limit.
TEST(SheetBudget, ABuilderWithoutABudgetIsNotLimited) {
  SheetBuilder builder;
  builder.setText(0, 0, std::string(SheetBudget::kFloor, 'a'));
  builder.setNumber(0, 1, 1.0);
  EXPECT_GT(builder.budget().charged(), SheetBudget::kFloor);
  EXPECT_EQ(std::move(builder).finish().cellCount(), 2u);
}

TEST(SheetBudget, TenMillionEmptySharedStringsInASmallPackageFailAtOnce) {
  // 50 MB of <si/> that deflate to some 75 KB: before, 532 MB of memory.
  std::string strings = std::string("<sst xmlns=\"") + kMainNs + "\">";
  strings.reserve(50'100'000);
  for (int i = 0; i < 10'000'000; ++i) strings += "<si/>";
  strings += "</sst>";
  test::ScratchDir dir;
  const std::string path = dir.file("strings.xlsx");
  writePackage(path, {{"xl/sharedStrings.xml", strings}});
  EXPECT_LT(std::filesystem::file_size(path), 200'000u);
  const std::string reason = reasonOf([&] { readXlsxFirstSheet(path); });
  EXPECT_NE(reason.find("it holds more cells and texts than its content accounts for"), std::string::npos) << reason;
  EXPECT_NE(reason.find("xl/sharedStrings.xml"), std::string::npos) << reason;
}

TEST(SheetBudget, PaddingThePackageRaisesNoPartsCap) {
  // A sheet of 5 million tiny cells (75 MB of XML deflating to some 100 KB)
  // beside a stored entry of incompressible bytes: the package is large
  // enough that 100 times its size passed for the sheet's cap.
  std::string sheet = std::string("<worksheet xmlns=\"") + kMainNs + "\"><sheetData><row>";
  sheet.reserve(75'100'000);
  for (int i = 0; i < 5'000'000; ++i) sheet += "<c><v>1</v></c>";
  sheet += "</row></sheetData></worksheet>";
  std::string padding(14'000'000, '\0');
  std::mt19937_64 random(15);
  for (char& c : padding) c = static_cast<char>(random());
  test::ScratchDir dir;
  const std::string path = dir.file("padded.xlsx");
  writePackage(path, {{"xl/worksheets/sheet1.xml", sheet}, {"xl/media/padding.bin", padding, true}});
  EXPECT_GT(std::filesystem::file_size(path), 14'000'000u);
  const std::string reason = reasonOf([&] { readXlsxFirstSheet(path); });
  EXPECT_NE(reason.find("part xl/worksheets/sheet1.xml declares " + std::to_string(sheet.size()) +
                        " bytes, more than the 67108864 a part of"),
            std::string::npos)
      << reason;
}

TEST(SheetBudget, AMillionRowSheetStillReads) {
  // Excel's largest sheet: 1,048,576 rows, a shared string in each (and a
  // number in every tenth), stored so that the test spends its time
  // reading, not deflating.
  constexpr std::uint32_t kRows = 1'048'576;
  std::string strings = std::string("<sst xmlns=\"") + kMainNs + "\">";
  for (int i = 0; i < 1000; ++i) strings += "<si><t>Port " + std::to_string(i) + "</t></si>";
  strings += "</sst>";
  std::string sheet = std::string("<worksheet xmlns=\"") + kMainNs + "\"><sheetData>";
  sheet.reserve(50'000'000);
  for (std::uint32_t r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    sheet.append("<row r=\"").append(n).append("\"><c r=\"A").append(n).append("\" t=\"s\"><v>");
    sheet.append(std::to_string(r % 1000)).append("</v></c>");
    if (r % 10 == 0) sheet.append("<c r=\"B").append(n).append("\"><v>").append(n).append(".25</v></c>");
    sheet.append("</row>");
  }
  sheet += "</sheetData></worksheet>";
  const std::string package =
      fuzz::xlsxPackage({{"xl/sharedStrings.xml", strings}, {"xl/worksheets/sheet1.xml", sheet}});
  const Sheet read = readXlsxFirstSheetFromBuffer(package);
  EXPECT_EQ(read.rows(), kRows);
  EXPECT_EQ(read.cols(), 2u);
  EXPECT_EQ(read.cellCount(), kRows + kRows / 10);
  EXPECT_EQ(read.at(kRows - 1, 0).text(), "Port 576");
  EXPECT_EQ(read.at(kRows - 7, 1).number(), 1048570.25);
}

// A <dimension> sizes the cell table up front; a sheet that holds more cells
// than it says (Excel's own never does, some writers do) outgrows that room
// and must still read, on either path: 300,000 cells where it says 250,000.
TEST(SheetBudget, ASheetHoldingMoreCellsThanItsDimensionSaysStillReads) {
  constexpr std::uint32_t kRows = 30'000;
  std::string sheet = std::string("<worksheet xmlns=\"") + kMainNs + "\"><dimension ref=\"A1:J25000\"/><sheetData>";
  for (std::uint32_t r = 1; r <= kRows; ++r) {
    sheet.append("<row r=\"").append(std::to_string(r)).append("\">");
    for (std::uint32_t c = 0; c < 10; ++c) sheet.append("<c><v>").append(std::to_string(r * 10 + c)).append("</v></c>");
    sheet.append("</row>");
  }
  sheet += "</sheetData></worksheet>";
  const std::string package = fuzz::xlsxPackage({{"xl/worksheets/sheet1.xml", sheet}});
  for (const XlsxScan scan : {XlsxScan::Fast, XlsxScan::Generic}) {
    const Sheet read = readXlsxFirstSheetFromBuffer(package, scan);
    EXPECT_EQ(read.cellCount(), std::size_t{kRows} * 10);
    EXPECT_EQ(read.rows(), kRows);
    EXPECT_EQ(read.at(kRows - 1, 9).number(), kRows * 10.0 + 9);
    EXPECT_EQ(read.at(24'999, 0).number(), 250'000.0);
  }
}

}  // namespace
}  // namespace ratedesk
