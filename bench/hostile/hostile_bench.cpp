// Benchmark of hostile shapes: for each reader (.xlsx, .xls BIFF8, the Excel
// 2.x-4.0 record stream) a workbook of about the same size in each of the
// worst shapes that can be built for a record or element kind, read by a
// whole `ratedesk-cli dump` process, its time per MB printed beside that of
// an honest sheet of the reader, with the ratio, the exit status and the
// worst shape named. A shape that the reader refuses (the memory budget, a
// cap) counts as read: its time is that of the refusal.
//
//   bench_hostile [--mb N] [--runs N] [--keep DIR] [--only NAME]
//
// Sizes are of the bytes the reader takes in: the .xlsx packages store their
// parts uncompressed, so that a MB of file is a MB of XML.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/fuzz/support/stored_zip.h"
#include "tests/xls/xls_builder.h"

// Builds workbooks in memory from small repeated units, writes each to disk and times ratedesk-cli
// reading it in a child process. The text and byte helpers grow a unit up to g_target bytes, the
// packaging helpers wrap the result as an .xlsx, a compound .xls or a bare record stream, and
// shapes() lists the builders as deferred calls. main sets g_target from the options before it
// runs a builder, then goes down that list in order. The order matters: a reader's shapes stand
// together with the honest one first, because its time per MB is the divisor for those after it.
extern char** environ;

