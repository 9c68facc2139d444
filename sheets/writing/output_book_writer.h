// The parts of an OutputBook's package: the worksheet and shared-string XML,
// written straight into the compressor, and the parts every workbook holds
// alike. Used by sheets/writing/output_book_save.cpp only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/writing/chunked_deflate.h"
#include "sheets/writing/output_book.h"
#include "sheets/writing/zip_writer.h"

namespace ratedesk {

// Text as the XML character data every workbook we write holds: characters
// XML cannot hold as Excel's _xHHHH_ escapes, a literal "_xHHHH_" protected,
// bytes that are not UTF-8 as U+FFFD.
std::string xmlCharacterData(std::string_view text);
// The same written at `at`, which has room for kMostXmlBytesPerByte bytes
// for each byte of text; gives the end of what it wrote.
inline constexpr std::size_t kMostXmlBytesPerByte = 7;  // "_x001F_"
char* putXmlText(char* at, std::string_view text);

class OutputBookWriter {
 public:
  // Writes the worksheet into sheet and the shared-string table into
  // sharedStrings, and closes both. Texts are shared in the order they first
  // appear, row by row. Throws SaveError for a book too large to save.
  static void writeParts(const OutputBook& book, DeflateWriter& sheet, DeflateWriter& sharedStrings);

  // Content types, relationships, workbook and styles (style 1 is the red
  // fill), compressed once for the process.
  static const std::vector<ZipPart>& fixedParts();
};

}  // namespace ratedesk
