#include "sheets/xlsx/xlsx_worksheet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "sheets/errors.h"
#include "sheets/platform/processors.h"
#include "sheets/value.h"
#include "sheets/xlsx/worker_team.h"
#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_xml.h"
#include "sheets/xlsx/xml_raw.h"

namespace ratedesk {

namespace {

enum class CellType { Number, Shared, Formula, Inline, Boolean, Error, Date };

struct TypeName {
  std::string_view name;
  CellType type;
};

constexpr TypeName kTypes[] = {
    {"n", CellType::Number},  {"s", CellType::Shared}, {"str", CellType::Formula}, {"inlineStr", CellType::Inline},
    {"b", CellType::Boolean}, {"e", CellType::Error},  {"d", CellType::Date},
};

// The type t names, false for none. Defined so that it is read where it is
// called: one-letter types, which millions of cells have, by their letter.
inline bool typeOf(std::string_view name, CellType& type) {
  if (name.size() == 1) {
    switch (name[0]) {
      case 'n': type = CellType::Number; return true;
      case 's': type = CellType::Shared; return true;
      case 'b': type = CellType::Boolean; return true;
      case 'e': type = CellType::Error; return true;
      case 'd': type = CellType::Date; return true;
      default: return false;
    }
  }
  for (const TypeName& entry : kTypes) {
    if (entry.name == name) {
      type = entry.type;
      return true;
    }
  }
  return false;
}

std::string refText(CellRef ref) { return cellName(ref.row, ref.col); }

// Where a cell goes: at its r, or after the previous cell of its row.
enum class Place { Ok, BadReference, PastXfd };

// rowText: the row's own r, where it is known and gave `row`.
Place placeOf(std::optional<std::string_view> r, std::uint32_t row, std::uint32_t nextCol, CellRef& cell,
              std::string_view rowText = {}) {
  if (r) {
    if (!parseCellRef(*r, rowText, row, cell)) return Place::BadReference;
  } else {
    if (nextCol >= SheetBuilder::kMaxCols) return Place::PastXfd;
    cell = CellRef{row, nextCol};
  }
  return Place::Ok;
}

// What a cell that ends holds, worked out before anything is added.
struct CellContent {
  enum Op : std::uint8_t { Nothing, Number, Pooled, Boolean, Error, UncodedError, Text } op = Nothing;
  double number = 0.0;      // Number, Boolean (0 or 1), Error (its code)
  std::uint32_t index = 0;  // Pooled
  std::string_view text;    // Text (its _xHHHH_ escapes not decoded yet), UncodedError
};

// A value holding a reference, a control character or a byte past ASCII
// (which may be no UTF-8) needs the decoding the scanner does; numbers have
// none.
constexpr std::array<bool, 256> kDecoded =
    xmlraw::bytes::table([](unsigned char c) { return c == '&' || c < 0x20 || c >= 0x80; });

bool needsDecoding(std::string_view text) {
  for (const char c : text) {
    if (xmlraw::bytes::in(kDecoded, c)) return true;
  }
  return false;
}

// Why a cell's value is refused.
enum class Refusal { None, Number, SharedIndex, SharedRange, Boolean, Error, Date };

// A cell of a row read in raw(), ready to add. A text decoded into the
// arena is found by its offset there, which stays when the arena grows.
struct PlainCell {
  CellRef cell;
  CellContent content;
  std::size_t arenaOffset;  // npos: the text lies in the scanner's buffer
  bool rowRelative;         // cell.row counts from the first row of a relative run (see PlainRows)
};

// Rows of the plain shape read in turn from one stretch of the XML, with
// their cells and the texts decoded for them, waiting to be added in order.
//
// Rows read from where the row before is not known yet (relative) number
// those without r from 0 until one with r comes: addRows() places them after
// the row that was added last, as the callbacks would have.
struct PlainRows {
  struct Row {
    std::uint32_t number;  // from 0; from the start of the relative run when relative
    std::size_t cellsEnd;  // its cells are cells[previous row's cellsEnd, cellsEnd)
    bool relative;
  };
  std::vector<Row> rows;
  std::vector<PlainCell> cells;
  std::string arena;
  std::uint32_t nextRow = 0;  // the number a row without r gets
  bool nextKnown = true;      // false: nextRow counts within the relative run
  std::size_t end = 0;        // the offset just past the last row read

