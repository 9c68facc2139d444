// Feeds arbitrary bytes to the two .xls readers, of compound files and of
// Excel 2.x to 4.0 record streams: every input must read or fail with
// OpenError; a crash, a hang, a leak or any other exception is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sheets/errors.h"
#include "sheets/text/utf8_text.h"
#include "sheets/xls/biff_stream_reader.h"
#include "sheets/xls/xls_reader.h"

namespace {

template <class Read>
void check(Read read, std::span<const std::uint8_t> bytes) {
  try {
    const ratedesk::Sheet sheet = read(bytes);
    // Every cell lies inside the counts and reads back through at(); texts
    // are valid UTF-8 whatever bytes the file holds.
    sheet.forEachCell([&](std::size_t row, std::size_t col, const ratedesk::CellView& cell) {
      if (row >= sheet.rows() || col >= sheet.cols() || sheet.at(row, col).kind() != cell.kind) std::abort();
      if (ratedesk::validUtf8Prefix(cell.text) != cell.text.size()) std::abort();
    });
  } catch (const ratedesk::OpenError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both readers see every input: each refuses the other's files at their
  // first bytes, and so reaches its own refusals of a bad start too.
  const std::span<const std::uint8_t> bytes(data, size);
  check([](std::span<const std::uint8_t> b) { return ratedesk::readXlsFirstSheet(b); }, bytes);
  check([](std::span<const std::uint8_t> b) { return ratedesk::readBiffStreamSheet(b); }, bytes);
  return 0;
}
