/*
 * Reads the first worksheet of an Excel 5 to 2003 workbook. Both public functions wrap their input
 * in a ByteSource and pass it to readFirstSheet, which picks the workbook stream out of the
 * compound file and hands it to a WorkbookReader. The reader goes through the global records for
 * the version, the settings, the shared strings and the worksheet's offset, then seeks there and
 * feeds the cells to a SheetBuilder. The globals must come first: m_cells is made from their BOF,
 * and cells refer to shared strings by index.
 */
#include "sheets/xls/xls_reader.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>

#include "sheets/errors.h"
#include "sheets/sheet_budget.h"
#include "sheets/text/shown_text.h"
#include "sheets/xls/biff_cells.h"
#include "sheets/xls/biff_records.h"
#include "sheets/xls/compound_file.h"
#include "sheets/xls/little_endian.h"

namespace ratedesk {

namespace {

using biff::CellDecoder;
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
constexpr std::size_t kValue = 6;  // where a cell record's value starts, after row, column and XF index
// The smallest record that holds one cell (RK, LABELSST), for size hints.
constexpr std::uint64_t kSmallestCellRecord = 14;

const char* const kEncryptedPackage =
    "the workbook is password-protected (an encrypted Excel 2007 or later workbook); open it in Excel, remove the "
    "password and save it again";

class WorkbookReader {
 public:
  explicit WorkbookReader(const CompoundStream& stream)
      : m_records(stream),
        m_builder(SheetBudget(
            kBudgetPerBiffByte, [size = stream.size()] { return size; }, "in its workbook stream")) {}

  // finish() consumes the builder, so a reader serves one call only.
  Sheet readFirstSheet() {
    readWorksheet(readGlobals());
    return std::move(m_builder).finish();
  }

 private:
  std::uint64_t readGlobals();
  void readSst(const Record& r);
  void readWorksheet(std::uint64_t offset);
  void reserveFor(const Record& r);
  void readCell(const Record& r);
  void readLabelSst(const Record& r);
  void readMulRk(const Record& r);

