#include "sheets/xls/biff_stream_reader.h"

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
using biff::need;
using biff::Record;
using biff::RecordReader;
namespace record = biff::record;

// The sheet types of a BIFF2 to BIFF4 BOF record.
constexpr std::uint16_t kWorksheet = 0x0010;
constexpr std::uint16_t kChart = 0x0020;
constexpr std::uint16_t kMacroSheet = 0x0040;
constexpr std::uint16_t kWorkbook = 0x0100;  // BIFF4: the globals of sheets bound into one stream

// A BOF record's data: 2 bytes of version, 2 of sheet type (BIFF3 and 4 add
// 2 more); a writer may add a few.
constexpr std::size_t kShortestBof = 4;
constexpr std::size_t kLongestBof = 16;

// BIFF2 cell records hold 3 bytes of cell attributes after row and column,
// the BIFF3 and BIFF4 ones a 2-byte XF index: their values start here.
constexpr std::size_t kBiff2Value = 7;
constexpr std::size_t kBiff3Value = 6;

const char* versionName(std::uint16_t bof) {
  return bof == record::kBofBiff2 ? "Excel 2.x" : bof == record::kBofBiff3 ? "Excel 3.0" : "Excel 4.0";
}

class StreamReader {
 public:
  explicit StreamReader(const ByteSource& source)
      : m_records(source),
        m_builder(SheetBudget(
            kBudgetPerBiffByte, [size = source.size()] { return size; }, "in the file")),
        m_cells(m_records, m_builder, biff::Format::Biff2To4) {}

  Sheet read() {
    readBof();
    Record r;
    for (;;) {
      if (!m_records.next(r)) throw OpenError("the worksheet is cut off: it ends without its EOF record");
      m_cells.checkPendingString(r);
      if (r.type == record::kEof) break;
      readRecord(r);
    }
    // What follows the EOF record (padding, another program's data) is no part of the sheet.
    return std::move(m_builder).finish();
  }

 private:
  void readBof();
  void readRecord(const Record& r);

  RecordReader m_records;
  SheetBuilder m_builder;
  CellDecoder m_cells;
};

void StreamReader::readBof() {
  Record r;
  if (!m_records.next(r) || !record::isOldBof(r.type)) {
    throw OpenError("the file does not begin with the BOF record of an Excel 2.x to 4.0 worksheet");
  }
  need(r, kShortestBof);
  const std::uint16_t type = u16At(r.data, 2);
  const std::string version = versionName(r.type);
  switch (type) {
    case kWorksheet: return;
    case kWorkbook:
      if (r.type == record::kBofBiff4) {
        throw OpenError(
            "the file is an Excel 4.0 workbook (several sheets bound into one file), which is not read; "
            "open it in Excel and save it as an Excel 97-2003 or later workbook");
      }
      throw OpenError("the file is an " + version + " workspace, which holds no sheet");
    case kChart: throw OpenError("the file is an " + version + " chart, not a worksheet");
    case kMacroSheet: throw OpenError("the file is an " + version + " macro sheet, not a worksheet");
    default: throw OpenError("the file's BOF record gives the unknown sheet type " + std::to_string(type));
  }
}

void StreamReader::readRecord(const Record& r) {
  if (m_cells.setting(r)) return;
  switch (r.type) {
    case record::kBofBiff2:
    case record::kBofBiff3:
    case record::kBofBiff4:
    case record::kBof: m_cells.skipSubstream(); break;
    case record::kIntegerBiff2: m_cells.integer(r, kBiff2Value); break;
    case record::kNumberBiff2: m_cells.number(r, kBiff2Value); break;
    case record::kNumber: m_cells.number(r, kBiff3Value); break;
    case record::kRk: m_cells.rk(r, kBiff3Value); break;
    case record::kLabelBiff2: m_cells.label(r, kBiff2Value, 1); break;
    case record::kLabel: m_cells.label(r, kBiff3Value, 2); break;
    case record::kBoolErrBiff2: m_cells.boolErr(r, kBiff2Value); break;
    case record::kBoolErr: m_cells.boolErr(r, kBiff3Value); break;
    case record::kFormula:  // the BIFF2 FORMULA
      m_cells.formula(r, kBiff2Value);
      break;
    case record::kFormulaBiff3:
    case record::kFormulaBiff4: m_cells.formula(r, kBiff3Value); break;
    case record::kStringBiff2: m_cells.string(r, 1); break;
    case record::kString: m_cells.string(r, 2); break;
    default: break;  // BLANK among them: formatting alone adds no cell
  }
}

}  // namespace

bool startsBiffStream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || !record::isOldBof(u16At(bytes, 0))) return false;
  const std::uint16_t length = u16At(bytes, 2);
  const std::uint16_t type = u16At(bytes, 6);
  return length >= kShortestBof && length <= kLongestBof &&
         (type == kWorksheet || type == kChart || type == kMacroSheet || type == kWorkbook);
}

Sheet readBiffStreamSheet(const std::string& path) {
  try {
    const FileSource source(path);
    return StreamReader(source).read();
  } catch (const OpenError& e) {
    throw OpenError("cannot read " + quotedPath(path) + ": " + e.what());
  }
}

Sheet readBiffStreamSheet(std::span<const std::uint8_t> bytes) {
  const BufferSource source(bytes);
  return StreamReader(source).read();
}

}  // namespace ratedesk