namespace {

using ratedesk::fuzz::ZipEntry;
using ratedesk::test::append;
using ratedesk::test::biffRecord;
using ratedesk::test::Bytes;
using ratedesk::test::putF64;
using ratedesk::test::putU16;
using ratedesk::test::putU32;
namespace fz = ratedesk::fuzz;

// Set by --mb before a shape is built. The helpers name it as a default argument, which C++
// evaluates at each call, so they see the new value and not the 8 MB written here.
std::size_t g_target = 8u << 20;  // bytes of each shape

// unit(i) repeated until the text reaches the target size.
std::string repeated(const std::function<std::string(std::size_t)>& unit, std::size_t target = g_target) {
  // The result passes the target by less than one unit, since units are never cut; a cut one would
  // leave broken XML. The unit must return some text, or the loop would not end.
  std::string out;
  out.reserve(target + 256);
  for (std::size_t i = 0; out.size() < target; ++i) out += unit(i);
  return out;
}

// Zero-based column number to letters, last letter first. There is no zero digit in this
// numbering, hence the 1 added at the start and taken off at each step: 25 gives Z; 26 becomes 27,
// gives A, leaves 26 / 26 = 1, gives A again, so AA.
std::string column(std::size_t c) {
  std::string name;
  for (++c; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name;
}

// Leaves the worksheet element open, so whoever uses it directly must close it. utf16 also relies
// on the declaration standing at the front.
const std::string kSheetHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

std::string sheetOf(const std::string& sheetData) {
  return kSheetHead + "<sheetData>" + sheetData + "</sheetData></worksheet>";
}

// Callers hand over just the parts that they shape and leave the rest of the package to
// xlsxPackage.
std::string package(const std::vector<ZipEntry>& parts) { return fz::xlsxPackage(parts); }

// ASCII XML as UTF-16LE with its byte-order mark and declaration: the parts
// that expat reads instead of the UTF-8 scanner.
std::string utf16(const std::string& xml) {
  // The old declaration names UTF-8 and would contradict the new bytes, so everything up to its
  // closing mark is dropped. The text passed in must therefore have one.
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + xml.substr(xml.find("?>") + 2);
  std::string out = "\xFF\xFE";
  // A zero byte after each character is right for ASCII only: A becomes 41 00. The output is twice
  // as long as the input, which is why the caller asks for half the target.
  for (const char c : declared) {
    out += c;
    out += '\0';
  }
  return out;
}

// Rows of ten cells: every other one a shared string of 2000, the others
// numbers, as rate sheets hold.
std::string honestXlsx() {
  std::string strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  for (int i = 0; i < 2000; ++i) strings += "<si><t>Port of call " + std::to_string(i) + "</t></si>";
  strings += "</sst>";
  const std::string rows = repeated([](std::size_t r) {
    std::string row = "<row r=\"" + std::to_string(r + 1) + "\">";
    for (std::size_t c = 0; c < 10; ++c) {
      const std::string ref = column(c) + std::to_string(r + 1);
      // Even columns point into the 2,000 strings and wrap around: row index 199 ends with string
      // 1998 and row index 200 starts again at 0. Odd columns hold numbers with six decimals, such
      // as 1.625000 for r = 1, c = 3.
      row += c % 2 == 0
                 ? "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((r * 10 + c) % 2000) + "</v></c>"
                 : "<c r=\"" + ref + "\"><v>" + std::to_string(r * 1.25 + static_cast<double>(c) / 8) + "</v></c>";
    }
    return row + "</row>";
  });
  return package({{fz::kSheetPart, sheetOf(rows)}, {fz::kSharedStringsPart, strings}});
}

// Rows of cells of 16384 columns, each unit one cell (a new row when full).
std::string cellsShape(const std::string& cell) {
  // Lives outside the lambda because it has to last from one unit to the next and is read again at
  // the end to see whether a row is still open.
  std::size_t inRow = 0;
  const std::string cells = repeated([&](std::size_t) {
    std::string out = inRow == 0 ? "<row>" : "";
    out += cell;
    // 16384 is the last column an .xlsx sheet can have. With the 15-byte cell <c><v>1</v></c> and
    // 8 MB this closes 34 full rows and leaves a part-filled one.
    if (++inRow == 16384) {
      out += "</row>";
      inRow = 0;
    }
    return out;
  });
  // The target is usually reached in the middle of a row, which is closed here; a row that ended
  // exactly on the target has already been closed.
  return package({{fz::kSheetPart, sheetOf(cells + (inRow > 0 ? "</row>" : ""))}});
}

// The sheet is a single cell showing string 0, so nearly all bytes, and the time they take, belong
// to the string table. Each item must be a complete si element.
std::string sharedStringsShape(const std::function<std::string(std::size_t)>& item) {
  const std::string items = repeated(item);
  return package({{fz::kSheetPart, sheetOf(R"(<row><c t="s"><v>0</v></c></row>)")},
                  {fz::kSharedStringsPart,
                   R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + items + "</sst>"}});
}

std::string manyRelationships() {
  // The ids rX0, rX1 and so on cannot clash with rId1 and rId2, the relationships that are really
  // needed. Those two come last, behind all the others.
  const std::string rels = repeated([](std::size_t i) {
    return R"(<Relationship Id="rX)" + std::to_string(i) +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";
  });
  return package(
      {{fz::kWorkbookRelsPart,
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" + rels +
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
            "</Relationships>"}});
}

std::string manySheets() {
  // Names and sheetId values have to be unique in a workbook, so the ids start at 2, after
  // Sheet1's 1. All the sheets point at the same rId1, so the size is in the list of sheets and
  // not in sheet data.
  const std::string sheets = repeated([](std::size_t i) {
    return R"(<sheet name="S)" + std::to_string(i) + R"(" sheetId=")" + std::to_string(i + 2) + R"(" r:id="rId1"/>)";
  });
  return package(
      {{fz::kWorkbookPart, R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
                           R"(<sheet name="Sheet1" sheetId="1" r:id="rId1"/>)" +
                               sheets + "</sheets></workbook>"}});
}

std::string manyStyles() {
  // The format ids cycle through 164 to 263, so the list is long while the formats it names stay
  // at a hundred.
  const std::string xfs = repeated([](std::size_t i) {
    return R"(<xf numFmtId=")" + std::to_string(164 + i % 100) + R"(" fontId="0" fillId="0" borderId="0" xfId="0"/>)";
  });
  return package(
      {{"xl/styles.xml", R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs>)" +
                             xfs + "</cellXfs></styleSheet>"}});
}

