#include "sheets/xlsx/xlsx_shared_strings.h"

#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_xml.h"
#include "sheets/xlsx/xml_raw.h"

namespace ratedesk {

namespace {

// <sst><si><t>plain</t></si><si><r><t>rich</t></r><r><t> runs</t></r>
// <rPh><t>phonetic</t></rPh></si></sst>
class SharedStringsHandler : public XmlHandler {
 public:
  SharedStringsHandler(SheetBuilder& builder, bool fast) : m_builder(builder), m_fast(fast) {}

  void start(const XmlName& name, const XmlAttributes&) override {
    ++m_depth;
    if (name.is("si")) {
      m_inItem = true;
      m_text.clear();
    } else if (!m_inItem) {
      return;
    } else if (name.is("rPh")) {
      ++m_phonetic;
    } else if (name.is("t") && m_phonetic == 0) {
      setWantsText(true);
    }
  }
  void end(const XmlName& name) override {
    --m_depth;
    if (!m_inItem) return;
    if (name.is("t")) {
      setWantsText(false);
    } else if (name.is("rPh")) {
      --m_phonetic;
    } else if (name.is("si")) {
      m_builder.addString(decodeXEscapes(m_text, m_decoded));
      m_inItem = false;
    }
  }
  void text(std::string_view piece) override { m_text.append(piece); }

  // Between items inside the table, whole <si> items of the plain shape are
  // read here: when reading them through the callbacks would leave the
  // handler as it finds it (an item nested in another's text or phonetic run
  // can leave a text wanted or a run open after its end).
  bool wantsRaw() const override { return m_fast && !m_inItem && m_depth > 0 && !wantsText() && m_phonetic == 0; }
  void raw(XmlRawInput& input) override {
    using xmlraw::Got;
    for (;;) {
      const std::string_view available = input.available();
      xmlraw::Cursor cursor(available);
      if (cursor.toStartTag("si") != Got::Yes) return;  // the end of the table, another element, or cut off
      m_text.clear();
      std::string_view text;
      if (xmlraw::richText(cursor, "si", m_text, text) != Got::Yes) return;  // as for a row of a worksheet
      m_builder.addString(decodeXEscapes(text, m_decoded));
      input.consume(cursor.offset());
    }
  }

 private:
  SheetBuilder& m_builder;
  const bool m_fast;
  std::string m_text;
  std::string m_decoded;  // a text whose escapes were decoded
  bool m_inItem = false;
  int m_phonetic = 0;
  int m_depth = 0;  // of the elements open
};

}  // namespace

void readXlsxSharedStrings(const XlsxPackage& package, const std::string& part, SheetBuilder& builder, XlsxScan scan) {
  SharedStringsHandler handler(builder, scan != XlsxScan::Generic);
  parseXmlPart(package, part, handler);
}

}  // namespace ratedesk
