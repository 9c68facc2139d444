#include "sheets/writing/output_book_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sheets/errors.h"
#include "sheets/sheet.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Writers into space reserved beforehand: each gives the end of what it wrote.
char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A literal: its size is known when compiling, so the copy is a few moves.
template <std::size_t N>
char* put(char* at, const char (&literal)[N]) {
  std::memcpy(at, literal, N - 1);
  return at + N - 1;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Writes Excel's escape "_xHHHH_" of the UTF-16 unit.
char* putXEscape(char* out, char32_t unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out = put(out, "_x");
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = kDigits[(unit >> shift) & 15];
  *out++ = '_';
  return out;
}

// A short piece of XML in a buffer of fixed size, copied whole and advanced
// by its size: a copy of fixed size compiles to a few moves. The space a row
// reserves covers the bytes copied past a piece's end.
template <std::size_t N>
struct Piece {
  std::array<char, N> bytes{};
  std::size_t size = 0;

  char* putAt(char* at) const {
    std::memcpy(at, bytes.data(), N);
    return at + size;
  }
};

// "<c r=\"" and the column's letters: up to ten letters, more columns than
// a book in memory can have.
struct ColumnPiece : Piece<16> {
  explicit ColumnPiece(std::size_t col) {
    const std::string letters = columnLetters(col);
    if (letters.size() > 10) throw SaveError("the workbook has more columns than can be saved");
    std::memcpy(bytes.data(), "<c r=\"", 6);
    std::memcpy(bytes.data() + 6, letters.data(), letters.size());
    size = 6 + letters.size();
  }
};

// A row's number, in a buffer of fixed size.
struct RowNumber {
  std::array<char, 24> digits{};
  std::size_t size = 0;

  explicit RowNumber(std::size_t row) {
    size =
        static_cast<std::size_t>(std::to_chars(digits.data(), digits.data() + digits.size(), row).ptr - digits.data());
    // Rows this far out cannot be held in memory.
    if (size > 15) throw SaveError("the workbook has more rows than can be saved");
  }
};

// The row number joined to what follows it in a cell of one kind.
struct RowPiece : Piece<32> {
  template <std::size_t M>
  void set(const RowNumber& row, const char (&after)[M]) {
    static_assert(15 + M - 1 <= 32);
    std::memcpy(bytes.data(), row.digits.data(), 16);
    std::memcpy(bytes.data() + row.size, after, M - 1);
    size = row.size + M - 1;
  }
};

// The XML of a cell after its column's piece, for each kind of cell.
class RowPieces {
 public:
  explicit RowPieces(const RowNumber& row) : m_row(row) {
    m_text.set(row, "\" t=\"s\"><v>");
    m_number.set(row, "\"><v>");
  }

  const RowPiece& text(bool red) { return red ? redPieces().text : m_text; }        // 12" t="s"><v>
  const RowPiece& number(bool red) { return red ? redPieces().number : m_number; }  // 12"><v>
  const RowPiece& redEmpty() { return redPieces().empty; }                          // 12" s="1"/>

 private:
  // Red cells are few: their pieces are joined for the rows that have one.
  struct Red {
    RowPiece text;    // 12" s="1" t="s"><v>
    RowPiece number;  // 12" s="1"><v>
    RowPiece empty;
  };
  const Red& redPieces() {
    if (!m_red) {
      m_red.emplace();
      m_red->text.set(m_row, "\" s=\"1\" t=\"s\"><v>");
      m_red->number.set(m_row, "\" s=\"1\"><v>");
      m_red->empty.set(m_row, "\" s=\"1\"/>");
    }
    return *m_red;
  }

  const RowNumber& m_row;
  RowPiece m_text;
  RowPiece m_number;
  std::optional<Red> m_red;
};

// Most bytes one cell's XML takes, with what its last piece copies past it.
constexpr std::size_t kMostCellBytes = 16 + 32 + 32 + 16;

// The digits of a shared-string index, two at a time, written in place (a
// copy from a scratch buffer would wait on the small stores just made).
char* putIndex(char* at, std::uint32_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const std::size_t size = n < 10           ? 1
                           : n < 100        ? 2
                           : n < 1000       ? 3
                           : n < 10000      ? 4
                           : n < 100000     ? 5
                           : n < 1000000    ? 6
                           : n < 10000000   ? 7
                           : n < 100000000  ? 8
                           : n < 1000000000 ? 9
                                            : 10;
  char* const end = at + size;
  char* last = end;
  while (n >= 100) {
    last -= 2;
    std::memcpy(last, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(last - 2, kPairs + 2 * n, 2);
  } else {
    last[-1] = static_cast<char>('0' + n);
  }
  return end;
}

// The shortest form that reads back as the same double (at most 24 bytes),
// as std::to_chars gives it. Whole numbers of up to five digits, most rates,
// take the short way: to_chars writes them as their digits, since the
// exponent form is never shorter below 100000.
char* putNumber(char* at, double number) {
  if (number >= 0 && number < 100000 && !std::signbit(number)) {
    const auto whole = static_cast<std::uint32_t>(number);
    if (static_cast<double>(whole) == number) return putIndex(at, whole);
  }
  return std::to_chars(at, at + 32, number).ptr;
}

// The shared-string table: the book's text numbers in the order the sheet
// first uses them, and each number's index in the table.
class SharedStringOrder {
 public:
  explicit SharedStringOrder(std::size_t texts) : m_index(texts, kNone) {}

  std::uint32_t indexOf(std::uint32_t text) {
    ++m_uses;
    std::uint32_t& index = m_index[text];
    if (index == kNone) {
      index = static_cast<std::uint32_t>(m_order.size());
      m_order.push_back(text);
    }
    return index;
  }
  const std::vector<std::uint32_t>& order() const { return m_order; }
  std::size_t uses() const { return m_uses; }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> m_index;  // by text number
  std::vector<std::uint32_t> m_order;  // text numbers by index
  std::size_t m_uses = 0;
};

constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";

constexpr std::string_view kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

constexpr std::string_view kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews>"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

constexpr std::string_view kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";

// Style 1 is the red fill: solid pattern, start and end colour FFFF0000.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/><bgColor rgb=\"FFFF0000\"/>"
    "</patternFill></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

// Text as XML character data. Characters XML cannot hold (controls but tab,
// LF and CR; U+FFFE and U+FFFF) become Excel's _xHHHH_ escapes, which Excel
// and our reader read back as the character; a literal "_xHHHH_" is
// protected as "_x005F_xHHHH_"; bytes that are not UTF-8 become U+FFFD.
char* putXmlText(char* out, std::string_view s) {
  // Bytes that need a look of their own; runs of the others are copied whole.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = true;
    for (const char c : {'&', '<', '>', '"', '_'}) plain[static_cast<unsigned char>(c)] = false;
    return plain;
  }();
  for (std::size_t i = 0; i < s.size();) {
    std::size_t run = i;
    while (run < s.size() && kPlain[static_cast<unsigned char>(s[run])]) ++run;
    if (run > i) {
      out = put(out, s.substr(i, run - i));
      i = run;
      continue;
    }
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t start = i;
      const char32_t cp = nextCodePoint(s, i);
      if (isStrayByte(cp)) {
        out = put(out, kReplacementUtf8);
      } else if (cp == 0xFFFE || cp == 0xFFFF) {
        out = putXEscape(out, cp);
      } else {
        out = put(out, s.substr(start, i - start));
      }
      continue;
    }
    switch (c) {
      case '&': out = put(out, "&amp;"); break;
      case '<': out = put(out, "&lt;"); break;
      case '>': out = put(out, "&gt;"); break;
      case '"': out = put(out, "&quot;"); break;
      case '\t':
      case '\n': *out++ = c; break;
      case '\r': out = put(out, "&#13;"); break;
      default:
        if (u < 0x20) {
          out = putXEscape(out, u);
        } else if (c == '_' && i + 6 < s.size() && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
                   isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_') {
          out = put(out, "_x005F_");
        } else {
          *out++ = c;
        }
    }
    ++i;
  }
  return out;
}

