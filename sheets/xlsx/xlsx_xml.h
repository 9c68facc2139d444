// Streaming XML of package parts, chunk by chunk as the part inflates, so a
// part is never held whole in memory. UTF-8 parts (all that Excel and its
// kin write) go through our own scanner, which reads sheet XML about three
// times as fast as expat; parts in another encoding go through expat.
// Namespace prefixes are resolved here, for both.
#pragma once

#include <string>
#include <string_view>

#include "sheets/xlsx/xlsx_package.h"
#include "sheets/xlsx/xml_scanner.h"

namespace ratedesk {

// The namespaces the reader tells apart. SpreadsheetML and relationships
// come in two spellings (transitional and strict); both map to one kind.
enum class XmlNs { None, Main, Relationships, PackageRelationships, Other };

// An element's name split into its namespace kind and local name.
struct XmlName {
  XmlNs ns = XmlNs::None;
  std::string_view local;
  // Whether it is `local` in SpreadsheetML (or in no namespace, as some
  // producers write it).
  bool is(std::string_view name) const { return (ns == XmlNs::Main || ns == XmlNs::None) && local == name; }
};

class XmlScope;

// Attributes as expat gives them: name, value, name, value, ..., nullptr.
class XmlAttributes {
 public:
  XmlAttributes(const char** attrs, const XmlScope& scope) : m_attrs(attrs), m_scope(scope) {}
  // The value of the attribute `local` in namespace ns (None: an attribute
  // without prefix), or nullptr.
  const char* find(std::string_view local, XmlNs ns = XmlNs::None) const;

 private:
  const char** m_attrs;
  const XmlScope& m_scope;
};

// Receives the elements of a part. Handlers may throw; the parse stops and
// the exception comes out of parseXmlPart.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(const XmlName& name, const XmlAttributes& attrs) = 0;
  virtual void end(const XmlName& name) = 0;
  // Character data, in pieces; only while wantsText() is true.
  virtual void text(std::string_view piece) = 0;
  bool wantsText() const { return m_wantsText; }
  // Elements read straight from the document (see XmlScanCallbacks::raw):
  // asked for only where names without a prefix are SpreadsheetML's (or in
  // no namespace), and never in a part that expat reads.
  virtual bool wantsRaw() const { return false; }
  virtual void raw(XmlRawInput&) {}

 protected:
  void setWantsText(bool wants) { m_wantsText = wants; }

 private:
  bool m_wantsText = false;
};

// Parses the part through handler. Throws OpenError when the part is
// missing or damaged, the XML is malformed, or it declares a DTD; and
// whatever the handler throws.
void parseXmlPart(const XlsxPackage& package, const std::string& partName, XmlHandler& handler);

}  // namespace ratedesk
