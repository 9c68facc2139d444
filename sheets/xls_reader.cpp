/*
 * Answers a request for the first sheet of an .xls workbook with an OpenError.
 */
#include "sheets/xls_reader.h"

#include "sheets/errors.h"

namespace ratedesk {

Sheet readXlsFirstSheet(const std::string& path) {
  throw OpenError("cannot read \"" + path + "\": the .xls reader is not built yet");
}

}  // namespace ratedesk
