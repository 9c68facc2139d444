/*
 * Reads the record stream through one sliding window and decodes the numbers and strings inside
 * records. RecordReader hands out spans into its window, so a later call on it, even a peek, can
 * overwrite a record's data; code that goes on to CONTINUE records therefore copies the first
 * record's bytes before it touches the reader. DataCursor treats a record and its CONTINUE records
 * as one run of bytes, held whole or loaded piece by piece, and keeps the record ends because a
 * string may change its character width there. A cursor that loads from a RecordReader shares its
 * position, so nothing else may move the reader until skipRest() has run.
 */
#include "sheets/xls/biff_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sheets/errors.h"
#include "sheets/xls/little_endian.h"

namespace ratedesk::biff {

namespace {

// Big enough for the longest record (4 + 65535 bytes) and for few reads.
constexpr std::size_t kWindow = std::size_t{256} << 10;
// Type and data length, 2 bytes each, low byte first; the length does not count the header.
constexpr std::size_t kHeader = 4;

}  // namespace

std::string recordName(std::uint16_t type) {
  // clang-format off
  static constexpr std::pair<std::uint16_t, const char*> kNames[] = {
      {record::kFormula, "FORMULA"},   {record::kEof, "EOF"},           {record::kDateMode, "DATEMODE"},
      {record::kFilePass, "FILEPASS"}, {record::kContinue, "CONTINUE"}, {record::kCodePage, "CODEPAGE"},
      {record::kBoundSheet, "BOUNDSHEET"}, {record::kMulRk, "MULRK"},   {record::kMulBlank, "MULBLANK"},
      {record::kRString, "RSTRING"},   {record::kSst, "SST"},           {record::kLabelSst, "LABELSST"},
      {record::kDimensions, "DIMENSIONS"}, {record::kBlank, "BLANK"},   {record::kNumber, "NUMBER"},
      {record::kLabel, "LABEL"},       {record::kBoolErr, "BOOLERR"},   {record::kString, "STRING"},
      {record::kArray, "ARRAY"},       {record::kRk, "RK"},             {record::kShrFmla, "SHRFMLA"},
      {record::kBof, "BOF"},
      {record::kBofBiff2, "BOF"},      {record::kBofBiff3, "BOF"},      {record::kBofBiff4, "BOF"},
      {record::kBlankBiff2, "BLANK"},  {record::kIntegerBiff2, "INTEGER"}, {record::kNumberBiff2, "NUMBER"},
      {record::kLabelBiff2, "LABEL"},  {record::kBoolErrBiff2, "BOOLERR"}, {record::kStringBiff2, "STRING"},
      {record::kFormulaBiff3, "FORMULA"}, {record::kFormulaBiff4, "FORMULA"},
  };
  // clang-format on
  for (const auto& [id, name] : kNames) {
    if (id == type) return name;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(type));
  return buf;
}

void tooShort(const Record& r, std::size_t n) {
  throw OpenError("the " + recordName(r.type) + " record at offset " + std::to_string(r.offset) + " holds " +
                  std::to_string(r.data.size()) + " bytes, fewer than the " + std::to_string(n) + " it needs");
}

RecordReader::RecordReader(const ByteSource& stream)
    : m_stream(stream),
      m_size(stream.size()),
      m_window(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, m_size))) {}

void RecordReader::seek(std::uint64_t offset) {
  if (offset > m_size) {
    throw OpenError("a record position (" + std::to_string(offset) + ") lies past the end of the workbook stream (" +
                    std::to_string(m_size) + " bytes)");
  }
  // An offset equal to m_size is accepted, and next() then reports the end. The window is left
  // alone until ensure() needs other bytes.
  m_pos = offset;
}

