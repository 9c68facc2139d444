// Feeds arbitrary bytes to the .xlsx reader: every input must read or fail
// with OpenError; a crash, a hang, a leak or any other exception is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/text/utf8_text.h"
#include "sheets/xlsx/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const ratedesk::Sheet sheet = ratedesk::readXlsxFirstSheetFromBuffer(bytes);
    // Every cell lies inside the counts and reads back through at(); texts
    // are valid UTF-8 whatever bytes the file holds.
    sheet.forEachCell([&](std::size_t row, std::size_t col, const ratedesk::CellView& cell) {
      if (row >= sheet.rows() || col >= sheet.cols() || sheet.at(row, col).kind() != cell.kind) std::abort();
      if (ratedesk::validUtf8Prefix(cell.text) != cell.text.size()) std::abort();
    });
  } catch (const ratedesk::OpenError&) {}
  try {
    ratedesk::readXlsxMergedRangesFromBuffer(bytes, "Sheet1");
  } catch (const ratedesk::OpenError&) {}
  return 0;
}
