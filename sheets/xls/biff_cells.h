// The records that both .xls readers decode alike, written once: the
// workbook reader (BIFF5 and BIFF8 records inside a compound file) and the
// reader of bare Excel 2.x to 4.0 record streams each map their record ids
// to these calls, with the offset at which the record's value starts.
//
//   CellDecoder cells(records, builder, Format::Biff8);
//   if (cells.setting(r)) ...;          // FILEPASS, CODEPAGE, DATEMODE
//   cells.number(r, 6);                 // a NUMBER record, its value at byte 6
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sheets/sheet.h"
#include "sheets/xls/biff_records.h"
#include "sheets/xls/xls_text.h"

namespace ratedesk::biff {

// Which records a reader meets. Excel 2 to 4 and Excel 5/95 keep text in the
// code page of the CODEPAGE record, Excel 97 to 2003 (BIFF8) in UTF-16.
enum class Format { Biff2To4, Biff5, Biff8 };

class CellDecoder {
 public:
  CellDecoder(RecordReader& records, SheetBuilder& builder, Format format);

  // FILEPASS (refused with OpenError), CODEPAGE and DATEMODE (the builder's
  // date system); false for any other record.
  bool setting(const Record& r);
  // Makes the converter of the code page in force now, so that one this
  // system cannot convert fails here rather than at the first text.
  void prepareText();

  // Skips the embedded substream (a chart, another sheet) whose BOF was just
  // read, through its EOF. Throws OpenError when the stream ends first.
  void skipSubstream();

  // Throws OpenError when a formula awaits the STRING record holding its
  // text and r is no record that may come between. Call it for every record.
  void checkPendingString(const Record& r) const;

  // Cell records: row and column in the first 4 bytes, the value from byte
  // `at`. Each throws OpenError when the record is too short for it.
  void number(const Record& r, std::size_t at);   // an IEEE double
  void integer(const Record& r, std::size_t at);  // Excel 2's 16-bit unsigned INTEGER
  void rk(const Record& r, std::size_t at);
  void boolErr(const Record& r, std::size_t at);
  void formula(const Record& r, std::size_t at);  // its cached result
  void label(const Record& r, std::size_t at, int lengthBytes);
  // A STRING record: the text result of the formula before it, if one awaits it.
  void string(const Record& r, int lengthBytes);

  // A text as the format stores it: its length (lengthBytes wide), then
  // UTF-16 or 8-bit characters (BIFF8), or bytes in the code page.
  std::string text(DataCursor& cursor, int lengthBytes);
  // Throws OpenError unless the cell record r holds `size` bytes of value at `at`.
  void needValue(const Record& r, std::size_t at, std::size_t size) const;

 private:
  CodepageText& codePageText();

  RecordReader& m_records;
  SheetBuilder& m_builder;
  const Format m_format;
  std::uint16_t m_codePage = 1252;  // Windows Latin 1 when there is no CODEPAGE record
  // A converter for each code page met, kept for the whole read: a file may
  // switch code pages at every text, and making a converter costs far more
  // than a text.
  std::map<std::uint16_t, std::unique_ptr<CodepageText>> m_converters;
  CodepageText* m_text = nullptr;                                          // the converter of m_codePage, once made
  std::optional<std::pair<std::uint32_t, std::uint32_t>> m_pendingString;  // a formula's cell awaiting its STRING
};

}  // namespace ratedesk::biff
