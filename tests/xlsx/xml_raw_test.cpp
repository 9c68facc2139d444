// The plain shapes read straight from the XML: rich texts, which are given
// where they lie when nothing in them needs decoding, and the test of text
// that the scanner hands on as it is written.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "sheets/xlsx/xml_raw.h"
#include "sheets/xlsx/xml_scanner.h"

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
