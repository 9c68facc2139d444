#include "sheets/xls/biff_stream_reader.h"

#include <memory>
#include <optional>
#include <utility>

#include "sheets/errors.h"
#include "sheets/sheet_budget.h"
#include "sheets/xls/biff_records.h"
#include "sheets/xls/compound_file.h"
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

// The sheet types of a BIFF2 to BIFF4 BOF record.
constexpr std::uint16_t kWorksheet = 0x0010;
constexpr std::uint16_t kChart = 0x0020;
constexpr std::uint16_t kMacroSheet = 0x0040;
constexpr std::uint16_t kWorkbook = 0x0100;  // BIFF4: the globals of sheets bound into one stream
constexpr std::uint16_t kDefaultCodePage = 1252;

// A BOF record's data: 2 bytes of version, 2 of sheet type (BIFF3 and 4 add
// 2 more); a writer may add a few.
constexpr std::size_t kShortestBof = 4;
constexpr std::size_t kLongestBof = 16;

// BIFF2 cell records hold 3 bytes of cell attributes after row and column,
// the BIFF3 and BIFF4 ones a 2-byte XF index: their values start here.
constexpr std::size_t kBiff2Value = 7;
constexpr std::size_t kBiff3Value = 6;

bool isOldBof(std::uint16_t type) {
  return type == record::kBofBiff2 || type == record::kBofBiff3 || type == record::kBofBiff4;
}

bool isBof(std::uint16_t type) { return isOldBof(type) || type == record::kBof; }

// Records that may stand between a FORMULA and the STRING holding its text.
bool mayPrecedeString(std::uint16_t type) {
  return type == record::kString || type == record::kStringBiff2 || type == record::kArray ||
         type == record::kArrayBiff2 || type == record::kTable || type == record::kTableBiff2 ||
         type == record::kTable2Biff2 || type == record::kContinue;
}

const char* versionName(std::uint16_t bof) {
  return bof == record::kBofBiff2 ? "Excel 2.x" : bof == record::kBofBiff3 ? "Excel 3.0" : "Excel 4.0";
}

class StreamReader {
 public:
  explicit StreamReader(const ByteSource& source)
      : m_records(source),
        m_builder(kBudgetPerBiffByte, [size = source.size()] { return size; }, "in the file") {}

  Sheet read() {
    readBof();
    Record r;
    for (;;) {
      if (!m_records.next(r)) throw OpenError("the worksheet is cut off: it ends without its EOF record");
      if (m_pendingString && !mayPrecedeString(r.type)) {
        throw OpenError("the formula at " + cellName(m_pendingString->first, m_pendingString->second) +
                        " has a text result, but no STRING record holds it");
      }
      if (r.type == record::kEof) break;
      readRecord(r);
    }
    // What follows the EOF record (padding, another program's data) is no part of the sheet.
    m_builder.setDateSystem(m_dates);
    return std::move(m_builder).finish();
  }

 private:
  void readBof();
  void readRecord(const Record& r);
  void skipSubstream();
  void setLabel(const Record& r, std::size_t at, int lengthBytes);
  void setBoolErr(const Record& r, std::size_t at);
  void setFormula(const Record& r, std::size_t at);
  void setString(const Record& r, int lengthBytes);
  std::string readText(const Record& r, std::size_t at, int lengthBytes);

  RecordReader m_records;
  BudgetedSheetBuilder m_builder;
  std::uint16_t m_codePage = kDefaultCodePage;
  std::unique_ptr<CodepageText> m_text;  // made for the first text, in the code page then known
  DateSystem m_dates = DateSystem::D1900;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> m_pendingString;  // a formula's cell awaiting its STRING
};

void StreamReader::readBof() {
  Record r;
  if (!m_records.next(r) || !isOldBof(r.type)) {
    throw OpenError("the file does not begin with the BOF record of an Excel 2.x to 4.0 worksheet");
  }
  need(r, kShortestBof);
  const std::uint16_t type = u16At(r.data, 2);
  const std::string version = versionName(r.type);
  switch (type) {
    case kWorksheet:
      return;
    case kWorkbook:
      if (r.type == record::kBofBiff4) {
        throw OpenError("the file is an Excel 4.0 workbook (several sheets bound into one file), which is not read; "
                        "open it in Excel and save it as an Excel 97-2003 or later workbook");
      }
      throw OpenError("the file is an " + version + " workspace, which holds no sheet");
    case kChart:
      throw OpenError("the file is an " + version + " chart, not a worksheet");
    case kMacroSheet:
      throw OpenError("the file is an " + version + " macro sheet, not a worksheet");
    default:
      throw OpenError("the file's BOF record gives the unknown sheet type " + std::to_string(type));
  }
}

