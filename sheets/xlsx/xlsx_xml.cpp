#include "sheets/xlsx/xlsx_xml.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <expat.h>

#include <algorithm>

#include "sheets/errors.h"
#include "sheets/xlsx/xml_scanner.h"

namespace ratedesk {

namespace {

constexpr int kChunk = 256 * 1024;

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

// Whether the zero-terminated name equals text; no strlen on the hot path.
bool nameEquals(const char* name, std::string_view text) {
  for (const char c : text) {
    if (*name++ != c) return false;
  }
  return *name == '\0';
}

XmlNs classify(std::string_view uri) {
  if (uri.empty()) return XmlNs::None;
  for (const KnownNamespace& known : kNamespaces) {
    if (uri == known.uri) return known.ns;
  }
  return XmlNs::Other;
}

}  // namespace

// The namespace declarations in force. Each prefix keeps its own stack of
// bindings, so that a lookup costs one hash of the prefix however deep the
// elements nest and however many other prefixes are declared around it.
// Depth and declarations are capped: each open element and each binding
// holds memory, and no workbook part nests more than a few dozen levels.
class XmlScope {
 public:
  static constexpr int kMaxDepth = 100000;
  static constexpr std::size_t kMaxBindings = 100000;

  // Takes the xmlns attributes of an element that starts. Throws OpenError
  // past the caps.
  void enter(const char** attrs) {
    if (++m_depth > kMaxDepth) {
      throw OpenError("its elements nest more than " + std::to_string(kMaxDepth) +
                      " levels deep, far beyond any workbook part");
    }
    for (const char** a = attrs; *a != nullptr; a += 2) {
      const char* name = *a;
      if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0) continue;
      if (name[5] == '\0') {
        bind({}, classify(a[1]));
      } else if (name[5] == ':') {
        bind(name + 6, classify(a[1]));
      }
    }
  }
  // Drops the declarations of the element that ended.
  void leave() {
    while (!m_declared.empty() && m_declared.back().depth == m_depth) {
      Prefixes::value_type* slot = m_declared.back().slot;
      m_declared.pop_back();
      slot->second.pop_back();
      if (slot->first.empty()) m_defaultNs = slot->second.empty() ? XmlNs::None : slot->second.back();
      if (slot->second.empty()) m_prefixes.erase(m_prefixes.find(slot->first));
    }
    --m_depth;
  }
  // The namespace of the prefix; an undeclared prefix is Other.
  XmlNs lookup(std::string_view prefix) const {
    if (prefix.empty()) return m_defaultNs;
    const auto it = m_prefixes.find(prefix);
    return it == m_prefixes.end() ? XmlNs::Other : it->second.back();
  }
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
  struct PrefixHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view prefix) const { return std::hash<std::string_view>{}(prefix); }
  };
  // Prefix ("" for the default namespace) to its bindings, innermost last;
  // a prefix whose last binding ends is erased.
  using Prefixes = std::unordered_map<std::string, std::vector<XmlNs>, PrefixHash, std::equal_to<>>;

  void bind(std::string_view prefix, XmlNs ns) {
    if (m_declared.size() >= kMaxBindings) {
      throw OpenError("more than " + std::to_string(kMaxBindings) +
                      " namespace declarations are in force at once, far beyond any workbook part");
    }
    auto it = m_prefixes.find(prefix);
    if (it == m_prefixes.end()) it = m_prefixes.emplace(std::string(prefix), std::vector<XmlNs>()).first;
    it->second.push_back(ns);
    // Elements of an unordered_map keep their address when it rehashes.
    m_declared.push_back({&*it, m_depth});
    if (prefix.empty()) m_defaultNs = ns;
  }

  struct Declared {
    Prefixes::value_type* slot;
    int depth;
  };
  Prefixes m_prefixes;
  std::vector<Declared> m_declared;  // in declaration order, so the innermost last
  XmlNs m_defaultNs = XmlNs::None;
  int m_depth = 0;
};

