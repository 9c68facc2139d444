#include "sheets/xlsx_xml.h"

#include <cstring>
#include <exception>
#include <memory>

#include <expat.h>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

// Between a namespace URI and the local name in the names expat hands over;
// a character no XML name or namespace URI can hold.
constexpr char kSeparator = '\x01';
constexpr int kChunk = 64 * 1024;

struct KnownNamespace {
  std::string_view uri;
  XmlNs ns;
};

constexpr KnownNamespace kNamespaces[] = {
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", XmlNs::Main},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", XmlNs::Main},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", XmlNs::Relationships},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", XmlNs::Relationships},
    {"http://schemas.openxmlformats.org/package/2006/relationships", XmlNs::PackageRelationships},
};

XmlName splitName(const char* raw) {
  const char* sep = std::strchr(raw, kSeparator);
  if (sep == nullptr) return {XmlNs::None, raw};
  const std::string_view uri(raw, static_cast<std::size_t>(sep - raw));
  XmlName name{XmlNs::Other, sep + 1};
  for (const KnownNamespace& known : kNamespaces) {
    if (uri == known.uri) {
      name.ns = known.ns;
      break;
    }
  }
  return name;
}

struct ParseContext {
  XML_Parser parser;
  XmlHandler* handler;
  std::exception_ptr failure;
};

// Expat is C: an exception must not unwind through it. Each callback keeps
// the first failure and stops the parse; parseXmlPart rethrows it.
template <class Fn>
void guarded(void* data, Fn&& fn) {
  auto* ctx = static_cast<ParseContext*>(data);
  try {
    fn(*ctx->handler);
  } catch (...) {
    ctx->failure = std::current_exception();
    XML_StopParser(ctx->parser, XML_FALSE);
  }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  guarded(data, [&](XmlHandler& h) { h.start(splitName(name), XmlAttributes(attrs)); });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  guarded(data, [&](XmlHandler& h) { h.end(splitName(name)); });
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto* ctx = static_cast<ParseContext*>(data);
  if (!ctx->handler->wantsText()) return;
  guarded(data, [&](XmlHandler& h) { h.text(std::string_view(text, static_cast<std::size_t>(length))); });
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  // Package parts may not carry a DTD; refusing it also keeps entity
  // expansion out of the reader altogether.
  guarded(data, [](XmlHandler&) { throw OpenError("it declares a DTD, which workbook parts may not"); });
}

}  // namespace

const char* XmlAttributes::find(std::string_view local, XmlNs ns) const {
  for (const char** a = m_attrs; *a != nullptr; a += 2) {
    const XmlName name = splitName(*a);
    if (name.ns == ns && name.local == local) return a[1];
  }
  return nullptr;
}

void parseXmlPart(const XlsxPackage& package, const std::string& partName, XmlHandler& handler) {
  XlsxPartStream stream = package.open(partName);
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, kSeparator),
                                                                       &XML_ParserFree);
  if (!parser) throw OpenError("part " + partName + " cannot be parsed: out of memory");
  ParseContext ctx{parser.get(), &handler, nullptr};
  XML_SetUserData(parser.get(), &ctx);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  for (;;) {
    void* buffer = XML_GetBuffer(parser.get(), kChunk);
    if (buffer == nullptr) throw OpenError("part " + partName + " cannot be parsed: out of memory");
    const std::size_t n = stream.read(static_cast<char*>(buffer), kChunk);
    const bool last = n == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (ctx.failure) {
        try {
          std::rethrow_exception(ctx.failure);
        } catch (const OpenError& e) {
          throw OpenError("part " + partName + ": " + e.what());
        }
      }
      throw OpenError("part " + partName + " is not well-formed XML: " +
                      XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                      std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                      std::to_string(XML_GetCurrentColumnNumber(parser.get())));
    }
    if (last) break;
  }
}

}  // namespace ratedesk
