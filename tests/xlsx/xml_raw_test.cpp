// The plain shapes read straight from the XML: rich texts, which are given
// where they lie when nothing in them needs decoding, and the test of text
// that the scanner hands on as it is written.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "sheets/xlsx/xml_raw.h"
#include "sheets/xlsx/xml_scanner.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/fuzz/support/stored_zip.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using xmlraw::Got;

const char* gotName(Got got) {
  switch (got) {
    case Got::Yes: return "Yes";
    case Got::Unsure: return "Unsure";
    case Got::NeedMore: return "NeedMore";
  }
  return "?";
}

TEST(XmlRaw, RichTextInPlaceOrJoined) {
  struct Case {
    std::string_view xml;
    Got got;
    std::string_view text;  // when Yes
    bool inPlace;           // the text lies in the XML, not in out
  };
  const Case cases[] = {
      {"<si><t>Port of call 1</t></si>", Got::Yes, "Port of call 1", true},
      {"<si><t xml:space=\"preserve\"> lead</t></si>", Got::Yes, " lead", true},
      {"<si><t>caf\xC3\xA9</t></si>", Got::Yes, "caf\xC3\xA9", true},
      {"<si><t>two\nlines\tand a tab</t></si>", Got::Yes, "two\nlines\tand a tab", true},
      {"<si><t>x</t><rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh><phoneticPr fontId=\"1\"/></si>", Got::Yes, "x", true},
      {"<si/>", Got::Yes, "", true},
      {"<si><t/></si>", Got::Yes, "", true},
      {"<si><r><t>rich</t></r><r><rPr><b/></rPr><t> runs</t></r></si>", Got::Yes, "rich runs", false},
      {"<si><t></t><r><t>b</t></r></si>", Got::Yes, "b", false},
      {"<si><t>GRI &amp; PSS</t></si>", Got::Yes, "GRI & PSS", false},
      {"<si><t>&#x41;</t></si>", Got::Yes, "A", false},
      {"<si><t>bad \xC3</t></si>", Got::Yes, "bad \xEF\xBF\xBD", false},
      {"<si><t>a\rb</t></si>", Got::Unsure, "", false},
      {"<si><t>nul\x01</t></si>", Got::Unsure, "", false},
      {"<si><t>a</t><other/></si>", Got::Unsure, "", false},
      {"<si><x:t>a</x:t></si>", Got::Unsure, "", false},
      {"<si><t>cut off</t>", Got::NeedMore, "", false},
      {"<si><t>cut", Got::NeedMore, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xml));
    std::string out = "before";
    std::string_view text;
    xmlraw::Cursor cursor(c.xml);
    const Got got = xmlraw::richText(cursor, "si", out, text);
    ASSERT_EQ(gotName(got), gotName(c.got));
    if (got != Got::Yes) continue;
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(cursor.offset(), c.xml.size());
    if (c.inPlace) {
      EXPECT_EQ(out, "before");
      if (!text.empty()) {
        EXPECT_TRUE(text.data() >= c.xml.data() && text.data() + text.size() <= c.xml.data() + c.xml.size());
      }
    } else {
      EXPECT_EQ(out, "before" + std::string(c.text));
      EXPECT_EQ(text.data(), out.data() + 6);
    }
    // The form that always appends gives the same text.
    std::string appended = "before";
    xmlraw::Cursor again(c.xml);
    ASSERT_EQ(gotName(xmlraw::richText(again, "si", appended)), "Yes");
    EXPECT_EQ(appended, "before" + std::string(c.text));
  }
}