// Nesting as deep as the reader allows (it refuses past 100,000 levels),
// again and again.
std::string deepNesting() {
  // One block is 90,000 opening tags of 3 bytes and as many closing tags of 4, or 630,000 bytes.
  // It returns to the level it began at, so repeating it (14 times for 8 MB) does not add to the
  // depth.
  std::string once;
  for (int i = 0; i < 90000; ++i) once += "<x>";
  for (int i = 0; i < 90000; ++i) once += "</x>";
  return package({{fz::kSheetPart, kSheetHead + "<sheetData/><extLst>" + repeated([&](std::size_t) { return once; }) +
                                       "</extLst></worksheet>"}});
}

std::string attributesOnOneElement() {
  // The names differ (a0, a1, ...) because XML forbids the same attribute twice in a tag, and a
  // reader could then stop at the second one.
  const std::string attributes = repeated([](std::size_t i) { return " a" + std::to_string(i) + "=\"\""; });
  return package({{fz::kSheetPart,
                   kSheetHead + "<sheetData><row><c" + attributes + "><v>1</v></c></row></sheetData></worksheet>"}});
}

// A single inline string cell whose text is the unit over and over. The unit goes into the XML as
// it is, so it must be well formed there.
std::string longText(const std::string& unit) {
  return package({{fz::kSheetPart, sheetOf(R"(<row><c t="inlineStr"><is><t>)" +
                                           repeated([&](std::size_t) { return unit; }) + "</t></is></c></row>")}});
}

// The .xls shapes: a worksheet of the records, in a compound file.
std::string xlsOf(const Bytes& globals, const Bytes& sheet) {
  const Bytes stream = ratedesk::test::workbookStream(globals, {{0, 0, sheet}});
  // BIFF8 files keep their records in a stream of this name inside the compound file.
  const Bytes file = ratedesk::test::compoundFile({{"Workbook", stream}}).bytes;
  return std::string(file.begin(), file.end());
}

Bytes repeatedRecords(const std::function<Bytes(std::size_t)>& unit, std::size_t target = g_target) {
  Bytes out;
  // The slack holds one more full record, 8224 bytes of data and a 4-byte header, so the last
  // append does not make the buffer grow.
  out.reserve(target + 9000);
  for (std::size_t i = 0; out.size() < target; ++i) append(out, unit(i));
  return out;
}

Bytes cellHead(std::size_t i, int cols = 256) {
  Bytes b;
  // Cells run left to right, then down: with 256 columns, i = 1000 is row 3, column 232. The row
  // wraps at 65536, the number of rows in a BIFF8 sheet, so it fits its 16 bits for any i.
  putU16(b, static_cast<std::uint16_t>(i / static_cast<std::size_t>(cols) % 65536));
  putU16(b, static_cast<std::uint16_t>(i % static_cast<std::size_t>(cols)));
  return b;
}

// Row, column and format index, two bytes each: the opening that the NUMBER, BLANK, LABEL,
// LABELSST and RK records here share.
Bytes xfCell(std::size_t i, int cols = 256) {
  Bytes b = cellHead(i, cols);
  putU16(b, 15);
  return b;
}

// 18 bytes with the header, so 8 MB holds about 466,000 cells. The record has the same form in
// BIFF8 and in the older stream, and both readers' shapes use it.
Bytes numberRecord(std::size_t i, int cols = 256) {
  Bytes b = xfCell(i, cols);
  putF64(b, static_cast<double>(i) * 1.25);
  return biffRecord(0x0203, b);
}

