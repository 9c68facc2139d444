/*
 * Generates two .xlsx workbooks by assembling their XML by hand and zipping it with libzip. Cells
 * are collected in memory first, then save turns them into the worksheet, the shared strings and
 * the fixed package parts. The port table and the rate sheet draw on the same port list, in upper
 * case in the one and as spelled in the other, so a change to that list alters both. Cells must be
 * added row by row, because they are written in the order they were added. A failure ends the
 * process instead of returning.
 */
#include "bench/oocl/oocl_inputs.h"
#include "sheets/xlsx/zip_handles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace ratedesk::bench {

namespace {

// A minimal .xlsx writer for the generated inputs: shared strings, numbers,
// merged ranges. (OutputBook writes no merged cells.)
class PackageWriter {
 public:
  // The index returned is the string's position in the shared string part, so the list must only
  // grow at its end. Repeated strings are stored again, not pooled.
  std::size_t text(const std::string& s) {
    m_strings.push_back(s);
    return m_strings.size() - 1;
  }
  // The text put receives starts inside the opening c tag: first any attributes, then the closing
  // bracket, then the value. Type s makes the value an index into the shared strings.
  void cell(std::size_t row, std::size_t col, const std::string& s) {
    put(row, col, "t=\"s\"><v>" + std::to_string(text(s)) + "</v>");
  }
  void cell(std::size_t row, std::size_t col, double n) {
    char buf[32];
    // Seventeen significant digits let a double be read back exactly.
    std::snprintf(buf, sizeof buf, "%.17g", n);
    put(row, col, std::string("><v>") + buf + "</v>");
  }
  void merge(const std::string& ref) { m_merges.push_back(ref); }

  void save(const std::string& path, const std::string& sheetName) const {
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><sheetData>";
    // Zero can mean "no row open yet" because sheet rows count from 1. Cells of one row must be
    // adjacent in m_cells, or that row would be opened twice.
    std::size_t open = 0;
    for (const auto& [row, xml] : m_cells) {
      if (row != open) {
        if (open != 0) sheet += "</row>";
        sheet += "<row r=\"" + std::to_string(row) + "\">";
        open = row;
      }
      sheet += xml;
    }
    if (open != 0) sheet += "</row>";
    sheet += "</sheetData>";
    // The format wants mergeCells after sheetData and allows no empty list, so it is left out when
    // nothing is merged.
    if (!m_merges.empty()) {
      sheet += "<mergeCells count=\"" + std::to_string(m_merges.size()) + "\">";
      for (const std::string& ref : m_merges) sheet += "<mergeCell ref=\"" + ref + "\"/>";
      sheet += "</mergeCells>";
    }
    sheet += "</worksheet>";
    std::string sst =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" count=\"" +
        std::to_string(m_strings.size()) + "\">";
    // Without xml:space, a reader may drop the outer blanks of entries such as " Fre" and "Adl ",
    // which are there to be read as they stand.
    for (const std::string& s : m_strings) sst += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
    sst += "</sst>";
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
         "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
         "PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override "
         "PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
         "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
         "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
         "name=\"" +
             sheetName + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
         "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", sst},
    };
    int error = 0;
    ZipArchive archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) fail("cannot create " + path);
    for (const auto& [name, body] : parts) {
      if (!addZipEntry(archive.get(), name.c_str(), body, ZIP_FL_ENC_UTF_8)) fail("cannot add " + name);
    }
    // libzip does its writing on close, so a full disk may show only here. The part bodies are
    // still alive at this point.
    if (!closeZipArchive(archive)) fail("cannot write " + path);
  }

 private:
  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "oocl inputs: %s\n", why.c_str());
    std::exit(1);
  }
  // Enough for element text only; quotes pass through, so the result does not suit an attribute
  // value.
  static std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out += c;
    }
    return out;
  }
  // One letter only: col counts from 0 and must stay below 26, so 0 gives A and 8 gives I.
  static std::string column(std::size_t col) { return std::string(1, static_cast<char>('A' + col)); }
  void put(std::size_t row, std::size_t col, const std::string& rest) {
    m_cells.emplace_back(row, "<c r=\"" + column(col) + std::to_string(row) + "\" " + rest + "</c>");
  }
  std::vector<std::pair<std::size_t, std::string>> m_cells;  // in row order, as added
  std::vector<std::string> m_strings;
  std::vector<std::string> m_merges;
};