  // Empties it for rows read after the row numbered `next`, or, unknown,
  // after rows that are not read here.
  void restart(std::optional<std::uint32_t> next) {
    rows.clear();
    cells.clear();
    arena.clear();
    nextRow = next.value_or(0);
    nextKnown = next.has_value();
    end = 0;
  }
};

// <sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>
//   <c r="B1" t="inlineStr"><is><t>text</t></is></c></row></sheetData>
//
// Rows of the plain shape are read in raw(), straight from the XML; any
// other row through the callbacks. Both place, read and add the cells with
// the same functions.
class CellsHandler : public XmlHandler {
 public:
  // team, when given, reads the windows of at least splitFrom bytes side by
  // side, in stretches of at least stretchFrom bytes, at most stretchesMost
  // of them.
  CellsHandler(std::size_t sharedCount, DateSystem dateSystem, std::uint64_t maxCells, BudgetedSheetBuilder& builder,
               bool fast, WorkerTeam* team = nullptr, std::size_t splitFrom = 0, std::size_t stretchFrom = 1,
               std::size_t stretchesMost = 1, std::uint64_t declared = 0, bool splitAgain = false)
      : m_sharedCount(sharedCount),
        m_dateSystem(dateSystem),
        m_maxCells(maxCells),
        m_builder(builder),
        m_fast(fast),
        m_team(team),
        m_splitFrom(splitFrom),
        m_stretchFrom(std::max<std::size_t>(1, stretchFrom)),
        m_stretchesMost(stretchesMost),
        m_splitAgain(splitAgain),
        m_declared(declared) {}

  void start(const XmlName& name, const XmlAttributes& attrs) override {
    if (m_inCell) {
      startInCell(name);
    } else if (m_inRow) {
      if (name.is("c")) startCell(optionalText(attrs.find("r")), optionalText(attrs.find("t")));
    } else if (m_inData) {
      if (name.is("row")) startRow(optionalText(attrs.find("r")));
    } else if (name.is("sheetData")) {
      m_inData = true;
    } else if (name.is("dimension")) {
      reserveFor(attrs.find("ref"));
    }
  }

  void end(const XmlName& name) override {
    if (m_inCell) {
      if (name.is("c")) {
        m_inCell = false;
        finishCell();
      } else if (name.is("v") || name.is("t")) {
        setWantsText(false);
      } else if (name.is("rPh")) {
        --m_phonetic;
      } else if (name.is("is")) {
        m_inInline = false;
      }
    } else if (m_inRow) {
      if (name.is("row")) m_inRow = false;
    } else if (m_inData && name.is("sheetData")) {
      m_inData = false;
    }
  }

  void text(std::string_view piece) override { m_target->append(piece); }

  // Between rows, when reading a row through the callbacks would leave the
  // handler as it finds it (a cell that ends inside another's inline text can
  // leave that text wanted or open after the row).
  bool wantsRaw() const override { return m_fast && m_inData && !m_inRow && !m_inInline && !wantsText(); }
  void raw(XmlRawInput& input) override;

 private:
  static std::optional<std::string_view> optionalText(const char* text) {
    return text == nullptr ? std::nullopt : std::optional<std::string_view>(text);
  }

  void startRow(std::optional<std::string_view> r) {
    if (!r) return enterRow(m_nextRow);  // placed after the previous row
    const auto row = parseRowNumber(*r);
    if (!row) throw OpenError("row number \"" + std::string(*r) + "\" is not one from 1 to 1048576");
    enterRow(*row);
  }
  void enterRow(std::uint32_t row) {
    m_inRow = true;
    m_row = row;
    m_nextRow = row + 1;
    m_nextCol = 0;
  }

