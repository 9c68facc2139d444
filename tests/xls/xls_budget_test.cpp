// Memory bounded by what an .xls really holds: the cells and texts a
// workbook stream may make the reader keep, a few bytes for each of its own.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xls/xls_reader.h"
#include "tests/xls/xls_builder.h"

namespace ratedesk {
namespace {

using test::Bytes;

// An SST of `count` empty strings (3 bytes each), split into CONTINUE
// records at string boundaries as Excel splits it.
Bytes emptyStringTable(std::uint32_t count) {
  constexpr std::uint32_t kPerRecord = 2741;  // 8223 bytes of strings a record
  Bytes out;
  std::uint16_t type = 0x00FC;  // SST, then CONTINUE
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t strings = std::min(kPerRecord, count - done);
    Bytes data;
    if (done == 0) {
      test::putU32(data, count);
      test::putU32(data, count);
    }
    data.resize(data.size() + 3 * std::size_t{strings}, 0);  // no characters, 8-bit: 00 00 00
    test::append(out, test::biffRecord(type, data));
    type = 0x003C;
    done += strings;
  }
  return out;
}

Bytes labelSst(std::uint16_t row, std::uint16_t col, std::uint32_t index) {
  Bytes data = test::cellStart(row, col);
  test::putU32(data, index);
  return test::biffRecord(0x00FD, data);
}

std::string reasonOf(const Bytes& file) {
  try {
    readXlsFirstSheet(std::span<const std::uint8_t>(file));
  } catch (const OpenError& e) {
    return e.what();
  }
  return "no OpenError";
}

TEST(XlsBudget, TenMillionEmptySharedStringsFail) {
  // A 30 MB file; before, 593 MB of memory.
  const Bytes file =
      test::compoundFile(
          {{"Workbook", test::workbookStream(emptyStringTable(10'000'000), {{0, 0, labelSst(0, 0, 0)}})}})
          .bytes;
  EXPECT_GT(file.size(), 30'000'000u);
  const std::string reason = reasonOf(file);
  EXPECT_NE(reason.find("it holds more cells and texts than its content accounts for"), std::string::npos) << reason;
  EXPECT_NE(reason.find("in its workbook stream (a workbook may take 6 bytes for each"), std::string::npos) << reason;
}

TEST(XlsBudget, AStringTableOfShortCodesReads) {
  // 400,000 different five-letter codes, each used once: 8 bytes of table
  // and 14 of LABELSST for the sheet's 32 and 24, some 22 MB in all, past
  // the floor.
  Bytes table;
  Bytes data;
  test::putU32(data, 400'000);
  test::putU32(data, 400'000);
  std::uint16_t type = 0x00FC;
  Bytes cells;
  for (std::uint32_t i = 0; i < 400'000; ++i) {
    std::u16string code(5, u'A');
    for (std::uint32_t n = i, k = 0; k < 5; ++k, n /= 26) code[4 - k] = static_cast<char16_t>(u'A' + n % 26);
    test::append(data, test::unicodeString(code));
    if ((i + 1) % 1000 == 0) {
      test::append(table, test::biffRecord(type, data));
      data.clear();
      type = 0x003C;
    }
    test::append(cells, labelSst(static_cast<std::uint16_t>(i % 65536), static_cast<std::uint16_t>(i / 65536), i));
  }
  const Bytes file = test::compoundFile({{"Workbook", test::workbookStream(table, {{0, 0, cells}})}}).bytes;
  const Sheet sheet = readXlsFirstSheet(std::span<const std::uint8_t>(file));
  EXPECT_EQ(sheet.cellCount(), 400'000u);
  EXPECT_EQ(sheet.at(399'999 % 65536, 399'999 / 65536).text(), "AWTSP");
}

}  // namespace
}  // namespace ratedesk
