#include "sheets/writing/report_book.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <span>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/parallel/join_guard.h"
#include "sheets/parallel/thread_budget.h"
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

int styleOf(ReportFill fill, bool header) {
  if (fill == ReportFill::Increase) return 1;
  if (fill == ReportFill::Decrease) return 2;
  return header ? 3 : 0;
}

std::string attribute(std::string_view text) { return xmlCharacterData(text); }  // quotes are escaped too

// A sheet name as a formula names it: 'Changes'!, its quotes doubled.
std::string quotedSheetName(const std::string& name) {
  std::string out = "'";
  for (const char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string filterRange(const ReportSheet& sheet) {
  return "A1:" + columnLetters(std::max<std::size_t>(sheet.cols(), 1) - 1) +
         std::to_string(std::max<std::size_t>(sheet.rows(), 1));
}

std::string absoluteRange(const ReportSheet& sheet) {
  return "$A$1:$" + columnLetters(std::max<std::size_t>(sheet.cols(), 1) - 1) + "$" +
         std::to_string(std::max<std::size_t>(sheet.rows(), 1));
}

}  // namespace

void ReportSheet::set(std::size_t row, std::size_t col, Value value, ReportFill fill) {
  if (row == 0 || col == 0) throw SaveError("report cells are counted from 1");
  m_cells.set(row, col, value, static_cast<unsigned>(fill));
}

ReportSheet& ReportBook::addSheet(const std::string& name, ReportSheet::HeaderRow header) {
  if (name.empty() || name.size() > kMostNameLength || name.find_first_of(":\\/?*[]") != std::string::npos) {
    throw SaveError("\"" + name + "\" cannot name a sheet");
  }
  for (const auto& sheet : m_sheets) {
    if (sheet->name() == name) throw SaveError("two sheets named \"" + name + "\"");
  }
  return *m_sheets.emplace_back(std::make_unique<ReportSheet>(name, header));
}

namespace {

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The most bytes a cell's XML takes but its text's.
constexpr std::size_t kMostCellBytes = 128;

// A sheet's XML, written into the compressor a row at a time.
void writeSheet(const ReportSheet& sheet, const CellTable& cells, DeflateWriter& out) {
  const bool header = sheet.header() == ReportSheet::HeaderRow::KeptInViewWithFilter;
  out.append(kXmlHead);
  out.append("<worksheet xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) + "\">");
  out.append("<sheetViews><sheetView workbookViewId=\"0\">");
  if (header) out.append("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>");
  out.append("</sheetView></sheetViews><sheetData>");
  std::vector<std::string> columns;
  for (std::size_t c = 0; c < cells.width(); ++c) columns.push_back("<c r=\"" + columnLetters(c));
  static constexpr std::array<std::string_view, 4> kStyled = {"\"", "\" s=\"1\"", "\" s=\"2\"", "\" s=\"3\""};
  for (std::size_t r = 0; r < cells.rows(); ++r) {
    const std::span<const CellTable::Slot> row = cells.row(r);
    std::size_t most = 64;
    for (const CellTable::Slot cell : row) {
      most += kMostCellBytes;
      if (CellTable::kindOf(cell) == static_cast<unsigned>(CellKind::Text)) {
        most += kMostXmlBytesPerByte * cells.textOf(CellTable::payloadOf(cell)).size();
      }
    }
    char digits[24];
    const std::string_view number(
        digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, r + 1).ptr - digits));
    char* const start = out.reserve(most);
    char* at = put(start, "<row r=\"");
    at = put(at, number);
    at = put(at, "\">");
    char* const firstCell = at;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const CellTable::Slot cell = row[c];
      const auto fill = static_cast<ReportFill>(CellTable::styleOf(cell));
      const std::string_view styled = kStyled[static_cast<std::size_t>(styleOf(fill, header && r == 0))];
      const unsigned kind = CellTable::kindOf(cell);
      if (kind == static_cast<unsigned>(CellKind::Empty) || kind == static_cast<unsigned>(CellKind::Text)) {
        const std::string_view text =
            kind == static_cast<unsigned>(CellKind::Text) ? cells.textOf(CellTable::payloadOf(cell)) : "";
        if (text.empty()) {
          if (fill == ReportFill::None) continue;
          at = put(put(put(put(at, columns[c]), number), styled), "/>");
          continue;
        }
        at = put(put(put(put(at, columns[c]), number), styled), " t=\"inlineStr\"><is><t xml:space=\"preserve\">");
        at = put(putXmlText(at, text), "</t></is></c>");
        continue;
      }
      at = put(put(put(at, columns[c]), number), styled);
      if (kind == static_cast<unsigned>(CellKind::Boolean)) {
        at = put(at, CellTable::payloadOf(cell) != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>");
      } else if (kind == static_cast<unsigned>(CellKind::Error) || kind == CellTable::kUnwritable) {
        // An error by its name ("#N/A", "#SPILL!"): at most 14 characters,
        // within a cell's kMostCellBytes.
        at = put(at, " t=\"e\"><v>");
        at = put(putXmlText(at, errorName(cells.valueOf(cell))), "</v></c>");
      } else if (const double value = cells.numberOf(cell); std::isfinite(value)) {
        at = put(at, "><v>");
        at = std::to_chars(at, at + 32, value == 0.0 ? 0.0 : value).ptr;
        at = put(at, "</v></c>");
      } else {
        at = put(at, " t=\"e\"><v>#NUM!</v></c>");
      }
    }
    out.commit(at == firstCell ? start : put(at, "</row>"));
  }
  out.append("</sheetData>");
  if (header) out.append("<autoFilter ref=\"" + filterRange(sheet) + "\"/>");
  out.append("</worksheet>");
  out.close();
}

