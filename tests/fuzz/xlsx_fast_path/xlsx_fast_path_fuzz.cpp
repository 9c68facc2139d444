// The fast path of the .xlsx reader against its fallback: every input is read
// three times, with the rows and shared strings of the plain shape read straight
// from the XML (XlsxScan::Fast, and XlsxScan::SideBySide, which splits every
// window of rows between threads) and with every element through the XML
// scanner's callbacks (XlsxScan::Generic); each must give identical
// sheets, or fail with the same reason. The first byte picks what the rest
// is: a whole file, or the worksheet or the shared-string part of a small
// package whose parts are stored (so that every mutation reaches the XML).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/fuzz/support/stored_zip.h"

namespace {

namespace fuzz = ratedesk::fuzz;

struct Outcome {
  std::optional<ratedesk::Sheet> sheet;
  std::string failure;
};

Outcome read(std::string_view package, ratedesk::XlsxScan scan) {
  Outcome outcome;
  try {
    outcome.sheet = ratedesk::readXlsxFirstSheetFromBuffer(package, scan);
  } catch (const ratedesk::OpenError& e) {
    outcome.failure = e.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string package;
  switch (data[0] % 3) {
    case 0: package = rest; break;
    case 1: package = fuzz::xlsxPackage({{fuzz::kSheetPart, rest}}); break;
    default: package = fuzz::xlsxPackage({{fuzz::kSharedStringsPart, rest}}); break;
  }
  const Outcome generic = read(package, ratedesk::XlsxScan::Generic);
  for (const ratedesk::XlsxScan scan : {ratedesk::XlsxScan::Fast, ratedesk::XlsxScan::SideBySide}) {
    const Outcome fast = read(package, scan);
    fuzz::check(fast.sheet.has_value() == generic.sheet.has_value(), "both paths read the sheet, or neither");
    fuzz::check(fast.failure == generic.failure, "both paths fail with the same reason");
    if (fast.sheet) {
      fuzz::checkSheet(*fast.sheet);
      fuzz::check(fuzz::identicalSheets(*fast.sheet, *generic.sheet), "both paths give the same sheet");
    }
  }
  return 0;
}