std::string xmlCharacterData(std::string_view text) {
  std::string out(kMostXmlBytesPerByte * text.size(), '\0');
  out.resize(static_cast<std::size_t>(putXmlText(out.data(), text) - out.data()));
  return out;
}

const std::vector<ZipPart>& OutputBookWriter::fixedParts() {
  static const std::vector<ZipPart> parts = [] {
    std::vector<ZipPart> out;
    for (const auto& [name, body] :
         {std::pair{"[Content_Types].xml", kContentTypes}, std::pair{"_rels/.rels", kRootRels},
          std::pair{"xl/workbook.xml", kWorkbook}, std::pair{"xl/_rels/workbook.xml.rels", kWorkbookRels},
          std::pair{"xl/styles.xml", kStyles}}) {
      out.emplace_back(name, deflateWhole(std::string(kXmlHead) + std::string(body)));
    }
    return out;
  }();
  return parts;
}

void OutputBookWriter::writeParts(const OutputBook& book, DeflateWriter& sheet, DeflateWriter& sharedStrings) {
  const CellTable& table = book.m_cells;
  SharedStringOrder strings(table.textCount());
  sheet.append(kXmlHead);
  sheet.append("<worksheet xmlns=\"");
  sheet.append(kMainNs);
  sheet.append("\"><sheetData>");
  std::vector<ColumnPiece> columns;
  columns.reserve(table.width());
  for (std::size_t c = 0; c < table.width(); ++c) columns.emplace_back(c);

  for (std::size_t r = 0; r < table.rows(); ++r) {
    const std::span<const CellTable::Slot> cells = table.row(r);
    if (cells.empty()) continue;
    const RowNumber number(r + 1);
    const std::string_view row(number.digits.data(), number.size);
    RowPieces pieces(number);
    char* const start = sheet.reserve(64 + cells.size() * kMostCellBytes);
    char* at = put(start, "<row r=\"");
    at = put(at, row);
    at = put(at, "\">");
    bool any = false;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const CellTable::Slot cell = cells[c];
      const bool red = CellTable::styleOf(cell) == OutputBook::kRed;
      switch (static_cast<CellKind>(CellTable::kindOf(cell))) {
        case CellKind::Empty:
          if (!red) continue;  // the empty text writes no cell
          at = pieces.redEmpty().putAt(columns[c].putAt(at));
          break;
        case CellKind::Text: {
          const std::uint32_t text = CellTable::payloadOf(cell);
          if (text == CellTable::kEmptyText) {
            if (!red) continue;
            at = pieces.redEmpty().putAt(columns[c].putAt(at));
            break;
          }
          at = pieces.text(red).putAt(columns[c].putAt(at));
          at = putIndex(at, strings.indexOf(text));
          at = put(at, "</v></c>");
          break;
        }
        case CellKind::Number:
        case CellKind::Boolean:
        case CellKind::Error: {
          const double value = table.numberOf(cell);
          if (!std::isfinite(value)) {
            at = columns[c].putAt(at);
            at = put(at, row);
            at = put(at, red ? "\" s=\"1\" t=\"e\"><v>#NUM!</v></c>" : "\" t=\"e\"><v>#NUM!</v></c>");
            break;
          }
          at = pieces.number(red).putAt(columns[c].putAt(at));
          at = putNumber(at, value);
          at = put(at, "</v></c>");
          break;
        }
      }
      any = true;
    }
    sheet.commit(any ? put(at, "</row>") : start);
  }
  sheet.append("</sheetData></worksheet>");
  sheet.close();

  sharedStrings.append(kXmlHead);
  sharedStrings.append("<sst xmlns=\"");
  sharedStrings.append(kMainNs);
  sharedStrings.append("\" count=\"" + std::to_string(strings.uses()) + "\" uniqueCount=\"" +
                       std::to_string(strings.order().size()) + "\">");
  for (const std::uint32_t number : strings.order()) {
    const std::string_view text = table.textOf(number);
    char* at = sharedStrings.reserve(64 + kMostXmlBytesPerByte * text.size());
    at = put(at, "<si><t xml:space=\"preserve\">");
    at = putXmlText(at, text);
    sharedStrings.commit(put(at, "</t></si>"));
  }
  sharedStrings.append("</sst>");
  sharedStrings.close();
}

}  // namespace ratedesk
