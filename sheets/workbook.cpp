/*
 * Tells a workbook's format from its first bytes and hands the path to the matching reader. The
 * free functions detect the format on each call. A Workbook detects it once, in its constructor,
 * and for an .xlsx package keeps one XlsxFile that serves both of its methods; for the other
 * formats, firstSheet goes back to the path each time it is called.
 */
#include "sheets/workbook.h"

#include <algorithm>
#include <array>
#include <span>

#include "sheets/errors.h"
#include "sheets/parallel/thread_budget.h"
#include "sheets/platform/regular_file.h"
#include "sheets/text/shown_text.h"
#include "sheets/xls/biff_stream_reader.h"
#include "sheets/xls/xls_reader.h"
#include "sheets/xlsx/xlsx_reader.h"

namespace ratedesk {

WorkbookFormat detectFormat(const std::string& path) {
  if (path.empty()) throw OpenError("no file was chosen");
  // A switch of the reading path or of the threads that is set wrong fails
  // every read: the clerk asked for a read that would not be made.
  for (const auto& problem : {readerSettingProblem(), threadSettingProblem()}) {
    // The settings are checked before the file is touched, so a wrong one is reported even when
    // the file is missing too.
    if (problem) throw OpenError("cannot read " + quotedPath(path) + ": " + *problem);
  }
  std::array<unsigned char, 8> head{};
  std::size_t got = 0;
  try {
    const RegularFile file(path);
    // A file shorter than eight bytes leaves the rest of head zero, so the tests below look at got
    // as well as at the bytes.
    got = file.readAt(0, head.size(), head.data());
  } catch (const OpenError& e) {
    throw OpenError("cannot open " + quotedPath(path) + ": " + e.what());
  }
  static constexpr std::array<unsigned char, 4> kZip = {'P', 'K', 3, 4};
  static constexpr std::array<unsigned char, 8> kCompound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got >= kZip.size() && std::equal(kZip.begin(), kZip.end(), head.begin())) return WorkbookFormat::Xlsx;
  if (got == kCompound.size() && head == kCompound) return WorkbookFormat::Xls;
  if (startsBiffStream(std::span<const unsigned char>(head.data(), got))) return WorkbookFormat::XlsStream;
  if (got == 0) throw OpenError(quotedPath(path) + " is empty, not a workbook");
  throw OpenError(quotedPath(path) + " is not an Excel workbook (neither .xlsx nor .xls content)");
}

namespace {

Sheet readFirstSheet(const std::string& path, WorkbookFormat format) {
  switch (format) {
    case WorkbookFormat::Xlsx: return readXlsxFirstSheet(path);
    case WorkbookFormat::Xls: return readXlsFirstSheet(path);
    case WorkbookFormat::XlsStream: return readBiffStreamSheet(path);
  }
  throw OpenError("unknown workbook format");
}

[[noreturn]] void noMergedRanges(const std::string& path) {
  throw OpenError(quotedPath(path) + " is a legacy .xls workbook; its merged cells can only be read from .xlsx");
}

}  // namespace

Sheet openFirstSheet(const std::string& path) { return readFirstSheet(path, detectFormat(path)); }

std::vector<MergedRange> mergedRanges(const std::string& path, const std::string& sheetName) {
  // Both legacy formats are refused here, before the sheet name is looked at.
  if (detectFormat(path) != WorkbookFormat::Xlsx) noMergedRanges(path);
  return readXlsxMergedRanges(path, sheetName);
}

Workbook::Workbook(const std::string& path) : m_path(path), m_format(detectFormat(path)) {
  // A null m_xlsx marks a legacy format from here on; both methods choose by it.
  if (m_format == WorkbookFormat::Xlsx) m_xlsx = std::make_unique<XlsxFile>(path);
}

// Defaulted here and not in the header, where XlsxFile is only declared: unique_ptr needs the
// complete type to delete it.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Sheet Workbook::firstSheet() const { return m_xlsx ? m_xlsx->firstSheet() : readFirstSheet(m_path, m_format); }

std::vector<MergedRange> Workbook::mergedRanges(const std::string& sheetName) const {
  if (!m_xlsx) noMergedRanges(m_path);
  return m_xlsx->mergedRanges(sheetName);
}

}  // namespace ratedesk