// Makes n bytes from stream offset at readable in the window, or returns false with the window
// untouched when the stream does not hold them.
bool RecordReader::ensure(std::uint64_t at, std::size_t n) {
  if (at >= m_windowStart && at + n <= m_windowStart + m_windowLength) return true;
  if (at > m_size || n > m_size - at) return false;
  const std::uint64_t left = m_size - at;
  // Refilled from at on, which drops what lay before. At least n bytes come in: the window holds
  // 256 KiB or the whole stream, and n is at most 4 + 65535.
  m_windowLength = static_cast<std::size_t>(std::min<std::uint64_t>(m_window.size(), left));
  m_windowStart = at;
  m_stream.read(at, m_windowLength, m_window.data());
  return true;
}

bool RecordReader::next(Record& record) {
  if (m_pos >= m_size) return false;
  if (!ensure(m_pos, kHeader)) {
    throw OpenError("the workbook stream ends inside a record header at offset " + std::to_string(m_pos));
  }
  const std::uint8_t* head = m_window.data() + (m_pos - m_windowStart);
  const auto type = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
  const auto length = static_cast<std::size_t>(head[2] | (head[3] << 8));
  // This may refill the window and leave head pointing at other bytes, so type and length are
  // taken out first and the data pointer is computed afresh below.
  if (!ensure(m_pos, kHeader + length)) {
    throw OpenError("the workbook stream is cut off: its " + recordName(type) + " record at offset " +
                    std::to_string(m_pos) + " runs past the end");
  }
  record.type = type;
  record.offset = m_pos;
  record.data = std::span<const std::uint8_t>(m_window.data() + (m_pos - m_windowStart) + kHeader, length);
  m_pos += kHeader + length;
  return true;
}

std::optional<std::uint16_t> RecordReader::peekType() {
  // With 1 to 3 bytes left this gives nothing as well, whereas next() throws there.
  if (!ensure(m_pos, kHeader)) return std::nullopt;
  const std::uint8_t* head = m_window.data() + (m_pos - m_windowStart);
  return static_cast<std::uint16_t>(head[0] | (head[1] << 8));
}

std::pair<std::uint64_t, std::size_t> RecordReader::peekContinues() {
  std::uint64_t bytes = 0;
  std::size_t count = 0;
  // Walks from header to header with a position of its own, so m_pos stays put. A last record that
  // runs past the end is still counted, after which ensure() ends the walk.
  for (std::uint64_t at = m_pos; ensure(at, kHeader); ++count) {
    const std::uint8_t* head = m_window.data() + (at - m_windowStart);
    if ((head[0] | (head[1] << 8)) != record::kContinue) break;
    const auto length = static_cast<std::size_t>(head[2] | (head[3] << 8));
    bytes += length;
    at += kHeader + length;
  }
  return {bytes, count};
}

bool RecordReader::peekContinueLengths(std::vector<std::size_t>& lengths) {
  for (std::uint64_t at = m_pos; ensure(at, kHeader);) {
    const std::uint8_t* head = m_window.data() + (at - m_windowStart);
    if ((head[0] | (head[1] << 8)) != record::kContinue) break;
    const auto length = static_cast<std::size_t>(head[2] | (head[3] << 8));
    // The header is known to fit, so the subtraction cannot wrap. A record that is cut off is not
    // added to lengths.
    if (length > m_size - at - kHeader) return false;
    lengths.push_back(length);
    at += kHeader + length;
  }
  return true;
}

ContinuedRecord readContinued(RecordReader& records, std::span<const std::uint8_t> first) {
  ContinuedRecord out;
  out.bytes.assign(first.begin(), first.end());  // before the window moves
  // Sized once: a long string table runs on through thousands of records.
  const auto [continued, count] = records.peekContinues();
  out.bytes.reserve(first.size() + continued);
  out.ends.reserve(count + 1);
  // The ends are running totals: records of 100, 50 and 20 bytes give 100, 150 and 170.
  out.ends.push_back(out.bytes.size());
  Record r;
  while (records.peekType() == record::kContinue && records.next(r)) {
    out.bytes.insert(out.bytes.end(), r.data.begin(), r.data.end());
    out.ends.push_back(out.bytes.size());
  }
  return out;
}

