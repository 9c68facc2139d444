// Reader of Office Open XML workbooks (.xlsx): libzip opens the package, our
// own scanner reads its UTF-8 parts and expat the parts in other encodings.
// Texts come out as valid UTF-8, each byte that starts no valid sequence as
// U+FFFD.
//
// The first worksheet by position (chart sheets skipped, hidden sheets
// counted) is read whole; the sheet parts are parsed as they inflate. Every
// failure (not a zip, a CRC error, a missing part, malformed XML, a part that
// inflates past its cap, a value that does not parse) is an OpenError whose
// reason names the file and, where there is one, the part and the cell.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/merged_range.h"
#include "sheets/sheet.h"

namespace ratedesk {

// How the worksheet and shared-string parts are read: their rows and
// strings of the plain shape straight from the XML (Fast), or every element
// through the XML scanner's callbacks (Generic, the reference path, which
// the fast path falls back on for the rest and is checked against). Both
// give the same sheet. SideBySide is Fast with every window of rows the
// scanner hands on split into up to 64 stretches read by three helper
// threads and this one, however small the part (Fast does so for large
// parts only, on as many helpers as the thread budget gives): the same
// sheet again.
enum class XlsxScan { Fast, Generic, SideBySide };

// The scan a read makes unless it is given one: Generic where the
// environment sets RATEDESK_READER to "reference", else Fast. Read once.
XlsxScan chosenXlsxScan();
// Why RATEDESK_READER is refused: set to anything but "reference" or
// "fast" (every read of a workbook then fails with it). nullopt when it is unset
// or good.
std::optional<std::string> readerSettingProblem();

// The first worksheet of the package at path. Throws OpenError with a reason.
Sheet readXlsxFirstSheet(const std::string& path, XlsxScan scan = chosenXlsxScan());

// The merged ranges of the named sheet. Throws OpenError with a reason, also
// for an unknown sheet name.
std::vector<MergedRange> readXlsxMergedRanges(const std::string& path, const std::string& sheetName);

// As above, for a package held in memory (the fuzzer feeds these).
Sheet readXlsxFirstSheetFromBuffer(std::string_view bytes, XlsxScan scan = chosenXlsxScan());
std::vector<MergedRange> readXlsxMergedRangesFromBuffer(std::string_view bytes, const std::string& sheetName);

// The names of all sheets of the package at path (chart sheets included), in
// workbook order. Throws OpenError with a reason.
std::vector<std::string> readXlsxSheetNames(const std::string& path);

// A package opened and its workbook part read once, for the first sheet and
// the merged ranges of a named sheet both. Each throws OpenError with the
// reason the functions above give.
class XlsxFile {
 public:
  explicit XlsxFile(const std::string& path);
  XlsxFile(XlsxFile&&) noexcept;
  ~XlsxFile();

  Sheet firstSheet() const;
  std::vector<MergedRange> mergedRanges(const std::string& sheetName) const;

 private:
  struct Opened;
  std::string m_path;
  std::unique_ptr<Opened> m_opened;
};

}  // namespace ratedesk