  // <dimension> never sets the counts, but it sizes the cell table up front:
  // growing it by doubling would cost half again its memory. A dimension
  // larger than the part could fill is ignored.
  void reserveFor(const char* ref) {
    if (ref == nullptr) return;
    const std::string_view text(ref);
    const auto colon = text.find(':');
    const auto first = parseCellRef(text.substr(0, colon));
    const auto last = colon == std::string_view::npos ? first : parseCellRef(text.substr(colon + 1));
    if (!first || !last || last->row < first->row || last->col < first->col) return;
    const std::uint64_t area = (last->row - first->row + 1ULL) * (last->col - first->col + 1ULL);
    if (area > m_maxCells) return;
    m_builder.reserveCells(static_cast<std::size_t>(area));
    m_dimensioned = true;
  }

  void startCell(std::optional<std::string_view> r, std::optional<std::string_view> t) {
    m_inCell = true;
    m_hasValue = false;
    m_hasInline = false;
    m_phonetic = 0;
    switch (placeOf(r, m_row, m_nextCol, m_cell)) {
      case Place::Ok: break;
      case Place::BadReference:
        throw OpenError("cell reference \"" + std::string(*r) + "\" is malformed or beyond XFD1048576");
      case Place::PastXfd: throw OpenError("row " + std::to_string(m_row + 1ULL) + " runs past column XFD");
    }
    m_nextCol = m_cell.col + 1;
    m_type = CellType::Number;
    if (t) {
      if (!typeOf(*t, m_type)) {
        throw OpenError("cell " + refText(m_cell) + " has the unknown type t=\"" + std::string(*t) + "\"");
      }
    }
  }

  void startInCell(const XmlName& name) {
    if (m_inInline) {
      if (name.is("rPh")) {
        ++m_phonetic;
      } else if (name.is("t") && m_phonetic == 0) {
        m_target = &m_inline;
        setWantsText(true);
      }
    } else if (name.is("v")) {
      m_hasValue = true;
      m_value.clear();
      m_target = &m_value;
      setWantsText(true);
    } else if (name.is("is")) {
      m_inInline = true;
      m_hasInline = true;
      m_inline.clear();
    }
  }

  void finishCell() {
    CellContent content;
    const Refusal refusal = contentOf(m_type, m_hasValue, m_value, m_hasInline, m_inline, content);
    if (refusal != Refusal::None) refuse(refusal, m_value);
    add(m_cell.row, m_cell.col, content);
  }

  // What the cell holds, from the text of its last <v> and of its last <is>.
  Refusal contentOf(CellType type, bool hasValue, std::string_view value, bool hasInline, std::string_view inlineText,
                    CellContent& out) const {
    if (type == CellType::Inline && hasInline) {
      out = {CellContent::Text, 0.0, 0, inlineText};
      return Refusal::None;
    }
    if (!hasValue) return Refusal::None;  // a formatted blank, or a formula never calculated
    if (type == CellType::Formula || type == CellType::Inline) {
      out = {CellContent::Text, 0.0, 0, value};  // the empty text too: it is a value
      return Refusal::None;
    }
    if (trimXmlSpace(value).empty()) return Refusal::None;  // <v/>: no value, as for a blank
    switch (type) {
      case CellType::Number: {
        const auto number = parseXmlNumber(value);
        if (!number) return Refusal::Number;
        out = {CellContent::Number, *number, 0, {}};
        return Refusal::None;
      }
      case CellType::Shared: {
        const auto index = parseXmlIndex(value);
        if (!index) return Refusal::SharedIndex;
        if (*index >= m_sharedCount) return Refusal::SharedRange;
        out = {CellContent::Pooled, 0.0, *index, {}};
        return Refusal::None;
      }
      case CellType::Boolean: {
        const auto boolean = parseXmlBoolean(value);
        if (!boolean) return Refusal::Boolean;
        out = {CellContent::Boolean, *boolean ? 1.0 : 0.0, 0, {}};
        return Refusal::None;
      }
      case CellType::Error: {
        const std::string_view text = trimXmlSpace(value);
        const int code = errorCodeOf(text);
        if (code >= 0) {
          out = {CellContent::Error, static_cast<double>(code), 0, {}};
        } else if (isUncodedErrorText(text)) {
          out = {CellContent::UncodedError, 0.0, 0, text};
        } else {
          return Refusal::Error;
        }
        return Refusal::None;
      }
      case CellType::Date: {
        const auto serial = isoDateSerial(value, m_dateSystem);
        if (!serial) return Refusal::Date;
        out = {CellContent::Number, *serial, 0, {}};
        return Refusal::None;
      }
      case CellType::Formula:
      case CellType::Inline: break;
    }
    return Refusal::None;
  }

