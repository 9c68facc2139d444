// Reader of legacy Excel workbooks (.xls): the compound file and its BIFF8 records.
#pragma once

#include <string>

#include "sheets/sheet.h"

namespace ratedesk {

// The first worksheet of the compound file at path. Throws OpenError with a
// reason (also for an encrypted workbook or package).
Sheet readXlsFirstSheet(const std::string& path);

}  // namespace ratedesk
