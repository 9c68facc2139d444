// BIFF records: the record stream inside a workbook's "Workbook" (or "Book")
// stream, or the whole of an Excel 2.x to 4.0 file; the record ids these
// readers know, the strings records carry, which may run on into CONTINUE
// records, and the cached results of formulas.
//
//   RecordReader records(stream);
//   Record r;
//   while (records.next(r)) { if (r.type == record::kEof) break; ... }
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sheets/sheet.h"
#include "sheets/xls/compound_file.h"
#include "sheets/xls/xls_text.h"

namespace ratedesk::biff {

namespace record {
inline constexpr std::uint16_t kFormula = 0x0006;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kMulBlank = 0x00BE;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kDimensions = 0x0200;
inline constexpr std::uint16_t kBlank = 0x0201;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kTable = 0x0236;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kBof = 0x0809;
// The BOF records of Excel 2, 3 and 4, which kept each sheet in its own file.
inline constexpr std::uint16_t kBofBiff2 = 0x0009;
inline constexpr std::uint16_t kBofBiff3 = 0x0209;
inline constexpr std::uint16_t kBofBiff4 = 0x0409;
// The cell records of Excel 2 (cell attributes in 3 bytes, not an XF index),
// and the FORMULA records of Excel 3 and 4; their other cell records are the
// ones above.
inline constexpr std::uint16_t kBlankBiff2 = 0x0001;
inline constexpr std::uint16_t kIntegerBiff2 = 0x0002;
inline constexpr std::uint16_t kNumberBiff2 = 0x0003;
inline constexpr std::uint16_t kLabelBiff2 = 0x0004;
inline constexpr std::uint16_t kBoolErrBiff2 = 0x0005;
inline constexpr std::uint16_t kStringBiff2 = 0x0007;
inline constexpr std::uint16_t kArrayBiff2 = 0x0021;
inline constexpr std::uint16_t kTableBiff2 = 0x0036;
inline constexpr std::uint16_t kTable2Biff2 = 0x0037;
inline constexpr std::uint16_t kFormulaBiff3 = 0x0206;
inline constexpr std::uint16_t kFormulaBiff4 = 0x0406;

inline bool isOldBof(std::uint16_t type) { return type == kBofBiff2 || type == kBofBiff3 || type == kBofBiff4; }
}  // namespace record

// Why a workbook with a FILEPASS record is refused.
inline constexpr const char* kPasswordProtected =
    "the workbook is password-protected; open it in Excel, remove the password and save it again";

// The name of a record id for messages ("FORMULA"), or its hex form.
std::string recordName(std::uint16_t type);

struct Record {
  std::uint16_t type = 0;
  std::span<const std::uint8_t> data;  // valid until the reader's next call
  std::uint64_t offset = 0;            // of the record's header in the stream
};

// Throws OpenError unless the record's data hold at least n bytes: every
// record a reader looks into is checked for its length first.
[[noreturn]] void tooShort(const Record& record, std::size_t n);
inline void need(const Record& record, std::size_t n) {
  if (record.data.size() < n) tooShort(record, n);
}

// Reads records one after another through a window onto the stream (a
// compound file's stream, or a whole file).
class RecordReader {
 public:
  explicit RecordReader(const ByteSource& stream);
  std::uint64_t size() const { return m_size; }
  // Moves to a stream offset; throws OpenError past the stream's end.
  void seek(std::uint64_t offset);
  // The next record; false at the end of the stream. Throws OpenError for a
  // record cut off by the stream's end.
  bool next(Record& record);
  // The id of the record next() would give; nothing at the end of the stream.
  std::optional<std::uint16_t> peekType();
  // The data bytes and the number of the CONTINUE records next() would give
  // next, from their headers alone.
  std::pair<std::uint64_t, std::size_t> peekContinues();
  // The data lengths of those CONTINUE records, appended to lengths; false
  // when the last of them runs past the stream's end (next() would throw).
  bool peekContinueLengths(std::vector<std::size_t>& lengths);

