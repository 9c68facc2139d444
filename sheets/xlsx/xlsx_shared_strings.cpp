#include "sheets/xlsx/xlsx_shared_strings.h"

#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_xml.h"

namespace ratedesk {

namespace {

// <sst><si><t>plain</t></si><si><r><t>rich</t></r><r><t> runs</t></r>
// <rPh><t>phonetic</t></rPh></si></sst>
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(BudgetedSheetBuilder& builder) : m_builder(builder) {}

  void start(const XmlName& name, const XmlAttributes&) override {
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
    if (!m_inItem) return;
    if (name.is("t")) {
      setWantsText(false);
    } else if (name.is("rPh")) {
      --m_phonetic;
    } else if (name.is("si")) {
      m_builder.addString(decodeXEscapes(m_text));
      m_inItem = false;
    }
  }
  void text(std::string_view piece) override { m_text.append(piece); }

 private:
  BudgetedSheetBuilder& m_builder;
  std::string m_text;
  bool m_inItem = false;
  int m_phonetic = 0;
};

}  // namespace

void readXlsxSharedStrings(const XlsxPackage& package, const std::string& part, BudgetedSheetBuilder& builder) {
  SharedStringsHandler handler(builder);
  parseXmlPart(package, part, handler);
}

}  // namespace ratedesk