Bytes sstOf(std::size_t count, const std::function<std::string(std::size_t)>& text) {
  // SST then CONTINUE records of at most 8224 bytes, cut between strings.
  Bytes out;
  Bytes data;
  // The table opens with two counts, the uses of its strings and the distinct strings; both are
  // given as count.
  putU32(data, static_cast<std::uint32_t>(count));
  putU32(data, static_cast<std::uint32_t>(count));
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string t = text(i);
    // The 3 is the string's own head, a 2-byte length and a flag byte. One-letter strings take 4
    // bytes, so the first record holds 2,054 of them after its 8 bytes of counts and each full one
    // after it 2,056. As a string is never split, texts must stay well below 8224 bytes.
    if (data.size() + 3 + t.size() > 8224) {
      append(out, biffRecord(first ? 0x00FC : 0x003C, data));
      data.clear();
      first = false;
    }
    putU16(data, static_cast<std::uint16_t>(t.size()));
    // Flag 0 marks one byte a character, which matches the plain copy of the text below.
    data.push_back(0);
    data.insert(data.end(), t.begin(), t.end());
  }
  // Writes what is left over. If everything fitted in one record, first is still true and this is
  // the SST record itself.
  append(out, biffRecord(first ? 0x00FC : 0x003C, data));
  return out;
}

std::string honestXls() {
  const Bytes globals = sstOf(2000, [](std::size_t i) { return "Port of call " + std::to_string(i); });
  const Bytes sheet = repeatedRecords([](std::size_t i) {
    // Since 30 is a multiple of 3, a column keeps one kind of cell all the way down: column 0
    // strings, column 1 NUMBER, column 2 RK, and so on.
    Bytes b = xfCell(i, 30);
    if (i % 3 == 0) {
      putU32(b, static_cast<std::uint32_t>(i % 2000));
      return biffRecord(0x00FD, b);
    }
    if (i % 3 == 1) {
      putF64(b, static_cast<double>(i) * 1.25);
      return biffRecord(0x0203, b);
    }
    // An RK value keeps two flags in its low bits: 2 for an integer, 1 for division by 100. For i
    // = 5 this stores 23, which reads as 0.05.
    putU32(b, (static_cast<std::uint32_t>(i) << 2) | 3);
    return biffRecord(0x027E, b);
  });
  return xlsOf(globals, sheet);
}

std::string xlsRecords(const std::function<Bytes(std::size_t)>& unit) { return xlsOf({}, repeatedRecords(unit)); }

// The Excel 2.x-4.0 shapes: a BIFF4 worksheet stream.
Bytes streamBof() {
  // Three 2-byte fields and the 4-byte header make 10 bytes; the nested substreams shape divides
  // by that 10 to count its BOF records.
  Bytes data;
  putU16(data, 0);
  putU16(data, 0x0010);
  putU16(data, 0);
  return biffRecord(0x0409, data);
}

// The stream is the whole file, with no compound file around it, and ends with the EOF record
// (0x000A) that matches the BOF.
std::string streamOf(const Bytes& records) {
  Bytes out = streamBof();
  append(out, records);
  append(out, biffRecord(0x000A, {}));
  return std::string(out.begin(), out.end());
}

