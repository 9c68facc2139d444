// Opening workbooks by content, whatever the file name ends in.
#pragma once

#include <string>
#include <vector>

#include "sheets/sheet.h"

namespace ratedesk {

enum class WorkbookFormat { Xlsx, Xls };

// The format of the file at path, told by its first bytes: "PK\3\4" is an
// Office Open XML package, D0 CF 11 E0 A1 B1 1A E1 a compound file.
// Throws OpenError naming the file for an empty path, a missing or
// unreadable file, anything but a regular file (a folder, a FIFO, a device,
// a socket: refused before it is opened), or any other content.
WorkbookFormat detectFormat(const std::string& path);

// The first worksheet of the workbook at path, with its date system.
// Throws OpenError (see detectFormat, and the readers' own reasons).
Sheet openFirstSheet(const std::string& path);

// A merged-cell range as its two references, e.g. {"B5", "B9"}.
struct MergedRange {
  std::string topLeft;
  std::string bottomRight;
};

// The merged-cell ranges of the sheet named sheetName, in the order the file
// lists them. Only Office Open XML workbooks carry them here: a compound file
// (.xls) fails with OpenError, as does an unknown sheet name.
std::vector<MergedRange> mergedRanges(const std::string& path, const std::string& sheetName);

}  // namespace ratedesk