  RecordReader m_records;
  SheetBuilder m_builder;
  bool m_biff8 = true;
  std::optional<CellDecoder> m_cells;  // made once the BOF gives the version
  // Strings actually added, not the count the table claims. It stays 0 for BIFF5, where the table
  // is not read.
  std::uint32_t m_sstCount = 0;
  bool m_reserved = false;
};

std::uint64_t WorkbookReader::readGlobals() {
  Record r;
  if (!m_records.next(r)) throw OpenError("the workbook stream is empty");
  if (r.type == record::kBofBiff2 || r.type == record::kBofBiff3 || r.type == record::kBofBiff4) {
    throw OpenError(
        "the workbook stream holds the records of an Excel 2, 3 or 4 sheet, which such a sheet keeps as a "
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
  // Must precede the loop below, whose first step already hands records to the decoder.
  m_cells.emplace(m_records, m_builder, m_biff8 ? biff::Format::Biff8 : biff::Format::Biff5);
  if (u16At(r.data, 2) != kGlobalsSubstream) {
    throw OpenError("the workbook stream does not begin with the workbook's global records");
  }
  std::optional<std::uint32_t> firstWorksheet;
  for (;;) {
    if (!m_records.next(r)) throw OpenError("the workbook's global records end without their EOF record");
    if (m_cells->setting(r)) continue;
    switch (r.type) {
      case record::kBoundSheet:
        need(r, 6);
        // Bytes 0 to 3 hold the sheet's stream offset and byte 5 its type. Chart and macro sheets
        // are passed over, so the first worksheet need not be the first tab; byte 4, the
        // visibility, is not looked at, so a hidden worksheet counts.
        if (!firstWorksheet && r.data[5] == kWorksheetSheet) firstWorksheet = u32At(r.data, 0);
        break;
      case record::kSst:
        if (m_biff8) readSst(r);
        break;
      // A nested substream has an EOF of its own, which would otherwise be taken for the end of
      // the globals.
      case record::kBof: m_cells->skipSubstream(); break;
      case record::kEof:
        if (!firstWorksheet) throw OpenError("the workbook holds no worksheet (only chart or macro sheets)");
        if (!m_biff8) m_cells->prepareText();
        return *firstWorksheet;
      default: break;
    }
  }
}

void WorkbookReader::readSst(const Record& r) {
  // Read record by record: the table can take megabytes.
  DataCursor cursor(m_records, r.data, "the shared string table");
  cursor.u32();  // total count of uses
  // The count of strings is only an upper bound: some writers get it wrong.
  const std::uint32_t unique = cursor.u32();
  // Each string takes 2 bytes at least, and its text about as many bytes as its records do.
  m_builder.reserveStrings(std::min<std::size_t>(unique, cursor.size() / 2), cursor.size());
  std::string text;
  // Stops at the claimed count or at the end of the data, whichever comes first, so a count that
  // is too high does no harm.
  for (std::uint32_t i = 0; i < unique && !cursor.atEnd(); ++i) {
    text.clear();
    cursor.unicodeString(2, text);
    m_builder.addString(text);
    ++m_sstCount;
  }
  // When the count is too low, data is left over after the last string read.
  cursor.skipRest();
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
    // Placed ahead of the switch so that it sees the EOF and nested BOF records as well as the
    // cells.
    m_cells->checkPendingString(r);
    switch (r.type) {
      case record::kEof: return;
      // An embedded chart brings its own BOF and EOF; without the skip, its EOF would end the
      // sheet early.
      case record::kBof: m_cells->skipSubstream(); break;
      case record::kDimensions: reserveFor(r); break;
      default: readCell(r);
    }
  }
}

void WorkbookReader::reserveFor(const Record& r) {
  // A hint only, never trusted for the sheet's size: capped by what the rest
  // of the stream could hold.
  if (m_reserved || r.data.size() < (m_biff8 ? 14U : 10U)) return;
  m_reserved = true;
  // Subtracting the smaller of first and end turns a reversed range into 0 and not a huge unsigned
  // number: first 10, end 4 gives 4 - 4. BIFF8 stores rows in 32 bits and BIFF5 in 16, which also
  // moves the columns.
  const std::uint64_t rows = m_biff8 ? std::uint64_t{u32At(r.data, 4)} - std::min(u32At(r.data, 0), u32At(r.data, 4))
                                     : std::uint64_t{u16At(r.data, 2)} - std::min(u16At(r.data, 0), u16At(r.data, 2));
  const std::size_t at = m_biff8 ? 8 : 4;
  const std::uint64_t cols = std::uint64_t{u16At(r.data, at + 2)} - std::min(u16At(r.data, at), u16At(r.data, at + 2));
  // With 14,000 bytes left this allows 1000 cells. MULRK packs cells more tightly, so the true
  // number can be higher, which a mere hint can bear.
  const std::uint64_t room = (m_records.size() - r.offset) / kSmallestCellRecord;
  m_builder.reserveCells(static_cast<std::size_t>(std::min(rows * cols, room)));
}

void WorkbookReader::readCell(const Record& r) {
  switch (r.type) {
    case record::kNumber: m_cells->number(r, kValue); break;
    case record::kRk: m_cells->rk(r, kValue); break;
    case record::kBoolErr: m_cells->boolErr(r, kValue); break;
    case record::kFormula: m_cells->formula(r, kValue); break;
    case record::kLabel:
    case record::kRString: m_cells->label(r, kValue, 2); break;
    // A STRING record holds the text result of a formula before it and has no row or column of its
    // own.
    case record::kString: m_cells->string(r, 2); break;
    case record::kLabelSst: readLabelSst(r); break;
    case record::kMulRk: readMulRk(r); break;
    default: break;  // BLANK and MULBLANK among them: formatting alone adds no cell
  }
}

// Passes on the index and not the text, which relies on readSst having added the strings in table
// order.
void WorkbookReader::readLabelSst(const Record& r) {
  m_cells->needValue(r, kValue, 4);
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t col = u16At(r.data, 2);
  const std::uint32_t index = u32At(r.data, kValue);
  if (index >= m_sstCount) {
    throw OpenError("the cell at " + cellName(row, col) + " refers to shared string " + std::to_string(index) +
                    ", but the table holds " + std::to_string(m_sstCount));
  }
  m_builder.setPooledText(row, col, index);
}

// Columns 2 to 4 make a record of 6 + 3 * 6 = 24 bytes. Pair i starts at 4 + 6 * i with a 2-byte
// format index, so the RK number of the second pair is at 12.
void WorkbookReader::readMulRk(const Record& r) {
  // Row, first column, then (format, RK) pairs, then the last column.
  need(r, 6);
  const std::size_t pairs = (r.data.size() - 6) / 6;
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t first = u16At(r.data, 2);
  const std::uint32_t last = u16At(r.data, r.data.size() - 2);
  // The test last < first is needed beside the count: with no pairs, first 5 and last 4 would wrap
  // to a count of 0 and match.
  if ((r.data.size() - 6) % 6 != 0 || last < first || last - first + 1 != pairs) {
    throw OpenError("the MULRK record at offset " + std::to_string(r.offset) + " is malformed");
  }
  for (std::size_t i = 0; i < pairs; ++i) {
    m_builder.setNumber(row, first + static_cast<std::uint32_t>(i), biff::rkNumber(u32At(r.data, 4 + 6 * i + 2)));
  }
}

Sheet readFirstSheet(const ByteSource& source) {
  const CompoundFile file(source);
  // Tested before the workbook names, since an encrypted package normally lacks them and would get
  // the vaguer message below.
  if (file.hasStream("EncryptionInfo") || file.hasStream("EncryptedPackage")) throw OpenError(kEncryptedPackage);
  if (!file.hasStream("Workbook") && !file.hasStream("Book")) {
    throw OpenError(
        "the compound file holds no Excel workbook (no \"Workbook\" stream); it may be another Office "
        "document");
  }
  // A file that holds both streams is read from "Workbook".
  const CompoundStream stream = file.openStream({"Workbook", "Book"});
  WorkbookReader reader(stream);
  return reader.readFirstSheet();
}

}  // namespace

Sheet readXlsFirstSheet(const std::string& path) {
  // The source is opened inside the try block, so failures to open the file get the path in their
  // message as well.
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
