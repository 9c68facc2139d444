// A worksheet part of an .xlsx package: its cells and its merged-cell ranges.
#pragma once

#include <string>
#include <vector>

#include "sheets/merged_range.h"
#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_package.h"
#include "sheets/xlsx/xlsx_reader.h"

namespace ratedesk {

// Feeds the cells of the worksheet part to the builder. Shared strings are
// pool indexes below sharedCount; t="d" dates become serials in the given
// date system. Throws OpenError, naming the cell, for a malformed reference,
// an out-of-range index, an unknown type or a value that does not parse.
// XlsxScan::Generic leaves every row to the XML scanner's callbacks.
void readXlsxCells(const XlsxPackage& package, const std::string& part, std::size_t sharedCount, DateSystem dateSystem,
                   SheetBuilder& builder, XlsxScan scan = XlsxScan::Fast);

// The merged-cell ranges of the worksheet part, in the order it lists them.
// Throws OpenError for a missing or malformed part or a malformed range.
std::vector<MergedRange> readXlsxMergeCells(const XlsxPackage& package, const std::string& part);

}  // namespace ratedesk
