// The shared-string table of an .xlsx package.
#pragma once

#include <string>

#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_package.h"
#include "sheets/xlsx/xlsx_reader.h"

namespace ratedesk {

// Adds every string of the shared-string part to the builder's pool, in
// order, so that the pool's first entries are shared strings 0, 1, ...
// Rich-text runs are joined, phonetic runs left out, _xHHHH_ escapes decoded.
// Throws OpenError for a missing or malformed part. XlsxScan::Generic leaves
// every string to the XML scanner's callbacks.
void readXlsxSharedStrings(const XlsxPackage& package, const std::string& part, SheetBuilder& builder,
                           XlsxScan scan = XlsxScan::Fast);

}  // namespace ratedesk