// Before BIFF8 a label is a 2-byte length and then the raw bytes, with no flag byte. What those
// bytes mean depends on the code page in force, which the CODEPAGE shapes make use of.
Bytes label3(std::size_t i, const std::string& text) {
  Bytes b = xfCell(i);
  putU16(b, static_cast<std::uint16_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return biffRecord(0x0204, b);
}

Bytes codePage(std::uint16_t page) {
  Bytes b;
  putU16(b, page);
  return biffRecord(0x0042, b);
}

// This format has no shared string table, so the text is written out in each label.
std::string honestStream() {
  return streamOf(repeatedRecords([](std::size_t i) {
    return i % 2 == 0 ? label3(i, "Port of call " + std::to_string(i % 2000)) : numberRecord(i);
  }));
}

// build is a call and not the finished bytes, so one shape at a time is held in memory and those
// left out by --only cost nothing. main takes a name that begins with "honest" as the reader's
// baseline.
struct Shape {
  std::string reader;
  std::string name;
  std::string extension;
  std::function<std::string()> build;
};

// Keep each reader's entries together and its honest one first when adding shapes: main prints a
// summary whenever the reader changes and divides by the last honest time it saw.
std::vector<Shape> shapes() {
  const std::string x = "xlsx";
  const std::string b = "xls BIFF8";
  const std::string s = "Excel 2.x-4.0";
  return {
      {x, "honest: rows of shared strings and numbers", ".xlsx", honestXlsx},
      {x, "tiny number cells <c><v>1</v></c>", ".xlsx", [] { return cellsShape("<c><v>1</v></c>"); }},
      {x, "tiny number cells in UTF-16 (expat)", ".xlsx",
       [] {
         // Half the target, because utf16 doubles the size.
         return package({{fz::kSheetPart, utf16(sheetOf("<row>" +
                                                        repeated(
                                                            [](std::size_t i) {
                                                              // A new row starts before the cell, so the first row
                                                              // gets 16,383 cells and the full ones after it
                                                              // 16,384, never more than a sheet has columns.
                                                              return (i % 16384 == 16383 ? "</row><row>" : "") +
                                                                     std::string("<c><v>1</v></c>");
                                                            },
                                                            g_target / 2) +
                                                        "</row>"))}});
       }},
      {x, "formatted blanks <c s=\"1\"/>", ".xlsx", [] { return cellsShape("<c s=\"1\"/>"); }},
      // Cells of shapes a reader may take off its plain path, one after another.
      {x, "cells each after a comment", ".xlsx", [] { return cellsShape("<!--c--><c><v>1</v></c>"); }},
      // Plain rows, each stopping the stretches a large part's window is
      // read in side by side.
      {x, "rows each after a comment", ".xlsx",
       [] {
         return package({{fz::kSheetPart, sheetOf(repeated([](std::size_t i) {
                            // Row numbers start again after 1,000,000 to stay below the 1,048,576
                            // rows of a sheet; at the default size the count does not get that
                            // far.
                            const std::string r = std::to_string(i % 1000000 + 1);
                            return "<!--c--><row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r +
                                   "\"><v>1.5</v></c></row>";
                          }))}});
       }},
      {x, "cells each with a line end in the tag", ".xlsx", [] { return cellsShape("<c\n><v>1</v></c>"); }},
      {x, "cells each with a character reference in an attribute", ".xlsx",
       [] { return cellsShape("<c s=\"&#49;\"><v>1</v></c>"); }},
      {x, "prefixed cells <x:c>", ".xlsx",
       [] {
         std::string cells = repeated([](std::size_t i) {
           // Unit 0 only opens a row; units 16384, 32768 and so on close the one before and open
           // the next. The last row is closed by the text added after the cells.
           return (i % 16384 == 0 ? std::string(i == 0 ? "" : "</x:row>") + "<x:row>" : std::string()) +
                  "<x:c><x:v>1</x:v></x:c>";
         });
         return package(
             {{fz::kSheetPart,
               R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)" +
                   cells + "</x:row></x:sheetData></x:worksheet>"}});
       }},
      {x, "empty rows <row/>", ".xlsx",
       [] {
         // The cap of 6 MB at 6 bytes a row gives exactly 1,048,576 rows, the most a sheet can
         // have, so a larger --mb does not go past the row limit.
         return package({{fz::kSheetPart, sheetOf(repeated([](std::size_t) { return "<row/>"; },
                                                           std::min<std::size_t>(g_target, 6u << 20)))}});
       }},
      {x, "tiny inline strings", ".xlsx", [] { return cellsShape(R"(<c t="inlineStr"><is><t>a</t></is></c>)"); }},
      {x, "cells of ten unknown attributes", ".xlsx",
       [] { return cellsShape(R"(<c a="1" b="1" d="1" e="1" f="1" g="1" h="1" i="1" j="1" k="1"><v>1</v></c>)"); }},
      {x, "one element of many attributes", ".xlsx", attributesOnOneElement},
      {x, "deep nesting <x><x>...", ".xlsx", deepNesting},
      {x, "tiny shared strings <si><t>a</t></si>", ".xlsx",
       [] { return sharedStringsShape([](std::size_t) { return "<si><t>a</t></si>"; }); }},
      {x, "shared strings of many runs", ".xlsx",
       [] {
         // Each string is 309 bytes of XML for 20 characters of text, which a reader has to join
         // from 20 runs.
         return sharedStringsShape([](std::size_t) {
           std::string runs;
           for (int r = 0; r < 20; ++r) runs += "<r><t>a</t></r>";
           return "<si>" + runs + "</si>";
         });
       }},
      {x, "character references &#x41;", ".xlsx", [] { return longText("&#x41;&amp;"); }},
      {x, "_x0041_ escapes", ".xlsx", [] { return longText("_x0041_"); }},
      {x, "comments <!--c-->", ".xlsx",
       [] {
         return package({{fz::kSheetPart, sheetOf(repeated([](std::size_t) { return "<!--c-->"; }))}});
       }},
      {x, "relationships", ".xlsx", manyRelationships},
      {x, "sheets", ".xlsx", manySheets},
      {x, "styles", ".xlsx", manyStyles},

      {b, "honest: LABELSST, NUMBER and RK cells", ".xls", honestXls},
      {b, "NUMBER cells", ".xls", [] { return xlsRecords([](std::size_t i) { return numberRecord(i); }); }},
      {b, "BLANK records", ".xls",
       [] { return xlsRecords([](std::size_t i) { return biffRecord(0x0201, xfCell(i)); }); }},
      {b, "empty unknown records", ".xls",
       [] { return xlsRecords([](std::size_t) { return biffRecord(0x0123, {}); }); }},
      {b, "CONTINUE records", ".xls", [] { return xlsRecords([](std::size_t) { return biffRecord(0x003C, {}); }); }},
      {b, "MULRK of one RK", ".xls",
       [] {
         return xlsRecords([](std::size_t i) {
           // A MULRK record is the row and first column, a list of format and value pairs, then
           // the last column. The last equals the first here, so it carries one cell: i = 300 is
           // row 1, columns 44 to 44, value 300.
           Bytes d = cellHead(i);
           putU16(d, 15);
           putU32(d, (static_cast<std::uint32_t>(i) << 2) | 2);
           putU16(d, static_cast<std::uint16_t>(i % 256));
           return biffRecord(0x00BD, d);
         });
       }},
      {b, "inline LABEL cells", ".xls",
       [] {
         return xlsRecords([](std::size_t i) {
           Bytes d = xfCell(i);
           putU16(d, 1);
           // The flag byte for one byte a character, which BIFF8 has in this record and label3
           // leaves out.
           d.push_back(0);
           d.push_back('a');
           return biffRecord(0x0204, d);
         });
       }},
      {b, "formulas with text results and STRING", ".xls",
       [] {
         return xlsRecords([](std::size_t i) {
           // The formula record does not hold its text result; the STRING record (0x0207) straight
           // after it does, so the two are built as one unit. Row and column follow the same
           // 256-column order as cellHead.
           Bytes r = ratedesk::test::formulaSpecial(static_cast<std::uint16_t>(i / 256 % 65536),
                                                    static_cast<std::uint16_t>(i % 256), 0);
           Bytes d;
           putU16(d, 1);
           d.push_back(0);
           d.push_back('a');
           append(r, biffRecord(0x0207, d));
           return r;
         });
       }},
      {b, "tiny shared strings", ".xls",
       [] { return xlsOf(sstOf(g_target / 4, [](std::size_t) { return std::string("a"); }), numberRecord(0)); }},
      {b, "embedded substreams BOF..EOF", ".xls",
       [] {
         return xlsRecords([](std::size_t) {
           Bytes r = ratedesk::test::bofRecord(0x0020);
           append(r, biffRecord(0x000A, {}));
           return r;
         });
       }},
      {b, "sheets (BOUNDSHEET)", ".xls",
       [] {
         // Allows about 40 bytes of target a sheet, or 209,715 sheets at 8 MB. Only the first gets
         // a cell; the target must be at least 40 bytes for there to be a first.
         std::vector<ratedesk::test::SheetContent> sheets(g_target / 40, {0, 0, {}});
         sheets.front().records = numberRecord(0);
         const Bytes stream = ratedesk::test::workbookStream({}, sheets);
         const Bytes file = ratedesk::test::compoundFile({{"Workbook", stream}}).bytes;
         return std::string(file.begin(), file.end());
       }},

      {s, "honest: LABEL and NUMBER cells", ".xls", honestStream},
      {s, "alternating CODEPAGE records", ".xls",
       [] {
         return streamOf(repeatedRecords([](std::size_t i) {
           Bytes r = codePage(i % 2 == 0 ? 1252 : 1251);
           // C0 lies outside ASCII, so its meaning changes with the page: a Latin letter in 1252,
           // a Cyrillic one in 1251. Neighbouring cells therefore never share a page.
           append(r, label3(i, "\xC0"));
           return r;
         }));
       }},
      {s, "CODEPAGE records cycling through eight pages", ".xls",
       [] {
         return streamOf(repeatedRecords([](std::size_t i) {
           static const std::uint16_t kPages[] = {1250, 1251, 1253, 437, 850, 10000, 1257, 932};
           // A page comes back only after seven others, so remembering just the last one or two
           // does not help a reader.
           Bytes r = codePage(kPages[i % 8]);
           append(r, label3(i, "\xC0"));
           return r;
         }));
       }},
      {s, "NUMBER cells", ".xls",
       [] { return streamOf(repeatedRecords([](std::size_t i) { return numberRecord(i); })); }},
      {s, "tiny LABEL cells", ".xls",
       [] { return streamOf(repeatedRecords([](std::size_t i) { return label3(i, "a"); })); }},
      {s, "BLANK records", ".xls",
       [] { return streamOf(repeatedRecords([](std::size_t i) { return biffRecord(0x0201, xfCell(i)); })); }},
      {s, "empty unknown records", ".xls",
       [] { return streamOf(repeatedRecords([](std::size_t) { return biffRecord(0x0123, {}); })); }},
      {s, "embedded substreams BOF..EOF", ".xls",
       [] {
         return streamOf(repeatedRecords([](std::size_t) {
           Bytes r = streamBof();
           append(r, biffRecord(0x000A, {}));
           return r;
         }));
       }},
      {s, "nested substreams BOF BOF ...", ".xls",
       [] {
         // All the BOF records come before any EOF, so the depth grows with the size: 419,431
         // levels at 8 MB. With 10 bytes to open a level and 4 to close it, the file comes to
         // about 5.6 MB, below the target.
         const Bytes opens = repeatedRecords([](std::size_t) { return streamBof(); }, g_target / 2);
         Bytes closes;
         for (std::size_t i = 0; i < opens.size() / 10; ++i) append(closes, biffRecord(0x000A, {}));
         Bytes all = opens;
         append(all, closes);
         return streamOf(all);
       }},
  };
}

