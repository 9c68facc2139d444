// Opening workbooks by content, whatever the file name ends in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sheets/merged_range.h"
#include "sheets/sheet.h"

namespace ratedesk {

// Xls is a compound file (Excel 5 to 2003); XlsStream an Excel 2.x to 4.0
// file, a bare BIFF2, BIFF3 or BIFF4 record stream.
enum class WorkbookFormat { Xlsx, Xls, XlsStream };

// The format of the file at path, told by its first bytes: "PK\3\4" is an
// Office Open XML package, D0 CF 11 E0 A1 B1 1A E1 a compound file, the BOF
// record of BIFF2, BIFF3 or BIFF4 an Excel 2.x to 4.0 file.
// Throws OpenError naming the file for an empty path, a missing or
// unreadable file, anything but a regular file (a folder, a FIFO, a device,
// a socket: refused before it is opened), or any other content.
WorkbookFormat detectFormat(const std::string& path);

// The first worksheet of the workbook at path (the only one of an Excel 2.x
// to 4.0 file), with its date system.
// Throws OpenError (see detectFormat, and the readers' own reasons).
Sheet openFirstSheet(const std::string& path);

// The merged-cell ranges of the sheet named sheetName, in the order the file
// lists them. Only Office Open XML workbooks carry them here: a compound file
// (.xls) fails with OpenError, as does an unknown sheet name.
std::vector<MergedRange> mergedRanges(const std::string& path, const std::string& sheetName);

class XlsxFile;

// A workbook opened once, for a job that needs its first sheet and then the
// merged ranges of a named sheet: an .xlsx package stays open between the
// two and its workbook part is read once. Each gives what the functions
// above give and throws what they throw.
class Workbook {
 public:
  explicit Workbook(const std::string& path);  // throws OpenError (see detectFormat)
  Workbook(Workbook&&) noexcept;
  ~Workbook();

  Sheet firstSheet() const;
  std::vector<MergedRange> mergedRanges(const std::string& sheetName) const;

 private:
  std::string m_path;
  WorkbookFormat m_format;
  std::unique_ptr<XlsxFile> m_xlsx;  // for an .xlsx package
};

}  // namespace ratedesk
