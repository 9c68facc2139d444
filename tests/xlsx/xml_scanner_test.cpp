// The XML scanner against expat: both must give the same elements,
// attributes and text for what package parts hold, and both must refuse
// malformed XML, however the input is cut into pieces.
#include <algorithm>
#include <cstring>
#include <string>

#include <expat.h>
#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xlsx/xml_scanner.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

struct Log : XmlScanCallbacks {
  std::string events;
  std::string pending;  // text is reported in pieces; log it joined
  void flush() {
    if (!pending.empty()) events += "text[" + pending + "]\n";
    pending.clear();
  }
  void start(const char* name, const char** attrs) override {
    flush();
    events += "start ";
    events += name;
    for (const char** a = attrs; *a != nullptr; a += 2) events += std::string(" ") + a[0] + "=[" + a[1] + "]";
    events += "\n";
  }
  void end(const char* name) override {
    flush();
    events += std::string("end ") + name + "\n";
  }
  bool wantsText() const override { return true; }
  void text(std::string_view piece) override { pending += piece; }
};

// "error" or the event log.
std::string scanned(const std::string& xml, std::size_t piece) {
  Log log;
  std::size_t at = 0;
  try {
    scanXml(
        [&](char* buffer, std::size_t capacity) {
          const std::size_t n = std::min({piece, capacity, xml.size() - at});
          std::memcpy(buffer, xml.data() + at, n);
          at += n;
          return n;
        },
        log);
  } catch (const OpenError&) {
    return "error";
  }
  log.flush();
  return log.events;
}

std::string withExpat(const std::string& xml) {
  Log log;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &log);
  XML_SetElementHandler(
      parser, [](void* d, const char* n, const char** a) { static_cast<Log*>(d)->start(n, a); },
      [](void* d, const char* n) { static_cast<Log*>(d)->end(n); });
  XML_SetCharacterDataHandler(parser, [](void* d, const char* t, int len) {
    static_cast<Log*>(d)->text(std::string_view(t, static_cast<std::size_t>(len)));
  });
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) return "error";
  log.flush();
  return log.events;
}

TEST(XmlScanner, AgreesWithExpat) {
  const char* cases[] = {
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      "\n"
      R"(<worksheet xmlns="urn:x"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)",
      "\xEF\xBB\xBF<a/>",
      "<a b='1' c = \"two words\"\t/>",
      "<x:a xmlns:x='u'><x:b/></x:a>",
      "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#xe9;&#x1F600;</a>",
      "<a v='&lt;1&amp;2&gt; &#10; tab\there'/>",
      "<a>line\r\nnext\rlast&#13;</a>",
      "<a v='x\r\ny'/>",
      "<a><![CDATA[<not> &amp; markup]]>tail</a>",
      "<!-- before --><a><!-- inside --></a><!-- after -->",
      "<?pi data?><a><?inner?></a>",
      "<a>  <b>text with > sign</b>  </a>",
      "<a b='with > inside'/>",
      "<t xml:space=\"preserve\">  spaced  </t>",
      "<a>caf\xC3\xA9 \xE4\xB8\xAD</a>",
      // malformed
      "<a><b></a></b>",
      "<a>",
      "<a></a><b/>",
      "text<a/>",
      "<a/>text",
      "<a b=1/>",
      "<a b='1'c='2'/>",
      "<a b='<'/>",
      "<a>&nbsp;</a>",
      "<a>&#0;</a>",
      "<a>&#xD800;</a>",
      "<a>& b</a>",
      "<a><!-- open",
      "<a><![CDATA[open",
      "<a b='open/>",
      "",
      "<></>",
      "</a>",
  };
  for (const char* xml : cases) {
    const std::string expected = withExpat(xml);
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{1} << 20}) {
      EXPECT_EQ(scanned(xml, piece), expected) << xml << " in pieces of " << piece;
    }
  }
}

TEST(XmlScanner, RefusesControlCharactersAsExpatDoes) {
  // A NUL once cut an element's name short for the callbacks (found by the
  // fuzzer: "<\0\0\0\0?>" was an element without a name).
  using namespace std::string_literals;
  for (const std::string& xml : {"<\0\0\0\0?>E"s, "<a\0b/>"s, "<a v='x\0y'/>"s, "<a>x\x01y</a>"s, "<a\x1F/>"s,
                                 "<a b\x02='1'/>"s, "<a><![CDATA[\x0B]]></a>"s}) {
    EXPECT_EQ(withExpat(xml), "error");
    for (std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) EXPECT_EQ(scanned(xml, piece), "error");
  }
}

TEST(XmlScanner, BytesThatAreNoUtf8ReachTheCallbacksAsReplacementCharacters) {
  // expat refuses these parts; the scanner reads on, giving U+FFFD for each
  // byte that starts no valid sequence, as every reader of text here does.
  struct Case {
    std::string xml;
    std::string events;
  };
  const Case cases[] = {
      {"<a>x\xC0\xAFy</a>", "start a\ntext[x\uFFFD\uFFFDy]\nend a\n"},                        // overlong
      {"<a>\xED\xA0\x80&amp;\xFF</a>", "start a\ntext[\uFFFD\uFFFD\uFFFD&\uFFFD]\nend a\n"},  // surrogate
      {"<a><![CDATA[\xF4\x90\x80\x80]]>\xC3\x9C</a>", "start a\ntext[\uFFFD\uFFFD\uFFFD\uFFFD\u00DC]\nend a\n"},
      {"<a v='\xC0\xAF"
       "1' \xFF='caf\xC3\xA9'/>",
       "start a v=[\uFFFD\uFFFD1] \uFFFD=[caf\u00E9]\nend a\n"},
      {"<\xFF\xC3>t</\xFF\xC3>", "start \uFFFD\uFFFD\ntext[t]\nend \uFFFD\uFFFD\n"},
      {"<x:\xE3\x80 xmlns:x='u'/>", "start x:\uFFFD\uFFFD xmlns:x=[u]\nend x:\uFFFD\uFFFD\n"},
      // Well-formedness is judged on the bytes as written.
      {"<\xFF>t</\xFE>", "error"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      EXPECT_EQ(scanned(c.xml, piece), c.events) << c.xml << " in pieces of " << piece;
    }
  }
  // Nor do the reasons quote bytes that are no UTF-8.
  Log log;
  const std::string xml = "<a\xC0>";
  bool given = false;
  const std::string reason = test::failureReason<OpenError>([&] {
    scanXml([&](char* buffer, std::size_t) { return given ? 0 : (given = true, xml.copy(buffer, xml.size())); }, log);
  });
  EXPECT_NE(reason.find("<a\uFFFD>"), std::string::npos) << reason;
}

TEST(XmlScanner, RefusesADtd) {
  // expat would expand the entity; package parts may not carry a DTD at all.
  EXPECT_EQ(scanned("<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", 5), "error");
}

TEST(XmlScanner, ReasonsNameTheLine) {
  Log log;
  const std::string xml = "<a>\n<b>\n</c></a>";
  std::size_t at = 0;
  const std::string reason = test::failureReason<OpenError>([&] {
    scanXml(
        [&](char* buffer, std::size_t) {
          const std::size_t n = at < xml.size() ? 1 : 0;
          if (n) buffer[0] = xml[at++];
          return n;
        },
        log);
  });
  EXPECT_NE(reason.find("</c>"), std::string::npos) << "the reason: " << reason;
  EXPECT_NE(reason.find("line 3"), std::string::npos) << "the reason: " << reason;
}

}  // namespace
}  // namespace ratedesk