// status is the child's exit code, or 128 plus the signal number if a signal ended it.
struct Run {
  double seconds = 0;
  int status = 0;
};

// The best of `runs` runs of `cli dump path`, its output thrown away.
Run timeDump(const std::string& cli, const std::string& path, int runs) {
  // The huge start value makes the first run the best so far; runs must be at least 1 for the
  // result to mean anything.
  Run best{1e300, 0};
  for (int i = 0; i < runs; ++i) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both redirections happen in the child alone, so its output and error messages cannot break
    // into the table printed here.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {cli, "dump", path};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must not change or go away before the
    // spawn. The closing null is how the child's argument list ends.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // From here to the return of waitpid, so the time includes starting the process and its exit
    // as well as the reading.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "bench_hostile: cannot run %s\n", cli.c_str());
      std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    // The status kept is that of the fastest run. The signal form follows the shell: a child ended
    // by signal 11 shows as 139.
    if (seconds < best.seconds) best = {seconds, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string keep;
  std::string only;
  // Options come in pairs of name and value. A last word without a value is ignored, and an
  // unknown name is skipped with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--mb")
      g_target = static_cast<std::size_t>(std::atof(argv[i + 1]) * (1 << 20));
    else if (option == "--runs")
      runs = std::atoi(argv[i + 1]);
    else if (option == "--keep")
      keep = argv[i + 1];
    else if (option == "--only")
      only = argv[i + 1];
  }
  // The link /proc/self/exe leads to this program's own binary on Linux; ratedesk-cli has to lie
  // in the same folder, whatever the working directory is.
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  const std::string cli = (self.parent_path() / "ratedesk-cli").string();
  // The process id in the name keeps two benchmarks running at once out of each other's files.
  const std::filesystem::path folder =
      keep.empty() ? std::filesystem::temp_directory_path() / ("bench_hostile_" + std::to_string(getpid()))
                   : std::filesystem::path(keep);
  std::filesystem::create_directories(folder);

  std::printf("| reader | shape | MB | ms | ms/MB | x honest | exit |\n|---|---|---|---|---|---|---|\n");
  std::string reader;
  // Milliseconds per MB of the current reader's honest sheet, in force until the next honest shape
  // replaces it.
  double honest = 0;
  std::string worstName;
  double worst = 0;
  // Called at each change of reader and once after the loop. It prints nothing before the first
  // reader, or when --only left the reader with its honest shape alone.
  const auto finishReader = [&] {
    if (!worstName.empty())
      std::printf("| %s | worst: %s | | | | %.1fx | |\n", reader.c_str(), worstName.c_str(), worst);
  };
  int index = 0;
  for (const Shape& shape : shapes()) {
    if (shape.reader != reader) {
      finishReader();
      reader = shape.reader;
      worst = 0;
      worstName.clear();
    }
    const bool isHonest = shape.name.rfind("honest", 0) == 0;
    // The honest shapes run even under --only, because the ratios of the chosen ones need them.
    if (!only.empty() && !isHonest && shape.name.find(only) == std::string::npos) continue;
    const std::string bytes = shape.build();
    // The number counts the shapes written in this run, so with --only the same shape can get
    // another file name.
    const std::string path = (folder / ("shape" + std::to_string(index++) + shape.extension)).string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const Run run = timeDump(cli, path, runs);
    // Taken from the real size and not the target, so shapes that end above or below it still
    // compare fairly.
    const double mb = static_cast<double>(bytes.size()) / (1 << 20);
    const double perMb = run.seconds * 1000 / mb;
    if (isHonest) honest = perMb;
    // The honest shape has just set the divisor and so shows 1.00. If it took 20 ms/MB, a shape
    // that needs 0.4 s for 8 MB has 50 ms/MB and shows 2.50.
    const double ratio = perMb / honest;
    if (!isHonest && ratio > worst) {
      worst = ratio;
      worstName = shape.name;
    }
    std::printf("| %s | %s | %.1f | %.0f | %.1f | %.2f | %d |\n", shape.reader.c_str(), shape.name.c_str(), mb,
                run.seconds * 1000, perMb, ratio, run.status);
    // Shows each row as soon as it is measured, even when the output goes to a file or pipe.
    std::fflush(stdout);
    // Without --keep only one shape's file is on disk at a time.
    if (keep.empty()) std::filesystem::remove(path);
  }
  finishReader();
  // Removes only the temporary folder made above; one named with --keep stays, with its files.
  if (keep.empty()) std::filesystem::remove_all(folder);
  return 0;
}
