/*
 * Reads a workbook's first worksheet, one sheet's merged ranges or its sheet names, from a path or
 * from bytes in memory. The workbook part is read first, because it tells the sheets, their kinds
 * and where the shared strings are. The public reads run inside reading(), which turns the
 * expected failures into one OpenError naming the source. The free functions open the package anew
 * at each call, while XlsxFile keeps the package and its parsed workbook between calls.
 */
#include "sheets/xlsx/xlsx_reader.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "sheets/errors.h"
#include "sheets/platform/memory.h"
#include "sheets/sheet_budget.h"
#include "sheets/text/shown_text.h"
#include "sheets/xlsx/xlsx_package.h"
#include "sheets/xlsx/xlsx_shared_strings.h"
#include "sheets/xlsx/xlsx_workbook.h"
#include "sheets/xlsx/xlsx_worksheet.h"

namespace ratedesk {

namespace {

// RATEDESK_READER, read once: the scan it asks for and why it is refused.
struct ReaderSetting {
  XlsxScan scan = XlsxScan::Fast;
  std::optional<std::string> problem;
};

// Unset or "fast" gives the Fast scan and "reference" the Generic one. Any other value, an empty
// one included, also gives Generic, with a problem text for the caller to show.
ReaderSetting readReaderSetting() {
  ReaderSetting setting;
  const char* value = std::getenv("RATEDESK_READER");
  if (value == nullptr) return setting;
  const std::string text(value);
  if (text == "reference") {
    setting.scan = XlsxScan::Generic;
  } else if (text != "fast") {
    setting.scan = XlsxScan::Generic;
    setting.problem = "RATEDESK_READER is \"" + text + "\", neither \"reference\" nor \"fast\"";
  }
  return setting;
}

const ReaderSetting& readerSetting() {
  // Initialized on the first call, once even when threads race to it; a later change of the
  // environment has no effect.
  static const ReaderSetting setting = readReaderSetting();
  return setting;
}

Sheet firstSheetOf(const XlsxPackage& package, const XlsxWorkbook& workbook, XlsxScan scan) {
  const XlsxSheetEntry* first = nullptr;
  for (const XlsxSheetEntry& sheet : workbook.sheets) {
    // Entries of another kind are passed over: when the first entry is not a worksheet and the
    // second is, the second is read.
    if (sheet.kind == XlsxSheetKind::Worksheet) {
      first = &sheet;
      break;
    }
  }
  if (first == nullptr) throw OpenError("the workbook holds no worksheet");
  // The budget is given a function rather than a number because the package's count grows while
  // parts are read.
  SheetBuilder builder(SheetBudget(
      kBudgetPerXmlByte, [&package] { return package.inflatedBytes(); }, "of inflated XML"));
  builder.setDateSystem(workbook.dateSystem);
  if (!workbook.sharedStringsPart.empty()) readXlsxSharedStrings(package, workbook.sharedStringsPart, builder, scan);
  // Counted after the shared strings and before the cells, so that strings the cell read may add
  // are left out of it.
  const std::size_t sharedCount = builder.stringCount();
  try {
    readXlsxCells(package, first->part, sharedCount, workbook.dateSystem, builder, scan);
  } catch (const OpenError& e) {
    // With the prefix reading() adds, the message names the file, then the sheet, then the reason.
    // Other exceptions pass through to reading() as they are.
    throw OpenError("sheet \"" + first->name + "\": " + e.what());
  }
  return std::move(builder).finish();
}

// Names must match exactly, case included, and the first match decides: a later sheet of the same
// name is not looked at.
std::vector<MergedRange> mergedRangesOf(const XlsxPackage& package, const XlsxWorkbook& workbook,
                                        const std::string& sheetName) {
  for (const XlsxSheetEntry& sheet : workbook.sheets) {
    if (sheet.name != sheetName) continue;
    if (sheet.kind != XlsxSheetKind::Worksheet) {
      throw OpenError("sheet \"" + sheetName + "\" is not a worksheet, so it has no merged cells");
    }
    return readXlsxMergeCells(package, sheet.part);
  }
  std::string names;
  // The separator also opens the quote, so sheets A and B give "A", "B".
  for (const XlsxSheetEntry& sheet : workbook.sheets) names += (names.empty() ? "\"" : ", \"") + sheet.name + "\"";
  throw OpenError("the workbook has no sheet named \"" + sheetName +
                  "\" (its sheets: " + (names.empty() ? "none" : names) + ")");
}

// Runs a read and gives every failure the file's name; an allocation that
// fails on a hostile file is a failure of the file, not a crash.
template <class Fn>
auto reading(const std::string& what, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const OpenError& e) {
    throw OpenError("cannot read " + what + ": " + e.what());
  } catch (const std::bad_alloc&) {
    throw OpenError("cannot read " + what + ": it needs " + outOfMemoryReason());
  } catch (const std::length_error&) {
    // The standard strings and vectors throw length_error when asked to grow beyond their
    // max_size, before any allocation is tried.
    throw OpenError("cannot read " + what + ": it holds more than a workbook can");
  }
}

Sheet firstSheetOf(const XlsxPackage& package, XlsxScan scan) {
  return firstSheetOf(package, readXlsxWorkbook(package), scan);
}

std::vector<MergedRange> mergedRangesOf(const XlsxPackage& package, const std::string& sheetName) {
  return mergedRangesOf(package, readXlsxWorkbook(package), sheetName);
}

}  // namespace

