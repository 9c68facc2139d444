#include "sheets/xlsx/xlsx_worksheet.h"

#include <cstdint>

#include "sheets/errors.h"
#include "sheets/value.h"
#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_xml.h"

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

std::string refText(CellRef ref) { return cellName(ref.row, ref.col); }

// <sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>
//   <c r="B1" t="inlineStr"><is><t>text</t></is></c></row></sheetData>
class CellsHandler : public XmlHandler {
 public:
  CellsHandler(std::size_t sharedCount, DateSystem dateSystem, std::uint64_t maxCells, BudgetedSheetBuilder& builder)
      : m_sharedCount(sharedCount), m_dateSystem(dateSystem), m_maxCells(maxCells), m_builder(builder) {}

  void start(const XmlName& name, const XmlAttributes& attrs) override {
    if (m_inCell) {
      startInCell(name);
    } else if (m_inRow) {
      if (name.is("c")) startCell(attrs);
    } else if (m_inData) {
      if (name.is("row")) startRow(attrs);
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

 private:
  void startRow(const XmlAttributes& attrs) {
    m_inRow = true;
    if (const char* r = attrs.find("r")) {
      const auto row = parseRowNumber(r);
      if (!row) throw OpenError("row number \"" + std::string(r) + "\" is not one from 1 to 1048576");
      m_row = *row;
    } else {
      m_row = m_nextRow;  // placed after the previous row
    }
    m_nextRow = m_row + 1;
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
    if (area <= m_maxCells) m_builder.reserveCells(static_cast<std::size_t>(area));
  }

  void startCell(const XmlAttributes& attrs) {
    m_inCell = true;
    m_hasValue = false;
    m_hasInline = false;
    m_phonetic = 0;
    if (const char* r = attrs.find("r")) {
      const auto ref = parseCellRef(r);
      if (!ref) throw OpenError("cell reference \"" + std::string(r) + "\" is malformed or beyond XFD1048576");
      m_cell = *ref;
    } else {
      // Placed after the previous cell of the row.
      if (m_nextCol >= SheetBuilder::kMaxCols) {
        throw OpenError("row " + std::to_string(m_row + 1ULL) + " runs past column XFD");
      }
      m_cell = CellRef{m_row, m_nextCol};
    }
    m_nextCol = m_cell.col + 1;
    m_type = CellType::Number;
    if (const char* t = attrs.find("t")) {
      const std::string_view type(t);
      bool known = false;
      for (const TypeName& entry : kTypes) {
        if (entry.name == type) {
          m_type = entry.type;
          known = true;
        }
      }
      if (!known) throw OpenError("cell " + refText(m_cell) + " has the unknown type t=\"" + std::string(type) + "\"");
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

  [[noreturn]] void badValue(std::string_view what) const {
    throw OpenError("cell " + refText(m_cell) + " holds " + std::string(what) + " \"" + m_value + "\"");
  }

  void finishCell() {
    const std::uint32_t row = m_cell.row;
    const std::uint32_t col = m_cell.col;
    if (m_type == CellType::Inline && m_hasInline) {
      m_builder.setText(row, col, decodeXEscapes(m_inline));
      return;
    }
    if (!m_hasValue) return;  // a formatted blank, or a formula never calculated
    if (m_type == CellType::Formula || m_type == CellType::Inline) {
      m_builder.setText(row, col, decodeXEscapes(m_value));  // the empty text too: it is a value
      return;
    }
    if (trimXmlSpace(m_value).empty()) return;  // <v/>: no value, as for a blank
    switch (m_type) {
      case CellType::Number: {
        const auto number = parseXmlNumber(m_value);
        if (!number) badValue("a number that does not parse:");
        m_builder.setNumber(row, col, *number);
        return;
      }
      case CellType::Shared: {
        const auto index = parseXmlIndex(m_value);
        if (!index) badValue("a shared-string index that does not parse:");
        if (*index >= m_sharedCount) {
          throw OpenError("cell " + refText(m_cell) + " refers to shared string " + std::to_string(*index) +
                          ", but the table holds " + std::to_string(m_sharedCount));
        }
        m_builder.setPooledText(row, col, *index);
        return;
      }
      case CellType::Boolean: {
        const auto value = parseXmlBoolean(m_value);
        if (!value) badValue("a boolean that is neither 0 nor 1:");
        m_builder.setBoolean(row, col, *value);
        return;
      }
      case CellType::Error: {
        const std::string_view text = trimXmlSpace(m_value);
        const int code = errorCodeOf(text);
        if (code >= 0) {
          m_builder.setError(row, col, code);
        } else if (isUncodedErrorText(text)) {
          m_builder.setUncodedError(row, col, std::string(text));
        } else {
          badValue("an error value Excel does not know:");
        }
        return;
      }
      case CellType::Date: {
        const auto serial = isoDateSerial(m_value, m_dateSystem);
        if (!serial) badValue("a date that is not an ISO 8601 date or time:");
        m_builder.setNumber(row, col, *serial);
        return;
      }
      case CellType::Formula:
      case CellType::Inline:
        return;
    }
  }

  const std::size_t m_sharedCount;
  const DateSystem m_dateSystem;
  const std::uint64_t m_maxCells;
  BudgetedSheetBuilder& m_builder;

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
};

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

void readXlsxCells(const XlsxPackage& package, const std::string& part, std::size_t sharedCount,
                   DateSystem dateSystem, BudgetedSheetBuilder& builder) {
  // The fewest bytes a cell with a value takes: <c><v>1</v></c>.
  constexpr std::uint64_t kSmallestCell = 15;
  CellsHandler handler(sharedCount, dateSystem, package.declaredSize(part) / kSmallestCell, builder);
  parseXmlPart(package, part, handler);
}

std::vector<MergedRange> readXlsxMergeCells(const XlsxPackage& package, const std::string& part) {
  MergeCellsHandler handler;
  parseXmlPart(package, part, handler);
  return std::move(handler.ranges);
}

}  // namespace ratedesk
