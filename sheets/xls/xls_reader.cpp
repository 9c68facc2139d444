#include "sheets/xls/xls_reader.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>

#include "sheets/xls/biff_records.h"
#include "sheets/xls/compound_file.h"
#include "sheets/errors.h"
#include "sheets/sheet_budget.h"
#include "sheets/xls/little_endian.h"
#include "sheets/xls/xls_text.h"
#include "sheets/shown_text.h"

namespace ratedesk {

namespace {

using biff::DataCursor;
using biff::need;
using biff::Record;
using biff::RecordReader;
namespace record = biff::record;

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kWorksheetSubstream = 0x0010;
constexpr std::uint8_t kWorksheetSheet = 0;
constexpr std::uint16_t kDefaultCodePage = 1252;
// The smallest record that holds one cell (RK, LABELSST), for size hints.
constexpr std::uint64_t kSmallestCellRecord = 14;

const char* const kEncryptedPackage =
    "the workbook is password-protected (an encrypted Excel 2007 or later workbook); open it in Excel, remove the "
    "password and save it again";

// Records that may stand between a FORMULA and the STRING holding its text.
bool mayPrecedeString(std::uint16_t type) {
  return type == record::kString || type == record::kShrFmla || type == record::kArray || type == record::kTable ||
         type == record::kContinue;
}

class WorkbookReader {
 public:
  explicit WorkbookReader(const CompoundStream& stream)
      : m_records(stream),
        m_builder(kBudgetPerBiffByte, [size = stream.size()] { return size; }, "in its workbook stream") {}

  Sheet readFirstSheet() {
    readWorksheet(readGlobals());
    m_builder.setDateSystem(m_dates);
    return std::move(m_builder).finish();
  }

 private:
  std::uint64_t readGlobals();
  void readSst(const Record& r);
  void skipSubstream();
  void readWorksheet(std::uint64_t offset);
  void reserveFor(const Record& r);
  void readCell(const Record& r);
  void readMulRk(const Record& r);
  void readFormula(const Record& r, std::uint32_t row, std::uint32_t col);
  std::string readText(DataCursor& cursor);