  [[noreturn]] void refuse(Refusal refusal, std::string_view value) const {
    const char* what = "";
    switch (refusal) {
      case Refusal::SharedRange:
        throw OpenError("cell " + refText(m_cell) + " refers to shared string " +
                        std::to_string(*parseXmlIndex(value)) + ", but the table holds " +
                        std::to_string(m_sharedCount));
      case Refusal::Number: what = "a number that does not parse:"; break;
      case Refusal::SharedIndex: what = "a shared-string index that does not parse:"; break;
      case Refusal::Boolean: what = "a boolean that is neither 0 nor 1:"; break;
      case Refusal::Error: what = "an error value Excel does not know:"; break;
      case Refusal::Date: what = "a date that is not an ISO 8601 date or time:"; break;
      case Refusal::None: break;
    }
    throw OpenError("cell " + refText(m_cell) + " holds " + what + " \"" + std::string(value) + "\"");
  }

  void add(std::uint32_t row, std::uint32_t col, const CellContent& content) {
    switch (content.op) {
      case CellContent::Nothing: return;
      case CellContent::Number: m_builder.setNumber(row, col, content.number); return;
      case CellContent::Pooled: m_builder.setPooledText(row, col, content.index); return;
      case CellContent::Boolean: m_builder.setBoolean(row, col, content.number != 0.0); return;
      case CellContent::Error: m_builder.setError(row, col, static_cast<int>(content.number)); return;
      case CellContent::UncodedError: m_builder.setUncodedError(row, col, content.text); return;
      case CellContent::Text: m_builder.setText(row, col, decodeXEscapes(content.text, m_decoded)); return;
    }
  }

  xmlraw::Got readRows(xmlraw::Cursor& cursor, PlainRows& rows, std::size_t limit) const;
  xmlraw::Got readRow(xmlraw::Cursor& cursor, PlainRows& rows) const;
  xmlraw::Got readCell(xmlraw::Cursor& cursor, std::uint32_t row, std::string_view rowText, bool relative,
                       std::uint32_t& nextCol, PlainRows& rows) const;
  void addRows(PlainRows& rows);
  bool readSideBySide(XmlRawInput& input);

  const std::size_t m_sharedCount;
  const DateSystem m_dateSystem;
  const std::uint64_t m_maxCells;
  BudgetedSheetBuilder& m_builder;
  const bool m_fast;

  PlainRows m_plainRows;  // what raw() reads

  // The stretches of a window read side by side: where each starts (and the
  // last ends), what each read, its answer and where its cursor stopped.
  WorkerTeam* const m_team;
  const std::size_t m_splitFrom;
  const std::size_t m_stretchFrom;
  const std::size_t m_stretchesMost;
  const bool m_splitAgain;           // the rest of a window split again after each stop
  const char* m_splitEnd = nullptr;  // where the window split last ended
  const std::uint64_t m_declared;  // the part's size
  std::uint64_t m_sideCells = 0;   // what the windows read side by side held
  std::uint64_t m_sideBytes = 0;
  bool m_dimensioned = false;  // the cell table sized from a <dimension>
  bool m_sized = false;        // or from them
  std::vector<std::size_t> m_starts;
  std::vector<PlainRows> m_stretches;
  std::vector<xmlraw::Got> m_answers;
  std::vector<std::size_t> m_stops;

  bool m_inData = false;
  bool m_inRow = false;
  bool m_inCell = false;
  bool m_inInline = false;
  std::uint32_t m_row = 0;
  std::uint32_t m_nextRow = 0;
  std::uint32_t m_nextCol = 0;

