/*
 * Gathers marked cells in memory, then renders them as an Office Open XML workbook and puts it on
 * disk in one step. Sheets are added and filled first; package() then walks them in order, turns
 * each into worksheet XML and at the same time collects the content types, relationships, sheet
 * list and filter names that must agree with it. The position of a sheet is what ties these
 * together: it yields the part name, the sheetId and the relationship id. Texts are written inside
 * their cells, so there is no shared-string part. Nothing reaches the disk until the whole package
 * has been built.
 */
#include "sheets/writing/report_book.h"

#include <charconv>
#include <cmath>

#include "sheets/errors.h"
#include "sheets/platform/memory.h"
#include "sheets/platform/replace_file.h"
#include "sheets/sheet.h"
#include "sheets/writing/chunked_deflate.h"
#include "sheets/writing/output_book_writer.h"
#include "sheets/writing/zip_writer.h"

namespace ratedesk {

namespace {

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::size_t kMostNameLength = 31;

// Fill 2 and 3, style 1 and 2 the two marks; style 3 the header row, bold.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFC7CE\"/><bgColor "
    "rgb=\"FFFFC7CE\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFC6EFCE\"/><bgColor "
    "rgb=\"FFC6EFCE\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The results are positions in the cellXfs list of kStyles, so the two must change together. A
// fill wins over the header: a cell of the first row marked Increase gets style 1 and is not bold.
int styleOf(ReportFill fill, bool header) {
  if (fill == ReportFill::Increase) return 1;
  if (fill == ReportFill::Decrease) return 2;
  return header ? 3 : 0;
}

// to_chars gives the shortest digits that read back as the same double and ignores the locale, so
// the decimal sign is a point everywhere. Negative zero compares equal to 0.0 and is therefore
// written as "0", not "-0". The caller passes finite numbers only, as "inf" and "nan" are not
// numbers in a cell.
std::string numberText(double number) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number == 0.0 ? 0.0 : number);
  return std::string(text, end);
}

std::string attribute(std::string_view text) { return xmlCharacterData(text); }  // quotes are escaped too

// A sheet name as a formula names it: 'Changes'!, its quotes doubled.
std::string quotedSheetName(const std::string& name) {
  std::string out = "'";
  // A sheet named Bob's becomes 'Bob''s'; a single quote inside would end the name early in the
  // formula.
  for (const char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The filter covers every row and the widest row's columns: 10 rows and 5 columns give A1:E10. An
// empty sheet counts as one cell, A1:A1, because subtracting 1 from zero columns would wrap around
// to a huge index.
std::string filterRange(const ReportSheet& sheet) {
  return "A1:" + columnLetters(std::max<std::size_t>(sheet.cols(), 1) - 1) +
         std::to_string(std::max<std::size_t>(sheet.rows(), 1));
}

// The same rectangle as filterRange in the absolute form a defined name needs, such as $A$1:$E$10.
// Change both together, since the sheet's autoFilter and the workbook's name describe one filter.
std::string absoluteRange(const ReportSheet& sheet) {
  return "$A$1:$" + columnLetters(std::max<std::size_t>(sheet.cols(), 1) - 1) + "$" +
         std::to_string(std::max<std::size_t>(sheet.rows(), 1));
}

}  // namespace

void ReportSheet::set(std::size_t row, std::size_t col, Value value, ReportFill fill) {
  // A zero would wrap around in the row - 1 and col - 1 below.
  if (row == 0 || col == 0) throw SaveError("report cells are counted from 1");
  if (m_cells.size() < row) m_cells.resize(row);
  std::vector<Cell>& cells = m_cells[row - 1];
  // Rows grow only as far as they are used, so they may differ in length. On an empty sheet set(2,
  // 5, ...) leaves row 1 without cells, gives row 2 five of them and raises m_cols to 5. Setting a
  // cell again replaces both its value and its fill.
  if (cells.size() < col) cells.resize(col);
  cells[col - 1] = {std::move(value), fill};
  m_cols = std::max(m_cols, col);
}

ReportSheet& ReportBook::addSheet(const std::string& name, ReportSheet::HeaderRow header) {
  if (name.empty() || name.size() > kMostNameLength || name.find_first_of(":\\/?*[]") != std::string::npos) {
    throw SaveError("\"" + name + "\" cannot name a sheet");
  }
  for (const auto& sheet : m_sheets) {
    if (sheet->name() == name) throw SaveError("two sheets named \"" + name + "\"");
  }
  // Each sheet is held by pointer, so the vector may move its elements as it grows without moving
  // the sheet behind a reference given out earlier.
  return *m_sheets.emplace_back(std::make_unique<ReportSheet>(name, header));
}

namespace {

// The cells come as pairs because ReportSheet::Cell is private and only ReportBook is a friend.
// Indexes here count from 0, while row numbers in the XML count from 1. The elements follow the
// order the schema demands: sheetViews, sheetData, autoFilter.
std::string sheetXml(const ReportSheet& sheet, const std::vector<std::vector<std::pair<Value, ReportFill>>>& cells) {
  const bool header = sheet.header() == ReportSheet::HeaderRow::KeptInViewWithFilter;
  std::string xml(kXmlHead);
  xml += "<worksheet xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) + "\">";
  xml += "<sheetViews><sheetView workbookViewId=\"0\">";
  if (header) xml += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>";
  xml += "</sheetView></sheetViews><sheetData>";
  for (std::size_t r = 0; r < cells.size(); ++r) {
    // Built apart from xml so that a row in which no cell was written leaves no row element at
    // all.
    std::string row;
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      const auto& [value, fill] = cells[r][c];
      const int style = styleOf(fill, header && r == 0);
      const std::string ref = cellName(r, c);
      const std::string styled = style == 0 ? "" : " s=\"" + std::to_string(style) + "\"";
      if (value.isText()) {
        if (value.text().empty()) {
          // The test is on the fill and not on the style: an empty header cell has style 3 but is
          // still left out.
          if (fill != ReportFill::None) row += "<c r=\"" + ref + "\"" + styled + "/>";
          continue;
        }
        // Without xml:space="preserve" a reader may drop blanks at the start or end of the text.
        row += "<c r=\"" + ref + "\"" + styled + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
               xmlCharacterData(value.text()) + "</t></is></c>";
      } else if (value.kind() == CellKind::Boolean) {
        row += "<c r=\"" + ref + "\"" + styled + " t=\"b\"><v>" + (value.number() != 0.0 ? "1" : "0") + "</v></c>";
      } else if (value.kind() == CellKind::Error) {
        row += "<c r=\"" + ref + "\"" + styled + " t=\"e\"><v>" + xmlCharacterData(errorName(value)) + "</v></c>";
      } else if (std::isfinite(value.number())) {
        row += "<c r=\"" + ref + "\"" + styled + "><v>" + numberText(value.number()) + "</v></c>";
      } else {
        // Infinity and NaN have no form as a cell number, so they are shown as an error value.
        row += "<c r=\"" + ref + "\"" + styled + " t=\"e\"><v>#NUM!</v></c>";
      }
    }
    if (!row.empty()) xml += "<row r=\"" + std::to_string(r + 1) + "\">" + row + "</row>";
  }
  xml += "</sheetData>";
  if (header) xml += "<autoFilter ref=\"" + filterRange(sheet) + "\"/>";
  return xml + "</worksheet>";
}

}  // namespace