void StreamReader::skipSubstream() {
  // Each record takes at least its header, so this ends with the stream.
  Record r;
  for (std::size_t depth = 1; depth > 0;) {
    if (!m_records.next(r)) throw OpenError("an embedded chart or sheet ends without its EOF record");
    if (isBof(r.type)) ++depth;
    if (r.type == record::kEof) --depth;
  }
}

void StreamReader::readRecord(const Record& r) {
  switch (r.type) {
    case record::kFilePass:
      throw OpenError(biff::kPasswordProtected);
    case record::kCodePage:
      need(r, 2);
      m_codePage = u16At(r.data, 0);
      m_text.reset();
      return;
    case record::kDateMode:
      need(r, 2);
      m_dates = u16At(r.data, 0) != 0 ? DateSystem::D1904 : DateSystem::D1900;
      return;
    case record::kBofBiff2:
    case record::kBofBiff3:
    case record::kBofBiff4:
    case record::kBof:
      skipSubstream();
      return;
    case record::kIntegerBiff2:
      need(r, kBiff2Value + 2);
      m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), u16At(r.data, kBiff2Value));
      return;
    case record::kNumberBiff2:
      need(r, kBiff2Value + 8);
      m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), f64At(r.data, kBiff2Value));
      return;
    case record::kNumber:
      need(r, kBiff3Value + 8);
      m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), f64At(r.data, kBiff3Value));
      return;
    case record::kRk:
      need(r, kBiff3Value + 4);
      m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), biff::rkNumber(u32At(r.data, kBiff3Value)));
      return;
    case record::kLabelBiff2:
      setLabel(r, kBiff2Value, 1);
      return;
    case record::kLabel:
      setLabel(r, kBiff3Value, 2);
      return;
    case record::kBoolErrBiff2:
      setBoolErr(r, kBiff2Value);
      return;
    case record::kBoolErr:
      setBoolErr(r, kBiff3Value);
      return;
    case record::kFormula:  // the BIFF2 FORMULA
      setFormula(r, kBiff2Value);
      return;
    case record::kFormulaBiff3:
    case record::kFormulaBiff4:
      setFormula(r, kBiff3Value);
      return;
    case record::kStringBiff2:
      setString(r, 1);
      return;
    case record::kString:
      setString(r, 2);
      return;
    default:
      return;  // BLANK among them: formatting alone adds no cell
  }
}

void StreamReader::setLabel(const Record& r, std::size_t at, int lengthBytes) {
  need(r, at);
  std::string text = readText(r, at, lengthBytes);
  m_builder.setText(u16At(r.data, 0), u16At(r.data, 2), std::move(text));
}

void StreamReader::setBoolErr(const Record& r, std::size_t at) {
  // The value, then whether it is an error code rather than a boolean.
  need(r, at + 2);
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t col = u16At(r.data, 2);
  if (r.data[at + 1] != 0) {
    m_builder.setError(row, col, r.data[at]);
  } else {
    m_builder.setBoolean(row, col, r.data[at] != 0);
  }
}

void StreamReader::setFormula(const Record& r, std::size_t at) {
  need(r, at + 8);
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t col = u16At(r.data, 2);
  if (biff::storeFormulaResult(m_builder, row, col, r.data.subspan(at, 8))) m_pendingString = {row, col};
}

void StreamReader::setString(const Record& r, int lengthBytes) {
  if (!m_pendingString) return;  // a STRING of no formula's: nothing to fill
  const auto [row, col] = *m_pendingString;
  m_pendingString.reset();
  m_builder.setText(row, col, readText(r, 0, lengthBytes));
}

std::string StreamReader::readText(const Record& r, std::size_t at, int lengthBytes) {
  need(r, at);
  if (!m_text) m_text = std::make_unique<CodepageText>(m_codePage);
  DataCursor cursor(r.data.subspan(at), "the " + biff::recordName(r.type) + " record at offset " +
                                            std::to_string(r.offset));
  std::string text;
  cursor.byteString(lengthBytes, *m_text, text);
  return text;
}

}  // namespace

bool startsBiffStream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || !isOldBof(u16At(bytes, 0))) return false;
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
