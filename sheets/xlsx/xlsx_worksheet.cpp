#include "sheets/xlsx/xlsx_worksheet.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "sheets/errors.h"
#include "sheets/parallel/ordered_team.h"
#include "sheets/parallel/thread_budget.h"
#include "sheets/text/shown_text.h"
#include "sheets/value.h"
#include "sheets/xlsx/cell_table_sizing.h"
#include "sheets/xlsx/plain_rows.h"
#include "sheets/xlsx/side_by_side.h"
#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_xml.h"
#include "sheets/xlsx/xml_raw.h"

namespace ratedesk {

namespace {

using plainrows::CellContent;
using plainrows::CellType;
using plainrows::Place;
using plainrows::PlainCell;
using plainrows::PlainRows;
using plainrows::Refusal;

std::string refText(CellRef ref) { return cellName(ref.row, ref.col); }

// What a part's cells are read with.
struct CellsSettings {
  plainrows::PlainRowContext context;
  std::uint64_t declared = 0;   // the part's size
  std::uint64_t mostCells = 0;  // the most cells it could hold
  bool fast = true;             // rows of the plain shape straight from the XML
  OrderedTeam* team = nullptr;  // given: windows read side by side
  SideBySideSettings sideBySide;
};

// <sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>
//   <c r="B1" t="inlineStr"><is><t>text</t></is></c></row></sheetData>
//
// Rows of the plain shape are read in raw(), straight from the XML; any
// other row through the callbacks. Both place, read and add the cells with
// the same functions.
class CellsHandler : public XmlHandler {
 public:
  CellsHandler(SheetBuilder& builder, const CellsSettings& settings)
      : m_context(settings.context),
        m_builder(builder),
        m_fast(settings.fast),
        m_sizing(builder, settings.declared, settings.mostCells) {
    if (settings.team != nullptr) m_sideBySide.emplace(*settings.team, m_context, settings.sideBySide);
  }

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
      m_sizing.fromDimension(attrs.find("ref"));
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

  void startCell(std::optional<std::string_view> r, std::optional<std::string_view> t) {
    m_inCell = true;
    m_hasValue = false;
    m_hasInline = false;
    m_phonetic = 0;
    switch (plainrows::placeOf(r, m_row, m_nextCol, m_cell)) {
      case Place::Ok: break;
      case Place::BadReference:
        throw OpenError("cell reference \"" + std::string(*r) + "\" is malformed or beyond XFD1048576");
      case Place::PastXfd: throw OpenError("row " + std::to_string(m_row + 1ULL) + " runs past column XFD");
    }
    m_nextCol = m_cell.col + 1;
    m_type = CellType::Number;
    if (t) {
      if (!plainrows::typeOf(*t, m_type)) {
        throw OpenError("cell " + refText(m_cell) + " has the unknown type t=" + quotedCellText(*t));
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
    const Refusal refusal =
        plainrows::contentOf(m_context, m_type, m_hasValue, m_value, m_hasInline, m_inline, content);
    if (refusal != Refusal::None) refuse(refusal, m_value);
    add(m_cell.row, m_cell.col, content);
  }

  [[noreturn]] void refuse(Refusal refusal, std::string_view value) const {
    const char* what = "";
    switch (refusal) {
      case Refusal::SharedRange:
        throw OpenError("cell " + refText(m_cell) + " refers to shared string " +
                        std::to_string(*parseXmlIndex(value)) + ", but the table holds " +
                        std::to_string(m_context.sharedCount));
      case Refusal::Number: what = "a number that does not parse:"; break;
      case Refusal::SharedIndex: what = "a shared-string index that does not parse:"; break;
      case Refusal::Boolean: what = "a boolean that is neither 0 nor 1:"; break;
      case Refusal::Error: what = "an error value Excel does not know:"; break;
      case Refusal::Date: what = "a date that is not an ISO 8601 date or time:"; break;
      case Refusal::None: break;
    }
    throw OpenError("cell " + refText(m_cell) + " holds " + what + " " + quotedCellText(value));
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

  void addRows(PlainRows& rows);

  const plainrows::PlainRowContext m_context;
  SheetBuilder& m_builder;
  const bool m_fast;
  CellTableSizing m_sizing;
  std::optional<SideBySideRows> m_sideBySide;  // for a part read side by side
  PlainRows m_plainRows;                       // what raw() reads in turn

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
    // A window is split once; the rest of it is read in turn (what the
    // scanner adds to its buffer makes a new window).
    std::string_view available = input.available();
    if (m_sideBySide && m_sideBySide->takes(available)) {
      if (!m_sideBySide->read(input, m_nextRow, m_sizing, [this](PlainRows& rows) { addRows(rows); })) return;
      available = input.available();
    }
    xmlraw::Cursor cursor(available);
    // The end of the sheet data, another element, or a row cut off by the
    // end of what has been read (NeedMore) is the scanner's.
    if (cursor.toStartTag("row") != Got::Yes) return;
    // A stretch at a time, so that the cells wait to be added in the cache.
    constexpr std::size_t kStretch = 16 * 1024;
    m_plainRows.restart(m_nextRow);
    const Got got = plainrows::readPlainRows(m_context, cursor, m_plainRows, cursor.offset() + kStretch);
    addRows(m_plainRows);
    input.consume(m_plainRows.end);
    if (got != Got::Yes) return;
  }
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
                   SheetBuilder& builder, XlsxScan scan) {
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
    workers = helperThreads(kMostWorkers, 1);
  }
  CellsSettings settings;
  settings.context = {sharedCount, dateSystem};
  settings.declared = declared;
  settings.mostCells = maxCells;
  settings.fast = fast;
  settings.sideBySide = {splitFrom, stretchFrom, stretchesMost, scan == XlsxScan::SideBySide};
  if (workers == 0) {
    CellsHandler handler(builder, settings);
    parseXmlPart(package, part, handler);
    return;
  }
  OrderedTeam team(workers);
  settings.team = &team;
  CellsHandler handler(builder, settings);
  parseXmlPart(package, part, handler);
}

std::vector<MergedRange> readXlsxMergeCells(const XlsxPackage& package, const std::string& part) {
  MergeCellsHandler handler;
  parseXmlPart(package, part, handler);
  return std::move(handler.ranges);
}

}  // namespace ratedesk