// Helper threads that compress the chunks of a save's parts while this
// thread writes them.
constexpr std::size_t kMostCompressors = 2;

}  // namespace

std::vector<std::string> ReportBook::packagePieces() const {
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
  // The sheets' XML is compressed as it is written, by this thread and the
  // helpers, which end once every chunk is compressed; they are joined here
  // before the compressed parts are taken, and on every way out.
  DeflateWork work(1);
  std::deque<DeflateWriter> sheetParts;
  bool produced = false;
  const auto producerDone = [&] {
    if (!produced) work.producerDone();
    produced = true;
  };
  JoinGuard compressors(producerDone);
  for (std::size_t i = helperThreads(kMostCompressors); i > 0; --i) {
    if (!compressors.start([&work] { work.runUntilDone(); })) break;
  }
  for (const auto& sheet : m_sheets) writeSheet(*sheet, sheet->m_cells, sheetParts.emplace_back(work));
  producerDone();
  work.runUntilDone();
  compressors.join();
  for (std::size_t k = 0; k < m_sheets.size(); ++k) {
    const ReportSheet& sheet = *m_sheets[k];
    const std::string number = std::to_string(k + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + number +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    sheets += "<sheet name=\"" + attribute(sheet.name()) + "\" sheetId=\"" + number + "\" r:id=\"rId" +
              std::to_string(k + 2) + "\"/>";
    rels += "<Relationship Id=\"rId" + std::to_string(k + 2) + "\" Type=\"" + std::string(kRelNs) +
            "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    if (sheet.header() == ReportSheet::HeaderRow::KeptInViewWithFilter) {
      names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(k) + "\" hidden=\"1\">" +
               xmlCharacterData(quotedSheetName(sheet.name()) + "!" + absoluteRange(sheet)) + "</definedName>";
    }
    parts.emplace_back("xl/worksheets/sheet" + number + ".xml", sheetParts[k].take());
  }
  types += "</Types>";
  rels += "</Relationships>";
  std::string workbook = std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
                         std::string(kRelNs) + "\"><bookViews><workbookView/></bookViews><sheets>" + sheets +
                         "</sheets>" + (names.empty() ? "" : "<definedNames>" + names + "</definedNames>") +
                         "</workbook>";
  parts.emplace(parts.begin(), "[Content_Types].xml", deflateWhole(types));
  parts.emplace(parts.begin() + 1, "_rels/.rels",
                deflateWhole(std::string(kXmlHead) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" +
                             std::string(kRelNs) + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
  parts.emplace(parts.begin() + 2, "xl/workbook.xml", deflateWhole(workbook));
  parts.emplace(parts.begin() + 3, "xl/_rels/workbook.xml.rels", deflateWhole(rels));
  parts.emplace(parts.begin() + 4, "xl/styles.xml", deflateWhole(std::string(kXmlHead) + std::string(kStyles)));
  return zipPieces(std::move(parts));
}

std::string ReportBook::package() const {
  std::string bytes;
  for (const std::string& piece : packagePieces()) bytes += piece;
  return bytes;
}

void ReportBook::save(const std::string& path) const {
  std::vector<std::string> pieces;
  try {
    pieces = packagePieces();
  } catch (const std::bad_alloc&) {
    throw SaveError("not enough memory to build the workbook: it needs " + outOfMemoryReason());
  }
  StagedFile(path, pieces).putInPlace();
}

}  // namespace ratedesk
