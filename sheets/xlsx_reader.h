// Reader of Office Open XML workbooks (.xlsx) on libzip + expat.
#pragma once

#include <string>
#include <vector>

#include "sheets/sheet.h"
#include "sheets/workbook.h"

namespace ratedesk {

// The first worksheet of the package at path. Throws OpenError with a reason.
Sheet readXlsxFirstSheet(const std::string& path);

// The merged ranges of the named sheet. Throws OpenError with a reason.
std::vector<MergedRange> readXlsxMergedRanges(const std::string& path, const std::string& sheetName);

}  // namespace ratedesk