// Points at the caller's bytes, which must outlive the cursor. As m_loaded equals m_size, load()
// returns at once and m_base stays 0.
DataCursor::DataCursor(std::span<const std::uint8_t> bytes, std::string what)
    : m_bytes(bytes.data()),
      m_loaded(bytes.size()),
      m_size(bytes.size()),
      m_singleEnd(bytes.size()),
      m_ends(&m_singleEnd, 1),
      m_what(std::move(what)) {}

DataCursor::DataCursor(const ContinuedRecord& record, std::string what)
    : m_bytes(record.bytes.data()),
      m_loaded(record.bytes.size()),
      m_size(record.bytes.size()),
      m_ends(record.ends),
      m_what(std::move(what)) {}

DataCursor::DataCursor(RecordReader& records, std::span<const std::uint8_t> first, std::string what)
    : m_what(std::move(what)), m_records(&records) {
  m_held.assign(first.begin(), first.end());  // before the window moves
  std::vector<std::size_t> lengths;
  if (!records.peekContinueLengths(lengths)) {
    // One runs past the stream's end: read them all as always, which fails
    // there with the same message, and nothing is read from records later.
    m_all = readContinued(records, m_held);
    m_records = nullptr;
    m_bytes = m_all.bytes.data();
    m_loaded = m_size = m_all.bytes.size();
    m_ends = m_all.ends;
    return;
  }
  m_ownEnds.reserve(lengths.size() + 1);
  // Reading the headers may have moved the window, so only the size of first is used here; its
  // bytes come from m_held.
  m_ownEnds.push_back(first.size());
  for (const std::size_t length : lengths) m_ownEnds.push_back(m_ownEnds.back() + length);
  m_ends = m_ownEnds;
  m_bytes = m_held.data();
  m_loaded = first.size();
  m_size = m_ownEnds.back();
}

void DataCursor::skipRest() {
  if (m_records == nullptr) return;
  Record r;
  // m_ends also counts the first record, which the reader had already given, hence the + 1.
  for (; m_segmentsRead + 1 < m_ends.size(); ++m_segmentsRead) m_records->next(r);
}

void DataCursor::load(std::size_t end) {
  if (end <= m_loaded) return;
  // What lies before the position is never read again: dropped, and the
  // records after the held stretch appended until it reaches end.
  const std::size_t keep = m_pos < m_loaded ? m_loaded - m_pos : 0;
  // With bytes 100 to 300 held and m_pos at 250, keep is 50: those bytes move from index 150 to
  // the front and m_base becomes 250.
  std::memmove(m_held.data(), m_held.data() + (m_loaded - keep - m_base), keep);
  m_held.resize(keep);
  m_base = m_loaded - keep;
  Record r;
  while (m_loaded < end) {
    m_records->next(r);  // a CONTINUE record: their headers were read already
    ++m_segmentsRead;
    const std::size_t start = m_loaded;
    m_loaded += r.data.size();
    if (m_loaded <= m_pos) continue;  // skipped over whole
    // After a skip() the position may lie inside this record: if it covers 300 to 400 and m_pos is
    // 330, its first 30 bytes are left out and m_base becomes 330.
    const std::size_t from = m_pos > start ? m_pos - start : 0;
    if (m_held.empty()) m_base = start + from;
    m_held.insert(m_held.end(), r.data.begin() + static_cast<std::ptrdiff_t>(from), r.data.end());
  }
  m_bytes = m_held.data();
}

void DataCursor::need(std::uint64_t n) {
  // m_pos never exceeds m_size, so the difference cannot wrap.
  if (n > m_size - m_pos) throw OpenError(m_what + " is cut off");
  load(m_pos + static_cast<std::size_t>(n));
}

std::uint8_t DataCursor::u8() {
  need(1);
  return m_bytes[m_pos++ - m_base];
}

std::uint16_t DataCursor::u16() {
  need(2);
  // Taken only after need(), since loading may move the held bytes.
  const std::uint8_t* at = bytes();
  const auto v = static_cast<std::uint16_t>(at[0] | (at[1] << 8));
  m_pos += 2;
  return v;
}