XlsxScan chosenXlsxScan() { return readerSetting().scan; }

std::optional<std::string> readerSettingProblem() { return readerSetting().problem; }

Sheet readXlsxFirstSheet(const std::string& path, XlsxScan scan) {
  return reading(quotedPath(path), [&] { return firstSheetOf(XlsxPackage::openFile(path), scan); });
}

std::vector<MergedRange> readXlsxMergedRanges(const std::string& path, const std::string& sheetName) {
  return reading(quotedPath(path), [&] { return mergedRangesOf(XlsxPackage::openFile(path), sheetName); });
}

Sheet readXlsxFirstSheetFromBuffer(std::string_view bytes, XlsxScan scan) {
  return reading("the workbook", [&] { return firstSheetOf(XlsxPackage::openBuffer(bytes), scan); });
}

std::vector<MergedRange> readXlsxMergedRangesFromBuffer(std::string_view bytes, const std::string& sheetName) {
  return reading("the workbook", [&] { return mergedRangesOf(XlsxPackage::openBuffer(bytes), sheetName); });
}

std::vector<std::string> readXlsxSheetNames(const std::string& path) {
  return reading(quotedPath(path), [&] {
    std::vector<std::string> names;
    // The range binds to a member of the temporary workbook, which keeps that workbook alive
    // through the loop. Sheets of every kind are listed, not only worksheets.
    for (const XlsxSheetEntry& sheet : readXlsxWorkbook(XlsxPackage::openFile(path)).sheets) {
      names.push_back(sheet.name);
    }
    return names;
  });
}

struct XlsxFile::Opened {
  XlsxPackage package;
  XlsxWorkbook workbook;
};

XlsxFile::XlsxFile(const std::string& path)
    : m_path(path), m_opened(reading(quotedPath(path), [&] {
        // The workbook is parsed while the package is still a local; both then move into Opened
        // together. If either step throws, no XlsxFile comes to exist.
        XlsxPackage package = XlsxPackage::openFile(path);
        XlsxWorkbook workbook = readXlsxWorkbook(package);
        return std::make_unique<Opened>(Opened{std::move(package), std::move(workbook)});
      })) {}

// Defaulted here, where Opened is a complete type, as destroying it requires. A moved-from
// XlsxFile has given its package away and must not be read.
XlsxFile::XlsxFile(XlsxFile&&) noexcept = default;
XlsxFile::~XlsxFile() = default;

// Each call reads the shared strings and the cells again; only the opened package and the parsed
// workbook are reused. The scan comes from the environment setting, not from the caller.
Sheet XlsxFile::firstSheet() const {
  return reading(quotedPath(m_path),
                 [&] { return firstSheetOf(m_opened->package, m_opened->workbook, chosenXlsxScan()); });
}

std::vector<MergedRange> XlsxFile::mergedRanges(const std::string& sheetName) const {
  return reading(quotedPath(m_path), [&] { return mergedRangesOf(m_opened->package, m_opened->workbook, sheetName); });
}

}  // namespace ratedesk
