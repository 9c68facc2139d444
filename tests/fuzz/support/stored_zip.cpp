/*
 * Builds zip archives, and small .xlsx packages out of them, wholly in memory by appending bytes
 * to strings. xlsxPackage starts from a set of default XML parts, swaps in or adds the caller's,
 * and hands the list to storedZip. That makes one pass over the entries, writing headers and
 * contents to the output while a second string collects the matching central directory, which goes
 * on at the end with its closing record. Contents are copied without any look at them, so a broken
 * part still gets a matching CRC and sizes.
 */
#include "tests/fuzz/support/stored_zip.h"

#include <array>
#include <cstdint>

namespace ratedesk::fuzz {

namespace {

// Uses the usual reflected CRC-32: the table is filled on the first call and kept, then each byte
// takes one lookup. The register starts with all bits set and is inverted at the end, so empty
// contents give 0.
std::uint32_t crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

// Writes the low byte first and drops anything above 16 bits. put32 builds on this, so 0x04034B50
// comes out as the bytes 50 4B 03 04.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

const char* const kDefaultContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
const char* const kDefaultPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char* const kDefaultWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// The ids tie the parts together: the workbook's sheet names rId1, which leads here to the
// worksheet. Targets are relative to xl/, the workbook's folder.
const char* const kDefaultWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";
// A1 has type "s", so its 0 is an index into the shared strings and the cell reads "Busan"; B1
// holds the number 1.5 itself.
const char* const kDefaultSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">"
    "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1.5</v></c></row></sheetData>"
    "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";
const char* const kDefaultSharedStrings =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Busan</t></si></sst>";

}  // namespace

std::string storedZip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::string directory;
  for (const auto& [name, data] : entries) {
    // Taken before the local header is appended, because the directory must point at that header's
    // first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    put32(out, 0x04034B50);  // local file header
    put16(out, 20);          // version needed
    put16(out, 0);           // flags
    put16(out, 0);           // stored
    put16(out, 0);           // time
    put16(out, 0x21);        // date: 1980-01-01
    put32(out, crc);
    // Compressed and uncompressed size are equal, since stored data is not packed.
    put32(out, size);
    put32(out, size);
    put16(out, nameSize);
    put16(out, 0);
    out += name;
    out += data;

    put32(directory, 0x02014B50);  // central directory header
    put16(directory, 20);          // made by
    put16(directory, 20);          // needed
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, nameSize);
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += name;
  }
  // Must be read before the directory is appended, while the output's length is still where the
  // directory will begin.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054B50);  // end of central directory
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in total; the fields hold 16 bits, so at most 65535 entries fit.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

std::string xlsxPackage(const std::vector<ZipEntry>& replace) {
  std::vector<ZipEntry> entries = {{kContentTypesPart, kDefaultContentTypes},
                                   {kPackageRelsPart, kDefaultPackageRels},
                                   {kWorkbookPart, kDefaultWorkbook},
                                   {kWorkbookRelsPart, kDefaultWorkbookRels},
                                   {kSheetPart, kDefaultSheet},
                                   {kSharedStringsPart, kDefaultSharedStrings}};
  // A replaced part keeps its place in the order and a new name goes to the end. If a name occurs
  // twice in the list, the later contents win.
  for (const ZipEntry& part : replace) {
    bool found = false;
    for (ZipEntry& entry : entries) {
      if (entry.first == part.first) {
        entry.second = part.second;
        found = true;
      }
    }
    if (!found) entries.push_back(part);
  }
  return storedZip(entries);
}

}  // namespace ratedesk::fuzz
