// The workbook part of an .xlsx package: its sheets in order, where each
// sheet's part lies, the shared-string table and the date system.
#pragma once

#include <string>
#include <vector>

#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_package.h"

namespace ratedesk {

enum class XlsxSheetKind { Worksheet, Chartsheet, Other };

struct XlsxSheetEntry {
  std::string name;
  XlsxSheetKind kind = XlsxSheetKind::Other;
  std::string part;  // e.g. "xl/worksheets/sheet1.xml"
};

struct XlsxWorkbook {
  std::vector<XlsxSheetEntry> sheets;  // in workbook order, hidden ones included
  std::string sharedStringsPart;       // empty when the workbook has none
  DateSystem dateSystem = DateSystem::D1900;
};

// Reads the package relationships, the workbook part and its relationships.
// Throws OpenError when a part is missing or malformed, or a sheet refers to
// a relationship that does not exist.
XlsxWorkbook readXlsxWorkbook(const XlsxPackage& package);

// The part a relationship target names, seen from the part `source`:
// "worksheets/sheet1.xml" from "xl/workbook.xml" is "xl/worksheets/sheet1.xml";
// "/xl/sheet.xml" is absolute. Throws OpenError for a target that climbs out
// of the package.
std::string resolveTarget(const std::string& source, const std::string& target);

}  // namespace ratedesk