// Cells in and beside the shape read in one step, each in a row of its own
// after a cell read step by step: the fast path gives the sheet (or the
// failure) that the scanner's callbacks give.
TEST(XmlRaw, CellsInOneStepAsStepByStep) {
  const char* const cells[] = {
      R"(<c r="B1" s="1" t="s"><v>0</v></c>)",
      R"(<c r='B1' t='n'><v>1.5</v></c>)",
      "<c r=\"B1\"\tt=\"str\"><v>a tab before t</v></c>",
      R"(<c r="B1"  t="str"><v>two spaces</v></c>)",
      R"(<c r="B1" r="Z1" t="n" t="s"><v>0</v></c>)",
      R"(<c r="B1"/>)",
      R"(<c/>)",
      R"(<c t="inlineStr"><is><t>placed after A</t></is></c>)",
      R"(<c r="B1" t="inlineStr"><is><t>a &amp; b</t></is></c>)",
      R"(<c r="B1"><v>&#49;2</v></c>)",
      R"(<c r="B1"> <v>3</v> </c>)",
      R"(<c r="B1"><v>4</v><v>5</v></c>)",
      R"(<c r="B1"><f>A1+1</f><v>4</v></c>)",
      R"(<c r="B1" t="str"><v/></c>)",
      R"(<c r="B1" t="str"><v></v></c>)",
      R"(<c r="B1" t="inlineStr"><is><t>first</t></is><is><t>last</t></is></c>)",
      R"(<c r="B1" t="inlineStr"><is><r><t>ri</t></r><r><t>ch</t></r></is></c>)",
      R"(<c r="B1" t="inlineStr"><is><t xml:space="preserve"> kept </t></is></c>)",
      R"(<c r="B1" x14ac:dyDescent="0.25"><v>6</v></c>)",
      R"(<c r="B1" xmlns:x="urn:x"><v>6</v></c>)",
      R"(<c r="B1" t="b"><v>1</v></c>)",
      R"(<c r="B1" t="e"><v>#N/A</v></c>)",
      R"(<c r="B1" t="d"><v>2024-01-02</v></c>)",
      "<c r=\"B1\" t=\"str\"><v>caf\xC3\xA9</v></c>",
      "<c r=\"B1\" t=\"inlineStr\"><is><t>caf\xC3\xA9</t></is></c>",
      "<c r=\"B1\" t=\"inlineStr\"><is><t>caf\xC3</t></is></c>",
      R"(<c r="B1"><v>8</v></c >)",
      R"(<c r="b1"><v>10</v></c>)",
      R"(<c r="B1" t="s"><v> 0 </v></c>)",
      R"(<c r="B1" t="inlineStr"></c>)",
      R"(<c r="B1" t="str"><is><t>inline in a str</t></is><v>its value</v></c>)",
      R"(<c r="B1" t="inlineStr"><v>the value of an inline</v></c>)",
      R"(<c r="B1" t="inlineStr"><is><t>x</t></is><v>9</v></c>)",
      R"(<c r="B1" s="1&amp;"><v>1</v></c>)",
      R"(<c r="B1" s="a>b"><v>1</v></c>)",
      R"(<c r="B1" s="it's"><v>1</v></c>)",
      R"(<c r="B1" t="x"><v>1</v></c>)",
      R"(<c r="B1" t="s"><v>1</v></c>)",
      R"(<c r="B1"><v>one</v></c>)",
      R"(<c r="A1"><v>1</v></c>)",
      R"(<c r="XFE1"><v>1</v></c>)",
      R"(<c r="B1"><v>1</v>)",
  };
  std::size_t sheets = 0;
  for (const char* cell : cells) {
    SCOPED_TRACE(cell);
    const std::string xml =
        std::string(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)") +
        R"(<sheetData><row r="1"><c r="A1"><v>1</v></c>)" + cell + R"(<c><v>2</v></c></row></sheetData></worksheet>)";
    const std::string package = fuzz::xlsxPackage({{fuzz::kSheetPart, xml}});
    std::string fastFailure;
    std::string genericFailure;
    std::optional<Sheet> fast;
    std::optional<Sheet> generic;
    try {
      fast = readXlsxFirstSheetFromBuffer(package, XlsxScan::Fast);
    } catch (const OpenError& e) {
      fastFailure = e.what();
    }
    try {
      generic = readXlsxFirstSheetFromBuffer(package, XlsxScan::Generic);
    } catch (const OpenError& e) {
      genericFailure = e.what();
    }
    ASSERT_EQ(fastFailure, genericFailure);
    ASSERT_EQ(fast.has_value(), generic.has_value());
    if (!fast) continue;
    ++sheets;
    EXPECT_TRUE(fuzz::identicalSheets(*fast, *generic)) << "fast:\n"
                                                        << test::describe(*fast) << "generic:\n"
                                                        << test::describe(*generic);
  }
  EXPECT_GE(sheets, 30u);
}

// A text is verbatim exactly when the scanner would hand it on unchanged.
TEST(XmlRaw, VerbatimTextIsWhatTheScannerKeeps) {
  const char* const pieces[] = {"a", " ", "\t", "\n",      "\r",       "&",    "&amp;",    "\x01",         "\x7F",
                                ";", ">", "]",  "_x0041_", "\xC3\xA9", "\xC3", "\xE2\x82", "\xE2\x82\xAC", "\xFF"};
  for (const char* a : pieces) {
    for (const char* b : pieces) {
      for (const char* c : {"", "z", "\xA9"}) {
        const std::string text = std::string(a) + b + c;
        SCOPED_TRACE(text);
        std::string out;
        const bool verbatim = xmlraw::isVerbatimText(text);
        const bool kept = appendXmlText(text, out) && out == text && text.find('&') == std::string::npos;
        EXPECT_EQ(verbatim, kept);
      }
    }
  }
}

}  // namespace
}  // namespace ratedesk