  CellRef m_cell;
  CellType m_type = CellType::Number;
  bool m_hasValue = false;
  bool m_hasInline = false;
  int m_phonetic = 0;
  std::string m_value;
  std::string m_inline;
  std::string* m_target = &m_value;
  std::string m_decoded;  // a text whose escapes were decoded
};

void CellsHandler::raw(XmlRawInput& input) {
  using xmlraw::Got;
  for (;;) {
    // A window is split once: the stretches are read whole, so splitting
    // again at each row that stops them (a comment after every row, say)
    // would read the window again and again. The rest of it is read in turn
    // (what the scanner adds to its buffer makes a new window).
    std::string_view available = input.available();
    if (m_team != nullptr && available.size() >= m_splitFrom) {
      const char* const end = available.data() + available.size();
      if (m_splitAgain || end != m_splitEnd) {
        m_splitEnd = end;
        if (!readSideBySide(input)) return;
        available = input.available();
      }
    }
    xmlraw::Cursor cursor(available);
    // The end of the sheet data, another element, or a row cut off by the
    // end of what has been read (NeedMore) is the scanner's.
    if (cursor.toStartTag("row") != Got::Yes) return;
    // A stretch at a time, so that the cells wait to be added in the cache.
    constexpr std::size_t kStretch = 16 * 1024;
    m_plainRows.restart(m_nextRow);
    const Got got = readRows(cursor, m_plainRows, cursor.offset() + kStretch);
    addRows(m_plainRows);
    input.consume(m_plainRows.end);
    if (got != Got::Yes) return;
  }
}

// The window split into stretches at "<row", read side by side, the rows
// added in order as long as each stretch's reader, going on past its last
// row as the serial loop does, came exactly to where the next one starts: a
// "<row" found inside a comment, CDATA or a processing instruction is never
// taken, because the reader before would have stopped at that. Rows without
// r at the start of a stretch follow the last row added. False when the
// scanner takes over where a stretch stopped; true when the serial loop
// goes on (a stretch that did not meet the next one, or a reader that failed,
// out of memory say).
bool CellsHandler::readSideBySide(XmlRawInput& input) {
  using xmlraw::Got;
  const std::string_view window = input.available();
  const std::size_t count = std::max<std::size_t>(1, std::min(m_stretchesMost, window.size() / m_stretchFrom));
  m_starts.assign(count + 1, window.size());
  m_stretches.resize(std::max(m_stretches.size(), count));
  m_answers.assign(count, Got::Unsure);
  m_stops.assign(count, 0);
  m_starts[0] = 0;
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t from = std::max(window.size() / count * k, m_starts[k - 1] + 1);
    const std::size_t at = from < window.size() ? window.find("<row", from) : std::string_view::npos;
    if (at == std::string_view::npos) break;
    m_starts[k] = at;
  }
  // The most room the cells of this window and the next take (16 bytes a
  // cell, one for every 15 bytes of XML or more).
  const std::size_t ahead = 2 * window.size() + window.size() / 4;
  if (!m_dimensioned && m_sideBytes > 0 && (!m_sized || m_builder.cellRoomBytes() < ahead)) {
    // Without a <dimension>, the cell table would grow by doubling and
    // copying: the windows read so far tell how many cells the part holds.
    // Asked again when that falls short; more than the part could hold, and
    // a table already that large, are left as they are.
    m_sized = true;
    const double perByte = static_cast<double>(m_sideCells) / static_cast<double>(m_sideBytes);
    const double expected = perByte * static_cast<double>(m_declared) * 1.06;
    if (expected < static_cast<double>(m_maxCells)) m_builder.reserveCells(static_cast<std::size_t>(expected));
  }
  const std::uint32_t nextRow = m_nextRow;
  const auto read = [&](std::size_t k) {
    PlainRows& rows = m_stretches[k];
    rows.restart(k == 0 ? std::optional<std::uint32_t>(nextRow) : std::nullopt);
    const std::size_t start = m_starts[k];
    xmlraw::Cursor cursor(window.substr(start));
    m_answers[k] = readRows(cursor, rows, m_starts[k + 1] - start);
    m_stops[k] = start + cursor.offset();
    if (!rows.rows.empty()) rows.end += start;
  };
  bool serialGoesOn = true;
  const auto add = [&](std::size_t k, bool failed) {
    if (failed) return false;  // the serial loop reads it again
    PlainRows& rows = m_stretches[k];
    addRows(rows);
    m_sideCells += rows.cells.size();
    if (!rows.rows.empty()) {
      const std::size_t consumed = window.size() - input.available().size();
      m_sideBytes += rows.end - consumed;
      input.consume(rows.end - consumed);
    }
    if (m_answers[k] != Got::Yes) {
      serialGoesOn = false;  // where the serial loop would stop too
      return false;
    }
    return m_stops[k] == m_starts[k + 1];
  };
  m_team->run(count, read, add);
  return serialGoesOn;
}

// Reads rows until one that is not plain or is cut off (its answer), or up to
// a tag at offset `limit` or beyond (Yes, the cursor at its "<"). rows keeps
// the rows read whole before that.
xmlraw::Got CellsHandler::readRows(xmlraw::Cursor& cursor, PlainRows& rows, std::size_t limit) const {
  using xmlraw::Got;
  for (;;) {
    Got got = cursor.toTag();
    if (got != Got::Yes) return got;
    if (cursor.offset() >= limit) return Got::Yes;
    const std::size_t cells = rows.cells.size();
    const std::size_t arena = rows.arena.size();
    if ((got = cursor.toStartTag("row")) != Got::Yes || (got = readRow(cursor, rows)) != Got::Yes) {
      rows.cells.erase(rows.cells.begin() + static_cast<std::ptrdiff_t>(cells), rows.cells.end());
      rows.arena.resize(arena);
      return got;
    }
    rows.end = cursor.offset();
  }
}

// <row r="2" spans="1:3"><c r="A2" s="1" t="s"><v>0</v></c><c r="B2"><f>A2*2</f><v>4</v></c>
//   <c r="C2" t="inlineStr"><is><t>text</t></is></c></row>
// Anything the callbacks would refuse is Unsure: they read the row again
// and say what is wrong with it. A row read whole joins rows; after any
// other answer rows may hold some of its cells, which the caller drops.
xmlraw::Got CellsHandler::readRow(xmlraw::Cursor& cursor, PlainRows& rows) const {
  using xmlraw::Got;
  std::optional<std::string_view> r;
  bool empty = false;
  Got got = cursor.startTag(3, empty, [&](std::string_view name, std::string_view value) {
    if (name.size() == 1 && name[0] == 'r' && !r) r = value;
  });
  if (got != Got::Yes) return got;
  const bool relative = !r && !rows.nextKnown;
  const auto row = r ? parseRowNumber(*r) : std::optional<std::uint32_t>(rows.nextRow);
  if (!row) return Got::Unsure;
  std::uint32_t nextCol = 0;
  while (!empty) {
    std::string_view name;
    bool isEnd = false;
    if ((got = cursor.toTag()) != Got::Yes || (got = cursor.tagName(name, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (name != "row") return Got::Unsure;
      if ((got = cursor.endTag("row")) != Got::Yes) return got;
      break;
    }
    if (name != "c") return Got::Unsure;
    if ((got = readCell(cursor, *row, r.value_or(std::string_view()), relative, nextCol, rows)) != Got::Yes) return got;
  }
  rows.rows.push_back({*row, rows.cells.size(), relative});
  rows.nextRow = *row + 1;
  rows.nextKnown = rows.nextKnown || r.has_value();
  return Got::Yes;
}

xmlraw::Got CellsHandler::readCell(xmlraw::Cursor& cursor, std::uint32_t row, std::string_view rowText, bool relative,
                                   std::uint32_t& nextCol, PlainRows& rows) const {
  using xmlraw::Got;
  {
    // The usual cell, whose texts need no decoding, in one step; any other
    // is read step by step from where it starts.
    const xmlraw::Cursor start = cursor;
    xmlraw::PlainCellShape shape;
    if (cursor.plainCell(shape) == Got::Yes) {
      CellType type = CellType::Number;
      PlainCell plain{CellRef{}, {}, std::string::npos, relative && !shape.hasR};
      if ((!shape.hasT || typeOf(shape.t, type)) && !needsDecoding(shape.value) &&
          (!shape.hasInline || xmlraw::isVerbatimText(shape.inlineText)) &&
          (shape.hasR ? parseCellRef(shape.r, rowText, row, plain.cell)
                      : nextCol < SheetBuilder::kMaxCols && (plain.cell = CellRef{row, nextCol}, true)) &&
          contentOf(type, shape.hasValue, shape.value, shape.hasInline, shape.inlineText, plain.content) ==
              Refusal::None) {
        nextCol = plain.cell.col + 1;
        rows.cells.push_back(plain);
        return Got::Yes;
      }
      cursor = start;
    }
  }
  std::optional<std::string_view> r;
  std::optional<std::string_view> t;
  bool empty = false;
  Got got = cursor.startTag(1, empty, [&](std::string_view name, std::string_view value) {
    if (name.size() != 1) return;
    if (name[0] == 'r' && !r) r = value;
    if (name[0] == 't' && !t) t = value;
  });
  if (got != Got::Yes) return got;
  CellRef cell;
  if (placeOf(r, row, nextCol, cell, rowText) != Place::Ok) return Got::Unsure;
  nextCol = cell.col + 1;
  CellType type = CellType::Number;
  if (t && !typeOf(*t, type)) return Got::Unsure;
  // The text of the last <v> and of the last <is>: in the buffer, or from
  // the offset in the arena.
  bool hasValue = false;
  bool hasInline = false;
  std::string_view value;
  std::string_view inlineText;
  std::size_t valueAt = std::string::npos;
  std::size_t valueSize = 0;
  std::size_t inlineAt = std::string::npos;
  const auto ignore = [](std::string_view, std::string_view) {};
  const auto takeValue = [&](std::string_view text) {
    hasValue = true;
    valueAt = std::string::npos;
    value = text;
    if (!needsDecoding(text)) return true;
    valueAt = rows.arena.size();
    if (!appendXmlText(text, rows.arena)) return false;
    valueSize = rows.arena.size() - valueAt;
    return true;
  };
  bool inlineInArena = false;
  while (!empty) {
    if ((got = cursor.toTag()) != Got::Yes) return got;
    // <v>1</v>, the usual value, in one step.
    std::string_view text;
    if ((got = cursor.leaf('v', text)) != Got::Unsure) {
      if (got != Got::Yes) return got;
      if (!takeValue(text)) return Got::Unsure;
      continue;
    }
    std::string_view name;
    bool isEnd = false;
    if ((got = cursor.tagName(name, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (name != "c") return Got::Unsure;
      if ((got = cursor.endTag("c")) != Got::Yes) return got;
      break;
    }
    if (name == "is") {
      hasInline = true;
      const std::size_t before = rows.arena.size();
      if ((got = xmlraw::richText(cursor, "is", rows.arena, inlineText)) != Got::Yes) return got;
      // Where it lies in the arena, which may move before the cell is added.
      inlineInArena = rows.arena.size() != before;
      if (inlineInArena) inlineAt = before;
      continue;
    }
    if (name != "v" && name != "f") return Got::Unsure;
    bool leaf = false;
    text = {};
    if ((got = cursor.startTag(1, leaf, ignore)) != Got::Yes) return got;
    if (!leaf && ((got = cursor.text(text)) != Got::Yes || (got = cursor.endTag(name)) != Got::Yes)) return got;
    if (name == "f") continue;  // a formula's text is read by no one
    if (!takeValue(text)) return Got::Unsure;
  }
  // The arena is whole now: its texts can be seen.
  const std::string_view arena(rows.arena);
  if (valueAt != std::string::npos) value = arena.substr(valueAt, valueSize);
  if (inlineInArena) inlineText = arena.substr(inlineAt, inlineText.size());
  PlainCell plain{cell, {}, std::string::npos, relative && !r};
  if (contentOf(type, hasValue, value, hasInline, inlineText, plain.content) != Refusal::None) return Got::Unsure;
  if (!plain.content.text.empty() && plain.content.text.data() >= arena.data() &&
      plain.content.text.data() < arena.data() + arena.size()) {
    plain.arenaOffset = static_cast<std::size_t>(plain.content.text.data() - arena.data());
  }
  rows.cells.push_back(plain);
  return Got::Yes;
}

// The rows read whole, added as the callbacks would have added them.
void CellsHandler::addRows(PlainRows& rows) {
  const std::uint32_t base = m_nextRow;  // where a relative run starts
  const std::string_view arena(rows.arena);
  std::size_t first = 0;
  for (const PlainRows::Row& row : rows.rows) {
    enterRow(row.relative ? base + row.number : row.number);
    for (std::size_t i = first; i < row.cellsEnd; ++i) {
      PlainCell& cell = rows.cells[i];
      if (cell.arenaOffset != std::string::npos) {
        cell.content.text = arena.substr(cell.arenaOffset, cell.content.text.size());
      }
      add(cell.rowRelative ? base + cell.cell.row : cell.cell.row, cell.cell.col, cell.content);
      m_nextCol = cell.cell.col + 1;
    }
    first = row.cellsEnd;
    m_inRow = false;
  }
}

// <mergeCells><mergeCell ref="B5:B9"/></mergeCells>
class MergeCellsHandler : public XmlHandler {
 public:
  std::vector<MergedRange> ranges;

  void start(const XmlName& name, const XmlAttributes& attrs) override {
    if (name.is("mergeCells")) {
      m_inMerges = true;
    } else if (m_inMerges && name.is("mergeCell")) {
      const char* ref = attrs.find("ref");
      if (ref == nullptr) throw OpenError("a merged range lacks its ref");
      const std::string_view text(ref);
      const auto colon = text.find(':');
      MergedRange range{std::string(text.substr(0, colon)),
                        std::string(colon == std::string_view::npos ? text : text.substr(colon + 1))};
      if (!parseCellRef(range.topLeft) || !parseCellRef(range.bottomRight)) {
        throw OpenError("merged range \"" + std::string(text) + "\" is malformed");
      }
      ranges.push_back(std::move(range));
    }
  }
  void end(const XmlName& name) override {
    if (name.is("mergeCells")) m_inMerges = false;
  }
  void text(std::string_view) override {}

 private:
  bool m_inMerges = false;
};

}  // namespace

void readXlsxCells(const XlsxPackage& package, const std::string& part, std::size_t sharedCount, DateSystem dateSystem,
                   BudgetedSheetBuilder& builder, XlsxScan scan) {
  // The fewest bytes a cell with a value takes: <c><v>1</v></c>.
  constexpr std::uint64_t kSmallestCell = 15;
  const std::uint64_t declared = package.declaredSize(part);
  const std::uint64_t maxCells = declared / kSmallestCell;
  const bool fast = scan != XlsxScan::Generic;
  // A large part's windows (the scanner's pieces, a megabyte each) are read
  // in stretches by worker threads, leaving a processor to the inflating
  // thread; the calling thread adds their rows in order. The side-by-side
  // scan splits every window, however small, into up to 64 stretches.
  constexpr std::uint64_t kSideBySideFrom = std::uint64_t{8} << 20;
  std::size_t workers = 0;
  std::size_t splitFrom = 256 * 1024;
  std::size_t stretchFrom = 32 * 1024;
  std::size_t stretchesMost = 32;
  if (scan == XlsxScan::SideBySide) {
    workers = 3;
    splitFrom = 0;
    stretchFrom = 1;
    stretchesMost = 64;
  } else if (scan == XlsxScan::Fast && declared >= kSideBySideFrom) {
    constexpr std::size_t kMostWorkers = 4;
    const std::size_t processors = usableProcessors();
    workers = processors > 1 ? std::min(kMostWorkers, std::max<std::size_t>(1, processors - 2)) : 0;
  }
  if (workers == 0) {
    CellsHandler handler(sharedCount, dateSystem, maxCells, builder, fast);
    parseXmlPart(package, part, handler);
    return;
  }
  WorkerTeam team(workers);
  CellsHandler handler(sharedCount, dateSystem, maxCells, builder, fast, &team, splitFrom, stretchFrom, stretchesMost,
                       declared, scan == XlsxScan::SideBySide);
  parseXmlPart(package, part, handler);
}

std::vector<MergedRange> readXlsxMergeCells(const XlsxPackage& package, const std::string& part) {
  MergeCellsHandler handler;
  parseXmlPart(package, part, handler);
  return std::move(handler.ranges);
}

}  // namespace ratedesk