const std::vector<std::string> kPorts = {"Shanghai", "Ningbo",  "Xiamen", "Shekou", "Hong Kong", "Kaohsiung",
                                         "Qingdao",  "Tianjin", "Dalian", "Busan",  "Singapore", "Port Klang"};
// clang-format off
const std::vector<std::string> kDestinations = {
    "Akl, Lyt, Npr & Trg\xEF\xBC\x88" "CNS\xEF\xBC\x89", "Bne, Syd & Melb", "Adl & Fre", "Bne, Syd, Melb, Adl & Fre",
    "Akl, Lyt, Npr & Trg(CNS)", "Wel", "Akl, Lyt, Npr, Wel & Trg", "Bne, Syd, Melb, Ade & Fre", "Akl, Lyt, Npr & Trg",
    "Adl", "Fre", " Fre", "Adl ", "Lae (PNG)"};  // the last is no key: a POD mismatch
// clang-format on

std::string upper(std::string s) {
  // Changes ASCII letters only, whatever the locale.
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

}  // namespace

void writeOoclPortTable(const std::string& path) {
  PackageWriter table;
  table.cell(1, 0, "Code");
  table.cell(1, 4, "Port Name");
  // Filler rows first, so that lookups find their names deep in the table.
  std::size_t row = 2;
  // Fills rows 2 to 1989, 1,988 rows; the twelve ports then take rows 1990 to 2001, which makes
  // 2,000 below the header.
  for (; row < 1990; ++row) {
    table.cell(row, 0, "XX" + std::to_string(row));
    table.cell(row, 4, "PORT NUMBER " + std::to_string(row));
  }
  for (const std::string& port : kPorts) {
    // Shanghai becomes code CNSHA with the name SHANGHAI. Both cells share a row, so row moves on
    // only in the second call.
    table.cell(row, 0, "CN" + upper(port).substr(0, 3));
    table.cell(row++, 4, upper(port));
  }
  table.save(path, "Ports");
}

void writeOoclRateSheet(const std::string& path, std::size_t dataRows) {
  PackageWriter sheet;
  sheet.cell(1, 0, "OOCL SB rates");
  const std::vector<std::string> header = {"",     "Origin", "Destination", "20GP",    "40GP",
                                           "40HC", "Remark", "Service",     "Validity"};
  // The empty first entry makes each header's index its column, so the titles start in column B.
  for (std::size_t c = 1; c < header.size(); ++c) sheet.cell(3, c, header[c]);
  std::size_t row = 4;
  for (std::size_t i = 0; i < dataRows; ++i, ++row) {
    const std::size_t block = i / 5;
    if (i % 5 == 0) {
      // One to three ports, now and then one the table lacks (a POL mismatch).
      std::string origin = kPorts[block % kPorts.size()];
      // The offsets 5 and 7 keep the ports of one origin distinct. Block 0 gives
      // "Shanghai/Atlantis", block 1 "Ningbo / Qingdao" and block 2 "Xiamen / Tianjin; Busan
      // (CY)", which also varies the separators.
      if (block % 3 >= 1) origin += " / " + kPorts[(block + 5) % kPorts.size()];
      if (block % 3 == 2) origin += "; " + kPorts[(block + 7) % kPorts.size()] + " (CY)";
      if (block % 17 == 0) origin += "/Atlantis";
      sheet.cell(row, 1, origin);
      // Only the block's first row holds the origin; block 0 merges B4:B8.
      sheet.merge("B" + std::to_string(row) + ":B" + std::to_string(row + 4));
    }
    // Cycles by row, not by block, so the fourteen destinations shift against the five-row blocks;
    // fourteen rows are needed to show them all.
    sheet.cell(row, 2, kDestinations[i % kDestinations.size()]);
    sheet.cell(row, 3, 1000.0 + static_cast<double>(i));
    sheet.cell(row, 4, 1800.5 + static_cast<double>(i));
    sheet.cell(row, 5, 1900.25 + static_cast<double>(i));
    sheet.cell(row, 6, "Subject to GRI");
    // Every seventh row has no date range. As 7 divides 14, TBA always meets the same two
    // destinations, entries 0 and 7.
    sheet.cell(row, 8, i % 7 == 0 ? std::string("TBA") : std::string("1/3/24 - 31/3/24"));
  }
  // After the loop row is the first one below the data. Three data rows leave it at 7, so the
  // remark goes to row 17; larger sheets have it directly below the data.
  sheet.cell(std::max<std::size_t>(row, 17), 1, "Remarks:");
  sheet.save(path, "SB Rates");
}

}  // namespace ratedesk::bench