std::uint32_t DataCursor::u32() {
  need(4);
  const std::uint8_t* at = bytes();
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  m_pos += 4;
  return v;
}

void DataCursor::skip(std::uint64_t n) {
  if (n > m_size - m_pos) throw OpenError(m_what + " is cut off");
  m_pos += static_cast<std::size_t>(n);
}

// Takes the characters one record at a time. With 10 wide characters to read and 12 bytes left in
// the record, 6 are taken; if the next record's option byte is 0, the other 4 take one byte each.
void DataCursor::characters(std::size_t count, bool wide, std::string& out) {
  Utf16ToUtf8 utf16(out);
  for (;;) {
    while (m_segment < m_ends.size() && m_ends[m_segment] < m_pos) ++m_segment;
    // A position exactly on a record's end still belongs to that record: nothing fits, and the
    // next record's option byte is read below.
    const std::size_t end = m_segment < m_ends.size() ? m_ends[m_segment] : m_size;
    const std::size_t fit = wide ? (end - m_pos) / 2 : end - m_pos;
    const std::size_t take = std::min(fit, count);
    load(m_pos + (wide ? 2 * take : take));
    if (wide) {
      utf16.append(bytes(), take);
    } else {
      appendLatin1(out, bytes(), take);
    }
    m_pos += wide ? 2 * take : take;
    count -= take;
    if (count == 0) break;
    // The characters go on in the next record, after an option byte of their own.
    if (m_segment + 1 >= m_ends.size()) throw OpenError(m_what + " is cut off in the middle of a string");
    // Passes over an odd byte left before the boundary, which is no whole wide character.
    m_pos = end;
    ++m_segment;
    // An empty CONTINUE record has no option byte: wide keeps its value and the loop goes on to
    // the record after it.
    if (m_pos < m_ends[m_segment]) {
      load(m_pos + 1);
      wide = (m_bytes[m_pos++ - m_base] & 0x01) != 0;
    }
  }
  utf16.finish();
}

void DataCursor::unicodeString(int lengthBytes, std::string& out) {
  const std::size_t count = lengthBytes == 1 ? u8() : u16();
  // Some writers leave out the option byte of an empty string at a record's end.
  if (count == 0 && atEnd()) return;
  const std::uint8_t options = u8();
  // The number of formatting runs and the phonetic size stand before the characters, their data
  // after them, so both are kept for the skips below.
  const std::size_t runs = (options & 0x08) != 0 ? u16() : 0;
  const std::uint32_t phonetic = (options & 0x04) != 0 ? u32() : 0;
  characters(count, (options & 0x01) != 0, out);
  skip(4ULL * runs);
  skip(phonetic);
}

void DataCursor::byteString(int lengthBytes, CodepageText& codePage, std::string& out) {
  const std::size_t count = lengthBytes == 1 ? u8() : u16();
  // Makes all the bytes contiguous, even across record ends, where no option byte comes between
  // them.
  need(count);
  codePage.append(out, bytes(), count);
  m_pos += count;
}

bool storeFormulaResult(SheetBuilder& builder, std::uint32_t row, std::uint32_t col,
                        std::span<const std::uint8_t> result) {
  // A double whose top two bytes are FFFF is a NaN, so the mark takes no ordinary number away. The
  // bytes 01 00 01 00 00 00 FF FF are the boolean true.
  if (u16At(result, 6) != 0xFFFF) {
    builder.setNumber(row, col, f64At(result, 0));
    return false;
  }
  switch (result[0]) {
    // The caller has to remember the cell until the STRING record comes, as CellDecoder::formula()
    // does.
    case 0: return true;
    case 1: builder.setBoolean(row, col, result[2] != 0); return false;
    case 2: builder.setError(row, col, result[2]); return false;
    case 3: builder.setText(row, col, ""); return false;
    default:
      throw OpenError("the formula at " + cellName(row, col) + " has a result of unknown kind " +
                      std::to_string(result[0]));
  }
}

}  // namespace ratedesk::biff
