// The .xlsx reader against packages built to hurt it: elements nested tens of
// thousands deep with namespace declarations at every level, and a scanner
// buffer far smaller than the part.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "sheets/xlsx/xml_scanner.h"
#include "tests/fuzz/support/stored_zip.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using fuzz::kSheetPart;
using fuzz::xlsxPackage;

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string reasonOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const OpenError& e) {
    return e.what();
  }
  return "no OpenError";
}

// The same document in UTF-16LE with its byte-order mark: the expat path.
std::string utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A worksheet whose "x" prefix names the main namespace. Inside it, `depth`
// elements nest, each declaring a prefix of its own; the innermost rebinds
// "x" to a foreign namespace and holds a sheetData there, whose cell B2 is
// not SpreadsheetML's and must not be read. After the nest closes, "x" is the
// main namespace again and its sheetData gives A1.
std::string nestedSheet(int depth) {
  std::string xml = std::string("<x:worksheet xmlns:x=\"") + kMain + "\">";
  for (int i = 0; i < depth; ++i)
    xml += "<x:ext xmlns:d" + std::to_string(i) + "=\"urn:level:" + std::to_string(i) + "\">";
  xml +=
      "<x:inner xmlns:x=\"urn:foreign\"><x:sheetData><x:row r=\"2\"><x:c r=\"B2\"><x:v>2</x:v></x:c></x:row>"
      "</x:sheetData></x:inner>";
  for (int i = 0; i < depth; ++i) xml += "</x:ext>";
  return xml + "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>";
}

TEST(XlsxHostile, ReadsElementsNestedDeepWithADeclarationAtEveryLevel) {
  // Before each prefix had its own stack, every tag walked all the
  // declarations above it: 80,000 levels took minutes.
  for (const bool expat : {false, true}) {
    const std::string xml = nestedSheet(80000);
    const Sheet sheet = readXlsxFirstSheetFromBuffer(xlsxPackage({{kSheetPart, expat ? utf16(xml) : xml}}));
    EXPECT_EQ(test::describe(sheet), "rows 1 cols 1 date1904 0\nA1 number 1.0\n") << (expat ? "expat" : "scanner");
  }
}

TEST(XlsxHostile, ADefaultNamespaceComesBackWhenItsRebindingEnds) {
  const std::string xml = std::string("<worksheet xmlns=\"") + kMain +
                          "\"><ext xmlns=\"urn:foreign\"><sheetData><row r=\"3\"><c r=\"C3\"><v>3</v></c></row>"
                          "</sheetData></ext><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                          "</worksheet>";
  for (const bool expat : {false, true}) {
    const Sheet sheet = readXlsxFirstSheetFromBuffer(xlsxPackage({{kSheetPart, expat ? utf16(xml) : xml}}));
    EXPECT_EQ(test::describe(sheet), "rows 1 cols 1 date1904 0\nA1 number 1.0\n") << (expat ? "expat" : "scanner");
  }
}

TEST(XlsxHostile, RefusesElementsNestedPastTheLimit) {
  std::string xml = std::string("<worksheet xmlns=\"") + kMain + "\">";
  const int depth = 100000;  // with the worksheet, one level more than allowed
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  xml += "</worksheet>";
  for (const bool expat : {false, true}) {
    const std::string reason = reasonOf([&] {
      readXlsxFirstSheetFromBuffer(xlsxPackage({{kSheetPart, expat ? utf16(xml) : xml}}));
    });
    EXPECT_NE(reason.find("part xl/worksheets/sheet1.xml: its elements nest more than 100000 levels deep"),
              std::string::npos)
        << reason;
  }
}

TEST(XlsxHostile, RefusesMoreNamespaceDeclarationsInForceThanTheLimit) {
  std::string xml = std::string("<worksheet xmlns=\"") + kMain + "\"";
  for (int i = 0; i < 100001; ++i) xml += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
  xml += "/>";
  const std::string reason = reasonOf([&] { readXlsxFirstSheetFromBuffer(xlsxPackage({{kSheetPart, xml}})); });
  EXPECT_NE(reason.find("more than 100000 namespace declarations are in force at once"), std::string::npos) << reason;
}

// A reason quotes a short excerpt of a value it could not take, however
// large the value, on every path of the reader.
TEST(XlsxHostile, AReasonQuotesOnlyTheStartOfAHugeValue) {
  const std::string huge(8 << 20, '7');
  const struct {
    std::string cell;
    const char* reason;
  } cases[] = {
      {"<c r=\"B2\" t=\"d\"><v>" + huge + "</v></c>", "cell B2 holds a date that is not an ISO 8601 date or time: "},
      {"<c r=\"B2\"><v>" + huge + "x</v></c>", "cell B2 holds a number that does not parse: "},
      {"<c r=\"B2\" t=\"" + huge + "\"><v>1</v></c>", "cell B2 has the unknown type t="},
  };
  const std::string excerpt = "\"" + std::string(60, '7') + "\xE2\x80\xA6\"";
  for (const auto& c : cases) {
    const std::string package =
        xlsxPackage({{kSheetPart, std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData><row r=\"2\">" + c.cell +
                                      "</row></sheetData></worksheet>"}});
    for (const XlsxScan scan : {XlsxScan::Generic, XlsxScan::Fast, XlsxScan::SideBySide}) {
      const std::string reason = reasonOf([&] { readXlsxFirstSheetFromBuffer(package, scan); });
      EXPECT_LT(reason.size(), 300u) << reason.substr(0, 300);
      EXPECT_NE(reason.find(c.reason + excerpt + " ("), std::string::npos) << reason.substr(0, 300);
    }
  }
}

TEST(XlsxHostile, AReasonNamesThePartOnce) {
  // A part's stream names it in its reasons; the XML layer once named it
  // again ("part X: part X inflates ...").
  for (const char* golden : {"inflates_past_declared", "crc_mismatch", "malformed_xml", "declared_too_large"}) {
    const std::string path = test::sourcePath(std::string("tests/xlsx/golden/") + golden + "/input.xlsx");
    const std::string reason = reasonOf([&] { readXlsxFirstSheet(path); });
    const std::size_t first = reason.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(first, std::string::npos) << reason;
    EXPECT_EQ(reason.find("xl/worksheets/sheet1.xml", first + 1), std::string::npos) << reason;
  }
}

TEST(XlsxHostile, ScansTokensLongerThanTheBufferTheSizeHintGave) {
  // The hint sizes the first buffer only: a part larger than it says, or a
  // text longer than the buffer, still scans whole.
  const std::string text(300000, 'q');
  const std::string xml = "<a b=\"" + text + "\">" + text + "<c/></a>";
  struct Collect : XmlScanCallbacks {
    std::string attr;
    std::string body;
    int elements = 0;
    void start(const char*, const char** attrs) override {
      ++elements;
      if (attrs[0] != nullptr) attr = attrs[1];
    }
    void end(const char*) override {}
    bool wantsText() const override { return true; }
    void text(std::string_view piece) override { body += piece; }
  };
  for (const std::size_t hint : {std::size_t{1}, std::size_t{100}, xml.size()}) {
    Collect collect;
    std::size_t at = 0;
    scanXml(
        [&](char* buffer, std::size_t capacity) {
          const std::size_t n = std::min(capacity, xml.size() - at);
          std::memcpy(buffer, xml.data() + at, n);
          at += n;
          return n;
        },
        collect, hint);
    EXPECT_EQ(collect.elements, 2);
    EXPECT_EQ(collect.attr, text);
    EXPECT_EQ(collect.body, text);
  }
}

}  // namespace
}  // namespace ratedesk
