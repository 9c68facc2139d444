/*
 * Streams one package part through expat and hands its elements and text to an XmlHandler, with
 * element names already split into a namespace and a local part. parseXmlPart runs the read loop
 * and owns the ParseContext that expat passes back to the callbacks as user data. The start
 * callback pushes the element's xmlns bindings on XmlScope before it resolves a name, and the end
 * callback pops them after its last lookup. URIs are reduced to an XmlNs when declared, so later
 * lookups compare only prefixes.
 */
#include "sheets/xlsx_xml.h"

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <expat.h>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

constexpr int kChunk = 256 * 1024;

struct KnownNamespace {
  std::string_view uri;
  XmlNs ns;
};

// Two URIs may share one XmlNs, so a handler compares one value whichever of them the part
// declares.
constexpr KnownNamespace kNamespaces[] = {
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", XmlNs::Main},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", XmlNs::Main},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", XmlNs::Relationships},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", XmlNs::Relationships},
    {"http://schemas.openxmlformats.org/package/2006/relationships", XmlNs::PackageRelationships},
};

// Whether the zero-terminated name equals text; no strlen on the hot path.
bool nameEquals(const char* name, std::string_view text) {
  // A name shorter than text mismatches at its own terminating zero, so nothing beyond it is read.
  // The final check refuses a longer one: for "r", the name "ref" passes the loop and fails there.
  for (const char c : text) {
    if (*name++ != c) return false;
  }
  return *name == '\0';
}

XmlNs classify(std::string_view uri) {
  // xmlns="" lands here and puts unprefixed elements back in no namespace.
  if (uri.empty()) return XmlNs::None;
  for (const KnownNamespace& known : kNamespaces) {
    if (uri == known.uri) return known.ns;
  }
  return XmlNs::Other;
}

}  // namespace

// The namespace declarations in force: a stack of prefix bindings, each
// popped when the element that declared it ends.
class XmlScope {
 public:
  // Takes the xmlns attributes of an element that starts.
  void enter(const char** attrs) {
    // Counts elements without declarations too, so that leave() pops only what the ending element
    // bound.
    ++m_depth;
    for (const char** a = attrs; *a != nullptr; a += 2) {
      const char* name = *a;
      if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0) continue;
      if (name[5] == '\0') {
        m_bindings.push_back({{}, classify(a[1]), m_depth});
        // Kept apart so that an unprefixed element name needs no walk through the bindings.
        m_defaultNs = m_bindings.back().ns;
      } else if (name[5] == ':') {
        m_bindings.push_back({name + 6, classify(a[1]), m_depth});
      }
    }
  }
  // Drops the declarations of the element that ended.
  void leave() {
    bool defaultChanged = false;
    while (!m_bindings.empty() && m_bindings.back().depth == m_depth) {
      defaultChanged = defaultChanged || m_bindings.back().prefix.empty();
      m_bindings.pop_back();
    }
    --m_depth;
    // The popped default may have hidden an outer one, which is found again here.
    if (defaultChanged) m_defaultNs = lookup({});
  }
  // The namespace of the prefix; an undeclared prefix is Other.
  XmlNs lookup(std::string_view prefix) const {
    // Newest first, so that an inner declaration of a prefix hides an outer one.
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
      if (it->prefix == prefix) return it->ns;
    }
    return prefix.empty() ? XmlNs::None : XmlNs::Other;
  }
  // Splits "x:row" into the namespace bound to "x" and the local name "row". The local name is a
  // view into qname and lives no longer than it.
  XmlName elementName(const char* qname) const {
    const char* colon = nullptr;
    const char* end = qname;
    for (; *end != '\0'; ++end) {
      if (*end == ':') colon = end;
    }
    if (colon == nullptr) return {m_defaultNs, std::string_view(qname, static_cast<std::size_t>(end - qname))};
    return {lookup(std::string_view(qname, static_cast<std::size_t>(colon - qname))),
            std::string_view(colon + 1, static_cast<std::size_t>(end - colon - 1))};
  }

 private:
  struct Binding {
    std::string prefix;
    XmlNs ns;
    int depth;
  };
  std::vector<Binding> m_bindings;
  XmlNs m_defaultNs = XmlNs::None;
  int m_depth = 0;
};

const char* XmlAttributes::find(std::string_view local, XmlNs ns) const {
  for (const char** a = m_attrs; *a != nullptr; a += 2) {
    // An attribute without a prefix is in no namespace, even under a default one, so the name as
    // written must equal local: "r:id" is not found by asking for "id" with None.
    if (ns == XmlNs::None) {
      if (nameEquals(*a, local)) return a[1];
      continue;
    }
    const char* colon = std::strchr(*a, ':');
    if (colon != nullptr && nameEquals(colon + 1, local) &&
        m_scope.lookup(std::string_view(*a, static_cast<std::size_t>(colon - *a))) == ns) {
      return a[1];
    }
  }
  return nullptr;
}

namespace {

struct ParseContext {
  XML_Parser parser;
  XmlHandler* handler;
  XmlScope scope;
  std::exception_ptr failure;
};

// Expat is C: an exception must not unwind through it. Each callback keeps
// the first failure and stops the parse; parseXmlPart rethrows it.
template <class Fn>
void guarded(ParseContext& ctx, Fn&& fn) {
  try {
    fn(*ctx.handler);
  } catch (...) {
    ctx.failure = std::current_exception();
    XML_StopParser(ctx.parser, XML_FALSE);
  }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto& ctx = *static_cast<ParseContext*>(data);
  guarded(ctx, [&](XmlHandler& h) {
    ctx.scope.enter(attrs);
    h.start(ctx.scope.elementName(name), XmlAttributes(attrs, ctx.scope));
  });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto& ctx = *static_cast<ParseContext*>(data);
  guarded(ctx, [&](XmlHandler& h) {
    h.end(ctx.scope.elementName(name));
    ctx.scope.leave();
  });
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto& ctx = *static_cast<ParseContext*>(data);
  if (!ctx.handler->wantsText()) return;
  guarded(ctx, [&](XmlHandler& h) { h.text(std::string_view(text, static_cast<std::size_t>(length))); });
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  // Package parts may not carry a DTD; refusing it also keeps entity
  // expansion out of the reader altogether.
  guarded(*static_cast<ParseContext*>(data),
          [](XmlHandler&) { throw OpenError("it declares a DTD, which workbook parts may not"); });
}

}  // namespace

void parseXmlPart(const XlsxPackage& package, const std::string& partName, XmlHandler& handler) {
  XlsxPartStream stream = package.open(partName);
  // The unique_ptr frees the parser on the throwing paths too, such as a failing read.
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) throw OpenError("part " + partName + " cannot be parsed: out of memory");
  ParseContext ctx{parser.get(), &handler, {}, nullptr};
  XML_SetUserData(parser.get(), &ctx);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  for (;;) {
    void* buffer = XML_GetBuffer(parser.get(), kChunk);
    if (buffer == nullptr) throw OpenError("part " + partName + " cannot be parsed: out of memory");
    const std::size_t n = stream.read(static_cast<char*>(buffer), kChunk);
    // An empty read is the end, but expat must still be told: the final call is what reports an
    // element left open.
    const bool last = n == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      // Once a callback has stopped the parse, expat's own error says only that parsing was
      // aborted, so the stored exception goes first. An OpenError gains the part's name; anything
      // else passes through unchanged.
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