const char* XmlAttributes::find(std::string_view local, XmlNs ns) const {
  for (const char** a = m_attrs; *a != nullptr; a += 2) {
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

namespace {

// Whether the part's first bytes announce an encoding other than UTF-8 (a
// UTF-16 byte-order mark or layout, or an encoding declaration that names
// another). Such rare parts go through expat, which knows them all.
bool needsExpat(std::string_view head) {
  if (head.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(head[0]);
    const auto b1 = static_cast<unsigned char>(head[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || b0 == 0 || b1 == 0) return true;
  }
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  if (head.substr(0, 5) != "<?xml") return false;
  head = head.substr(0, head.find("?>"));
  const std::size_t at = head.find("encoding");
  if (at == std::string_view::npos) return false;
  std::string_view rest = head.substr(at + 8);
  const std::size_t quote = rest.find_first_of("\"'");
  if (quote == std::string_view::npos) return false;
  rest.remove_prefix(quote + 1);
  std::string name(rest.substr(0, rest.find_first_of("\"'")));
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name != "UTF-8" && name != "UTF8" && name != "US-ASCII";
}

void parseWithExpat(XlsxPartStream& stream, const std::string& head, const std::string& partName, XmlHandler& handler) {
  // A buffer sized to the part, up to a chunk.
  const int chunk = static_cast<int>(std::clamp<std::uint64_t>(stream.declaredSize() + 1, 4096, kChunk));
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) throw OpenError("part " + partName + " cannot be parsed: out of memory");
  ParseContext ctx{parser.get(), &handler, {}, nullptr};
  XML_SetUserData(parser.get(), &ctx);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  bool first = true;
  for (;;) {
    void* buffer = XML_GetBuffer(parser.get(), chunk);
    if (buffer == nullptr) throw OpenError("part " + partName + " cannot be parsed: out of memory");
    std::size_t n = 0;
    if (first) {
      n = std::min(head.size(), static_cast<std::size_t>(chunk));
      std::memcpy(buffer, head.data(), n);
      first = head.size() > n;
    } else {
      n = stream.read(static_cast<char*>(buffer), static_cast<std::size_t>(chunk));
    }
    const bool last = n == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (ctx.failure) {
        try {
          std::rethrow_exception(ctx.failure);
        } catch (const OpenError& e) {
          throw OpenError("part " + partName + ": " + e.what());
        }
      }
      throw OpenError("part " + partName +
                      " is not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                      std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                      std::to_string(XML_GetCurrentColumnNumber(parser.get())));
    }
    if (last) break;
  }
}

// The scanner's callbacks, resolving namespace prefixes on the way.
class ScanAdapter : public XmlScanCallbacks {
 public:
  explicit ScanAdapter(XmlHandler& handler) : m_handler(handler) {}
  void start(const char* name, const char** attrs) override {
    m_scope.enter(attrs);
    m_handler.start(m_scope.elementName(name), XmlAttributes(attrs, m_scope));
  }
  void end(const char* name) override {
    m_handler.end(m_scope.elementName(name));
    m_scope.leave();
  }
  bool wantsText() const override { return m_handler.wantsText(); }
  void text(std::string_view piece) override { m_handler.text(piece); }
  bool wantsRaw() const override {
    const XmlNs plain = m_scope.lookup({});
    return (plain == XmlNs::Main || plain == XmlNs::None) && m_handler.wantsRaw();
  }
  void raw(XmlRawInput& input) override { m_handler.raw(input); }

 private:
  XmlHandler& m_handler;
  XmlScope m_scope;
};

}  // namespace

void parseXmlPart(const XlsxPackage& package, const std::string& partName, XmlHandler& handler) {
  XlsxPartStream stream = package.open(partName);
  std::string head(512, '\0');
  head.resize(stream.read(head.data(), head.size()));
  if (needsExpat(head)) {
    parseWithExpat(stream, head, partName, handler);
    return;
  }
  // A large part is inflated on a second thread while the scanner reads it,
  // in the pieces the scanner asks for (it asks for whole ones at this size).
  constexpr std::uint64_t kReadAheadFrom = std::uint64_t{8} << 20;
  if (stream.declaredSize() >= kReadAheadFrom) stream.readAhead(kXmlScanPiece);
  bool headGiven = false;
  bool streamFailed = false;  // its reasons name the part already
  auto read = [&](char* buffer, std::size_t capacity) -> std::size_t {
    if (!headGiven) {
      headGiven = true;
      if (!head.empty()) {
        // capacity is the scanner's chunk, never smaller than the head.
        std::memcpy(buffer, head.data(), head.size());
        return head.size();
      }
    }
    try {
      return stream.read(buffer, capacity);
    } catch (const OpenError&) {
      streamFailed = true;
      throw;
    }
  };
  ScanAdapter adapter(handler);
  try {
    scanXml(read, adapter, static_cast<std::size_t>(std::min<std::uint64_t>(stream.declaredSize(), SIZE_MAX)));
  } catch (const OpenError& e) {
    if (streamFailed) throw;
    throw OpenError("part " + partName + ": " + e.what());
  }
}

}  // namespace ratedesk