std::string ReportBook::package() const {
  std::string types =
      std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  std::string sheets;
  std::string names;
  std::string rels = std::string(kXmlHead) +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" +
                     std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/>";
  std::vector<ZipPart> parts;
  for (std::size_t k = 0; k < m_sheets.size(); ++k) {
    const ReportSheet& sheet = *m_sheets[k];
    const std::string number = std::to_string(k + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + number +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    // rId1 is taken by the styles, so sheets start at rId2. The second sheet, k = 1, has sheetId
    // 2, rId3 and the part sheet2.xml; the relationship added below must use the same id.
    sheets += "<sheet name=\"" + attribute(sheet.name()) + "\" sheetId=\"" + number + "\" r:id=\"rId" +
              std::to_string(k + 2) + "\"/>";
    rels += "<Relationship Id=\"rId" + std::to_string(k + 2) + "\" Type=\"" + std::string(kRelNs) +
            "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    if (sheet.header() == ReportSheet::HeaderRow::KeptInViewWithFilter) {
      // localSheetId is the sheet's position from 0, unlike sheetId. Excel keeps a sheet's filter
      // range under this hidden name. The finished reference is escaped as a whole, since a sheet
      // name may hold characters such as an ampersand.
      names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(k) + "\" hidden=\"1\">" +
               xmlCharacterData(quotedSheetName(sheet.name()) + "!" + absoluteRange(sheet)) + "</definedName>";
    }
    std::vector<std::vector<std::pair<Value, ReportFill>>> cells;
    for (const auto& row : sheet.m_cells) {
      auto& out = cells.emplace_back();
      for (const ReportSheet::Cell& cell : row) out.emplace_back(cell.value, cell.fill);
    }
    parts.emplace_back("xl/worksheets/sheet" + number + ".xml", deflateWhole(sheetXml(sheet, cells)));
  }
  types += "</Types>";
  rels += "</Relationships>";
  std::string workbook = std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
                         std::string(kRelNs) + "\"><bookViews><workbookView/></bookViews><sheets>" + sheets +
                         "</sheets>" + (names.empty() ? "" : "<definedNames>" + names + "</definedNames>") +
                         "</workbook>";
  // These parts go in front of the worksheets, though types, rels and workbook are complete only
  // after the loop. Each insertion position counts the ones before it, so the order of these five
  // calls matters.
  parts.emplace(parts.begin(), "[Content_Types].xml", deflateWhole(types));
  parts.emplace(parts.begin() + 1, "_rels/.rels",
                deflateWhole(std::string(kXmlHead) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" +
                             std::string(kRelNs) + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
  parts.emplace(parts.begin() + 2, "xl/workbook.xml", deflateWhole(workbook));
  parts.emplace(parts.begin() + 3, "xl/_rels/workbook.xml.rels", deflateWhole(rels));
  parts.emplace(parts.begin() + 4, "xl/styles.xml", deflateWhole(std::string(kXmlHead) + std::string(kStyles)));
  return zipPackage(parts);
}

void ReportBook::save(const std::string& path) const {
  std::string bytes;
  // Running out of memory while building is reported as a SaveError, like other failures. The
  // target path is not used until package() has returned, so a failure here leaves an existing
  // file as it was.
  try {
    bytes = package();
  } catch (const std::bad_alloc&) {
    throw SaveError("not enough memory to build the workbook: it needs " + outOfMemoryReason());
  }
  StagedFile(path, {std::move(bytes)}).putInPlace();
}

}  // namespace ratedesk
