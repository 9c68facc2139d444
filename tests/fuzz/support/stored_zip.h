// Zip archives of stored (uncompressed) entries, built in memory: the fuzz
// targets wrap their input in one so that every byte reaches the XML of a
// part with its CRC right, and the tests build hostile packages with it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ratedesk::fuzz {

// name and contents of one entry.
using ZipEntry = std::pair<std::string, std::string>;

// The bytes of a zip archive holding the entries in order, each stored, with
// its CRC-32, local header and central directory entry.
std::string storedZip(const std::vector<ZipEntry>& entries);

// The bytes of a minimal .xlsx package whose workbook has one worksheet,
// "Sheet1", at xl/worksheets/sheet1.xml and a shared-string table at
// xl/sharedStrings.xml; `replace` swaps in (or adds) parts by name.
std::string xlsxPackage(const std::vector<ZipEntry>& replace = {});

// The standard parts of that package, by name.
inline constexpr const char* kWorkbookPart = "xl/workbook.xml";
inline constexpr const char* kWorkbookRelsPart = "xl/_rels/workbook.xml.rels";
inline constexpr const char* kPackageRelsPart = "_rels/.rels";
inline constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";
inline constexpr const char* kSharedStringsPart = "xl/sharedStrings.xml";
inline constexpr const char* kContentTypesPart = "[Content_Types].xml";

}  // namespace ratedesk::fuzz