 private:
  bool ensure(std::uint64_t at, std::size_t n);
  const ByteSource& m_stream;
  const std::uint64_t m_size;
  std::vector<std::uint8_t> m_window;
  std::uint64_t m_windowStart = 0;
  std::size_t m_windowLength = 0;
  std::uint64_t m_pos = 0;
};

// A record followed by its CONTINUE records: their data end to end, and
// where each record's data ends.
struct ContinuedRecord {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> ends;
};
// Reads the CONTINUE records that follow (the first record's data is given).
ContinuedRecord readContinued(RecordReader& records, std::span<const std::uint8_t> first);

// Reads numbers and strings from record data. Numbers run straight across
// record boundaries; the characters of a string take a fresh option byte (8 or
// 16 bits) at each boundary they cross. Every read past the data throws
// OpenError naming `what`.
class DataCursor {
 public:
  DataCursor(std::span<const std::uint8_t> bytes, std::string what);
  DataCursor(const ContinuedRecord& record, std::string what);
  // The record whose data is first and the CONTINUE records that follow it,
  // read from records as the cursor reaches them: a string table of many
  // megabytes is never held whole. Throws OpenError as readContinued does
  // for a CONTINUE record cut off by the stream's end.
  DataCursor(RecordReader& records, std::span<const std::uint8_t> first, std::string what);
  DataCursor(const DataCursor&) = delete;
  DataCursor& operator=(const DataCursor&) = delete;

  // Reads past the CONTINUE records the cursor has not reached, so that the
  // records' next() gives the record after them (when reading from records).
  void skipRest();

  bool atEnd() const { return m_pos >= m_size; }
  // The bytes of all the data.
  std::size_t size() const { return m_size; }
  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  void skip(std::uint64_t n);
  // A BIFF8 string: its length (1 or 2 bytes), option byte, rich-text and
  // phonetic runs (skipped) and characters, appended to out as UTF-8.
  void unicodeString(int lengthBytes, std::string& out);
  // An Excel 5/95 string: its length (1 or 2 bytes) and bytes in the code page.
  void byteString(int lengthBytes, CodepageText& codePage, std::string& out);

 private:
  // Throws unless n more bytes follow, and makes them readable at bytes().
  void need(std::uint64_t n);
  void load(std::size_t end);
  const std::uint8_t* bytes() const { return m_bytes + (m_pos - m_base); }
  void characters(std::size_t count, bool wide, std::string& out);
  // The data, all of it or (from records) the stretch from m_base to
  // m_loaded, and the size of all of it.
  const std::uint8_t* m_bytes = nullptr;
  std::size_t m_base = 0;
  std::size_t m_loaded = 0;
  std::size_t m_size = 0;
  std::size_t m_singleEnd = 0;
  std::span<const std::size_t> m_ends;  // where each record's data ends
  std::size_t m_segment = 0;
  std::size_t m_pos = 0;
  std::string m_what;
  // Reading from records: the records not yet reached, the stretch held, and
  // the ends of all records.
  RecordReader* m_records = nullptr;
  std::size_t m_segmentsRead = 0;
  std::vector<std::uint8_t> m_held;
  std::vector<std::size_t> m_ownEnds;
  ContinuedRecord m_all;
};

// Stores the cached result of the formula at (row, col), the 8 bytes
// `result`: a number, unless the last two bytes are FFFF; then the first
// tells a text, a boolean, an error or the empty text. A text is held by a
// STRING record that follows the FORMULA: for it nothing is stored and true
// is returned. Throws OpenError for a result of unknown kind.
bool storeFormulaResult(SheetBuilder& builder, std::uint32_t row, std::uint32_t col,
                        std::span<const std::uint8_t> result);

// The number an RK value stands for: a 30-bit integer or the high 30 bits of
// a double, divided by 100 when its lowest bit says so.
inline double rkNumber(std::uint32_t rk) {
  const double value = (rk & 0x02) != 0 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                                        : std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCU} << 32);
  // Divided, not multiplied by 0.01: that is the number Excel means.
  return (rk & 0x01) != 0 ? value / 100.0 : value;
}

}  // namespace ratedesk::biff
