/*
 * Answers both .xlsx entry points with an OpenError that names the path; neither opens the file or
 * returns a value.
 */
#include "sheets/xlsx_reader.h"

#include "sheets/errors.h"

namespace ratedesk {

Sheet readXlsxFirstSheet(const std::string& path) {
  throw OpenError("cannot read \"" + path + "\": the .xlsx reader is not built yet");
}

std::vector<MergedRange> readXlsxMergedRanges(const std::string& path, const std::string& /*sheetName*/) {
  throw OpenError("cannot read \"" + path + "\": the .xlsx reader is not built yet");
}

}  // namespace ratedesk
