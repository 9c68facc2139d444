/*
 * Turns cell records into calls on the sheet builder, for readers that pass in each record and the
 * offset of its value. Two things carry over from one record to the next: the code page, which
 * setting() changes and text() uses, and the cell of a formula whose text is still to come.
 * formula() sets that cell, string() clears and fills it, and checkPendingString() has to see each
 * record before it is handled, or a missing STRING record would go unnoticed.
 */
#include "sheets/xls/biff_cells.h"

#include "sheets/errors.h"
#include "sheets/xls/little_endian.h"

namespace ratedesk::biff {

CellDecoder::CellDecoder(RecordReader& records, SheetBuilder& builder, Format format)
    : m_records(records), m_builder(builder), m_format(format) {}

bool CellDecoder::setting(const Record& r) {
  switch (r.type) {
    case record::kFilePass: throw OpenError(kPasswordProtected);
    case record::kCodePage:
      need(r, 2);
      m_codePage = u16At(r.data, 0);
      // Only the pointer is dropped: converters already made stay in m_converters, and the next
      // text looks up or makes the one for the new page.
      m_text = nullptr;
      return true;
    case record::kDateMode:
      need(r, 2);
      m_builder.setDateSystem(u16At(r.data, 0) != 0 ? DateSystem::D1904 : DateSystem::D1900);
      return true;
    default: return false;
  }
}

void CellDecoder::prepareText() { codePageText(); }

CodepageText& CellDecoder::codePageText() {
  if (m_text == nullptr) {
    // The map owns the converters through pointers, so m_text stays valid as entries are added. If
    // making one throws, the entry and m_text stay null and the next call tries again.
    std::unique_ptr<CodepageText>& converter = m_converters[m_codePage];
    if (!converter) converter = std::make_unique<CodepageText>(m_codePage);
    m_text = converter.get();
  }
  return *m_text;
}

void CellDecoder::skipSubstream() {
  // Each record takes at least its header, so this ends with the stream.
  const bool oldBofs = m_format == Format::Biff2To4;
  Record r;
  // Starts at 1 for the BOF the caller has read. A chart with one nested substream goes 1, 2, 1,
  // 0, so the enclosing sheet's EOF is left for the caller.
  for (std::size_t depth = 1; depth > 0;) {
    if (!m_records.next(r)) throw OpenError("an embedded chart or sheet ends without its EOF record");
    if (r.type == record::kBof || (oldBofs && record::isOldBof(r.type))) ++depth;
    if (r.type == record::kEof) --depth;
  }
}

// EOF is not let through, so a sheet that ends while a text is awaited is refused too.
void CellDecoder::checkPendingString(const Record& r) const {
  if (!m_pendingString) return;
  bool mayPrecede =
      r.type == record::kString || r.type == record::kArray || r.type == record::kTable || r.type == record::kContinue;
  if (m_format == Format::Biff2To4) {
    mayPrecede = mayPrecede || r.type == record::kStringBiff2 || r.type == record::kArrayBiff2 ||
                 r.type == record::kTableBiff2 || r.type == record::kTable2Biff2;
  } else {
    mayPrecede = mayPrecede || r.type == record::kShrFmla;
  }
  if (!mayPrecede) {
    throw OpenError("the formula at " + cellName(m_pendingString->first, m_pendingString->second) +
                    " has a text result, but no STRING record holds it");
  }
}

void CellDecoder::needValue(const Record& r, std::size_t at, std::size_t size) const {
  // The workbook reader checks the row, column and XF index first, and so
  // names their size for a record that falls short of them.
  if (m_format != Format::Biff2To4) need(r, at);
  // A BIFF8 NUMBER with its value at 6 needs 6 + 8 = 14 bytes: one of 5 bytes is reported against
  // 6, one of 10 against 14.
  need(r, at + size);
}

void CellDecoder::number(const Record& r, std::size_t at) {
  needValue(r, at, 8);
  m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), f64At(r.data, at));
}

void CellDecoder::integer(const Record& r, std::size_t at) {
  needValue(r, at, 2);
  m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), u16At(r.data, at));
}

void CellDecoder::rk(const Record& r, std::size_t at) {
  needValue(r, at, 4);
  // For example 0x0000C0E7 has both low bits set: an integer, 12345, to be divided by 100, which
  // gives 123.45.
  m_builder.setNumber(u16At(r.data, 0), u16At(r.data, 2), rkNumber(u32At(r.data, at)));
}

void CellDecoder::boolErr(const Record& r, std::size_t at) {
  // The value, then whether it is an error code rather than a boolean.
  needValue(r, at, 2);
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t col = u16At(r.data, 2);
  if (r.data[at + 1] != 0) {
    m_builder.setError(row, col, r.data[at]);
  } else {
    m_builder.setBoolean(row, col, r.data[at] != 0);
  }
}

void CellDecoder::formula(const Record& r, std::size_t at) {
  needValue(r, at, 8);
  const std::uint32_t row = u16At(r.data, 0);
  const std::uint32_t col = u16At(r.data, 2);
  if (storeFormulaResult(m_builder, row, col, r.data.subspan(at, 8))) m_pendingString = {row, col};
}

void CellDecoder::label(const Record& r, std::size_t at, int lengthBytes) {
  // subspan() is undefined when at lies past the data, so this check comes first; the cursor
  // checks the text itself.
  need(r, at);
  DataCursor cursor(r.data.subspan(at), "the " + recordName(r.type) + " record at offset " + std::to_string(r.offset));
  std::string value = text(cursor, lengthBytes);
  m_builder.setText(u16At(r.data, 0), u16At(r.data, 2), std::move(value));
}

void CellDecoder::string(const Record& r, int lengthBytes) {
  if (!m_pendingString) return;  // a STRING of no formula's: nothing to fill
  const auto [row, col] = *m_pendingString;
  m_pendingString.reset();
  const std::string what = "the STRING record at offset " + std::to_string(r.offset);
  if (m_format == Format::Biff2To4) {
    DataCursor cursor(r.data, what);
    m_builder.setText(row, col, text(cursor, lengthBytes));
    return;
  }
  // Excel 5 and later run a long text on into CONTINUE records.
  const ContinuedRecord string = readContinued(m_records, r.data);
  // r.data may be stale by now, as reading on moves the reader's window; the cursor uses the copy.
  DataCursor cursor(string, what);
  m_builder.setText(row, col, text(cursor, lengthBytes));
}

std::string CellDecoder::text(DataCursor& cursor, int lengthBytes) {
  std::string out;
  if (m_format == Format::Biff8) {
    cursor.unicodeString(lengthBytes, out);
  } else {
    cursor.byteString(lengthBytes, codePageText(), out);
  }
  return out;
}

}  // namespace ratedesk::biff
