// Each part handler of the .xlsx reader behind an in-memory package whose
// parts are stored, so that every mutation reaches the XML with its CRC
// right (a mutated deflated part never passes its CRC). The first byte picks
// the part the rest of the input becomes; the other parts are those of a
// small sound workbook. Every input reads or fails with OpenError, and a
// sheet that reads keeps the sheet invariants.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/fuzz/support/stored_zip.h"

namespace {

namespace fuzz = ratedesk::fuzz;

enum class Target { Cells, MergedCells };

struct Selector {
  const char* part;
  Target target;
};

// The reader reads no [Content_Types].xml, so there is no selector for it.
constexpr Selector kSelectors[] = {
    {fuzz::kWorkbookPart, Target::Cells},       {fuzz::kWorkbookRelsPart, Target::Cells},
    {fuzz::kPackageRelsPart, Target::Cells},    {fuzz::kSharedStringsPart, Target::Cells},
    {fuzz::kSheetPart, Target::Cells},          {fuzz::kSheetPart, Target::MergedCells},
    {fuzz::kWorkbookPart, Target::MergedCells},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Selector& selector = kSelectors[data[0] % std::size(kSelectors)];
  const std::string part(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string package = fuzz::xlsxPackage({{selector.part, part}});
  try {
    if (selector.target == Target::Cells) {
      fuzz::checkSheet(ratedesk::readXlsxFirstSheetFromBuffer(package));
    } else {
      for (const ratedesk::MergedRange& range : ratedesk::readXlsxMergedRangesFromBuffer(package, "Sheet1")) {
        fuzz::check(!range.topLeft.empty() && !range.bottomRight.empty(), "a merged range has both corners");
      }
    }
  } catch (const ratedesk::OpenError&) {}
  return 0;
}
