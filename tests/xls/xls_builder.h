// Builds .xls files byte by byte: BIFF8 records, workbook streams and the
// compound file around them. For the tests of layouts no writer program
// makes on demand (4096-byte sectors, a DIFAT, scattered sectors), of damaged
// and hostile files, and for the benchmark's large input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ratedesk::test {

using Bytes = std::vector<std::uint8_t>;

void putU8(Bytes& out, std::uint8_t v);
void putU16(Bytes& out, std::uint16_t v);
void putU32(Bytes& out, std::uint32_t v);
void putF64(Bytes& out, double v);
void append(Bytes& out, const Bytes& more);

// One record: id, length, data.
Bytes biffRecord(std::uint16_t type, const Bytes& data);
// A BOF record for a substream (0x0005 globals, 0x0010 worksheet, 0x0020 chart).
Bytes bofRecord(std::uint16_t substream, std::uint16_t version = 0x0600);
// Row, column and format index, the start of every cell record.
Bytes cellStart(std::uint16_t row, std::uint16_t col);
// A BIFF8 string: length (lengthBytes wide), option byte, characters; 8-bit
// when every character of the UTF-16 text is below 256.
Bytes unicodeString(const std::u16string& text, int lengthBytes = 2);
// A FORMULA record with a cached number, or with the special result kind
// (0 text, 1 boolean, 2 error, 3 empty text) and its value byte.
Bytes formulaNumber(std::uint16_t row, std::uint16_t col, double value);
Bytes formulaSpecial(std::uint16_t row, std::uint16_t col, std::uint8_t kind, std::uint8_t value = 0);

struct SheetContent {
  std::uint8_t type = 0;    // BOUNDSHEET type: 0 worksheet, 1 macro sheet, 2 chart
  std::uint8_t hidden = 0;  // 0 visible, 1 hidden, 2 very hidden
  Bytes records;            // between the sheet's BOF and EOF
};
// A workbook stream: BOF, the globals, one BOUNDSHEET per sheet pointing at
// it, EOF, then each sheet as BOF, its records, EOF. version 0x0500 writes
// Excel 5/95 BOUNDSHEET names.
Bytes workbookStream(const Bytes& globals, const std::vector<SheetContent>& sheets, std::uint16_t version = 0x0600);

struct StreamContent {
  std::string name;
  Bytes bytes;
};
struct CompoundLayout {
  int version = 3;                // 3: 512-byte sectors; 4: 4096-byte sectors
  bool backwards = false;         // each chain runs from the last sector down: nothing is contiguous
  std::uint32_t freeSectors = 0;  // unused sectors before the streams (a large FAT needs a DIFAT)
};
struct CompoundImage {
  Bytes bytes;
  std::uint32_t sectorSize = 512;
  std::vector<std::uint32_t> firstSector;  // of each stream: regular sector, or mini sector when small
  std::vector<std::uint32_t> directorySectors;
  // The file offset of a regular sector and of the FAT entry that follows it.
  std::size_t sectorOffset(std::uint32_t sector) const;
  std::size_t fatEntryOffset(std::uint32_t sector) const;
  void setFatEntry(std::uint32_t sector, std::uint32_t next);
  // The file offset of directory entry i (0 is the root; stream k is k + 1).
  std::size_t entryOffset(std::uint32_t i) const;
};
// A compound file with the streams in its root storage; streams under 4096
// bytes go into the mini stream, as every writer does.
CompoundImage compoundFile(const std::vector<StreamContent>& streams, const CompoundLayout& layout = {});

}  // namespace ratedesk::test