  RecordReader m_records;
  BudgetedSheetBuilder m_builder;
  bool m_biff8 = true;
  std::uint16_t m_codePage = kDefaultCodePage;
  std::unique_ptr<CodepageText> m_codePageText;  // Excel 5/95 only
  DateSystem m_dates = DateSystem::D1900;
  std::uint32_t m_sstCount = 0;
  bool m_reserved = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> m_pendingString;  // a formula's cell awaiting its STRING
};

std::uint64_t WorkbookReader::readGlobals() {
  Record r;
  if (!m_records.next(r)) throw OpenError("the workbook stream is empty");
  if (r.type == record::kBofBiff2 || r.type == record::kBofBiff3 || r.type == record::kBofBiff4) {
    throw OpenError("the workbook stream holds the records of an Excel 2, 3 or 4 sheet, which such a sheet keeps as a "
                    "file of its own, never inside a compound file");
  }
  if (r.type != record::kBof) throw OpenError("the workbook stream does not begin with a BOF record");
  need(r, 4);
  const std::uint16_t version = u16At(r.data, 0);
  if (version != kBiff8 && version != kBiff5) {
    throw OpenError("the workbook's records are of BIFF version " + std::to_string(version >> 8) +
                    ", not those of Excel 5 to 2003");
  }
  m_biff8 = version == kBiff8;
  if (u16At(r.data, 2) != kGlobalsSubstream) {
    throw OpenError("the workbook stream does not begin with the workbook's global records");
  }
  std::optional<std::uint32_t> firstWorksheet;
  for (;;) {
    if (!m_records.next(r)) throw OpenError("the workbook's global records end without their EOF record");
    switch (r.type) {
      case record::kFilePass:
        throw OpenError(biff::kPasswordProtected);
      case record::kCodePage:
        need(r, 2);
        m_codePage = u16At(r.data, 0);
        break;
      case record::kDateMode:
        need(r, 2);
        m_dates = u16At(r.data, 0) != 0 ? DateSystem::D1904 : DateSystem::D1900;
        break;
      case record::kBoundSheet:
        need(r, 6);
        if (!firstWorksheet && r.data[5] == kWorksheetSheet) firstWorksheet = u32At(r.data, 0);
        break;
      case record::kSst:
        if (m_biff8) readSst(r);
        break;
      case record::kBof:
        skipSubstream();
        break;
      case record::kEof:
        if (!firstWorksheet) throw OpenError("the workbook holds no worksheet (only chart or macro sheets)");
        if (!m_biff8) m_codePageText = std::make_unique<CodepageText>(m_codePage);
        return *firstWorksheet;
      default:
        break;
    }
  }
}

void WorkbookReader::readSst(const Record& r) {
  const biff::ContinuedRecord sst = biff::readContinued(m_records, r.data);
  DataCursor cursor(sst, "the shared string table");
  cursor.u32();  // total count of uses
  // The count of strings is only an upper bound: some writers get it wrong.
  const std::uint32_t unique = cursor.u32();
  for (std::uint32_t i = 0; i < unique && !cursor.atEnd(); ++i) {
    std::string text;
    cursor.unicodeString(2, text);
    m_builder.addString(std::move(text));
    ++m_sstCount;
  }
}

void WorkbookReader::skipSubstream() {
  // Each record takes at least its header, so this ends with the stream.
  Record r;
  for (std::size_t depth = 1; depth > 0;) {
    if (!m_records.next(r)) throw OpenError("an embedded chart or sheet ends without its EOF record");
    if (r.type == record::kBof) ++depth;
    if (r.type == record::kEof) --depth;
  }
}

void WorkbookReader::readWorksheet(std::uint64_t offset) {
  m_records.seek(offset);
  Record r;
  if (!m_records.next(r) || r.type != record::kBof) {
    throw OpenError("the first worksheet's position (offset " + std::to_string(offset) + ") holds no BOF record");
  }
  need(r, 4);
  if (u16At(r.data, 2) != kWorksheetSubstream) {
    throw OpenError("the first worksheet's BOF record says it is no worksheet");
  }
  for (;;) {
    if (!m_records.next(r)) throw OpenError("the first worksheet is cut off: it ends without its EOF record");
    if (m_pendingString && !mayPrecedeString(r.type)) {
      throw OpenError("the formula at " + cellName(m_pendingString->first, m_pendingString->second) +
                      " has a text result, but no STRING record holds it");
    }
    switch (r.type) {
      case record::kEof:
        return;
      case record::kBof:
        skipSubstream();
        break;
      case record::kDimensions:
        reserveFor(r);
        break;
      default:
        readCell(r);
    }
  }
}

void WorkbookReader::reserveFor(const Record& r) {
  // A hint only, never trusted for the sheet's size: capped by what the rest
  // of the stream could hold.
  if (m_reserved || r.data.size() < (m_biff8 ? 14U : 10U)) return;
  m_reserved = true;
  const std::uint64_t rows = m_biff8 ? std::uint64_t{u32At(r.data, 4)} - std::min(u32At(r.data, 0), u32At(r.data, 4))
                                     : std::uint64_t{u16At(r.data, 2)} - std::min(u16At(r.data, 0), u16At(r.data, 2));
  const std::size_t at = m_biff8 ? 8 : 4;
  const std::uint64_t cols = std::uint64_t{u16At(r.data, at + 2)} - std::min(u16At(r.data, at), u16At(r.data, at + 2));
  const std::uint64_t room = (m_records.size() - r.offset) / kSmallestCellRecord;
  m_builder.reserveCells(static_cast<std::size_t>(std::min(rows * cols, room)));
}

std::string WorkbookReader::readText(DataCursor& cursor) {
  std::string text;
  if (m_biff8) {
    cursor.unicodeString(2, text);
  } else {
    cursor.byteString(2, *m_codePageText, text);
  }
  return text;
}

void WorkbookReader::readCell(const Record& r) {
  switch (r.type) {
    case record::kNumber:
    case record::kRk:
    case record::kLabelSst:
    case record::kLabel:
    case record::kRString:
    case record::kBoolErr:
    case record::kFormula:
      need(r, 6);
      break;
    case record::kMulRk:
      readMulRk(r);
      return;
    case record::kString:
      if (m_pendingString) {
        const biff::ContinuedRecord string = biff::readContinued(m_records, r.data);
        DataCursor cursor(string, "the STRING record at offset " + std::to_string(r.offset));
        const auto [row, col] = *m_pendingString;
        m_pendingString.reset();
        m_builder.setText(row, col, readText(cursor));
      }
      return;
    default:
      return;  // BLANK and MULBLANK among them: formatting alone adds no cell
  }
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t col = u16At(r.data, 2);
  switch (r.type) {
    case record::kNumber:
      need(r, 14);
      m_builder.setNumber(row, col, f64At(r.data, 6));
      break;
    case record::kRk:
      need(r, 10);
      m_builder.setNumber(row, col, biff::rkNumber(u32At(r.data, 6)));
      break;
    case record::kLabelSst: {
      need(r, 10);
      const std::uint32_t index = u32At(r.data, 6);
      if (index >= m_sstCount) {
        throw OpenError("the cell at " + cellName(row, col) + " refers to shared string " + std::to_string(index) +
                        ", but the table holds " + std::to_string(m_sstCount));
      }
      m_builder.setPooledText(row, col, index);
      break;
    }
    case record::kLabel:
    case record::kRString: {
      DataCursor cursor(r.data.subspan(6), "the " + biff::recordName(r.type) + " record at offset " +
                                               std::to_string(r.offset));
      m_builder.setText(row, col, readText(cursor));
      break;
    }
    case record::kBoolErr:
      need(r, 8);
      if (r.data[7] != 0) {
        m_builder.setError(row, col, r.data[6]);
      } else {
        m_builder.setBoolean(row, col, r.data[6] != 0);
      }
      break;
    case record::kFormula:
      readFormula(r, row, col);
      break;
    default:
      break;
  }
}

void WorkbookReader::readMulRk(const Record& r) {
  // Row, first column, then (format, RK) pairs, then the last column.
  need(r, 6);
  const std::size_t pairs = (r.data.size() - 6) / 6;
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t first = u16At(r.data, 2);
  const std::uint32_t last = u16At(r.data, r.data.size() - 2);
  if ((r.data.size() - 6) % 6 != 0 || last < first || last - first + 1 != pairs) {
    throw OpenError("the MULRK record at offset " + std::to_string(r.offset) + " is malformed");
  }
  for (std::size_t i = 0; i < pairs; ++i) {
    m_builder.setNumber(row, first + static_cast<std::uint32_t>(i), biff::rkNumber(u32At(r.data, 4 + 6 * i + 2)));
  }
}

void WorkbookReader::readFormula(const Record& r, std::uint32_t row, std::uint32_t col) {
  need(r, 14);
  if (biff::storeFormulaResult(m_builder, row, col, r.data.subspan(6, 8))) m_pendingString = {row, col};
}

Sheet readFirstSheet(const ByteSource& source) {
  const CompoundFile file(source);
  if (file.hasStream("EncryptionInfo") || file.hasStream("EncryptedPackage")) throw OpenError(kEncryptedPackage);
  if (!file.hasStream("Workbook") && !file.hasStream("Book")) {
    throw OpenError("the compound file holds no Excel workbook (no \"Workbook\" stream); it may be another Office "
                    "document");
  }
  const CompoundStream stream = file.openStream({"Workbook", "Book"});
  WorkbookReader reader(stream);
  return reader.readFirstSheet();
}

}  // namespace

Sheet readXlsFirstSheet(const std::string& path) {
  try {
    const FileSource source(path);
    return readFirstSheet(source);
  } catch (const OpenError& e) {
    throw OpenError("cannot read " + quotedPath(path) + ": " + e.what());
  }
}

Sheet readXlsFirstSheet(std::span<const std::uint8_t> bytes) {
  const BufferSource source(bytes);
  return readFirstSheet(source);
}

}  // namespace ratedesk
