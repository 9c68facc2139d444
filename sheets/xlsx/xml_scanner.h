// A fast scanner for the UTF-8 XML of package parts.
//
// Sheet XML is millions of tiny elements; a general parser spends most of a
// read on them. This scanner handles exactly what package parts may hold —
// elements, attributes, character data, the five predefined entities and
// character references, CDATA sections, comments, processing instructions —
// and rejects what they may not (a DTD, undeclared entities, mismatched or
// unclosed tags, "<" in attribute values, markup cut off by the end, control
// characters such as NUL in names, attribute values and the text handed on).
// Names and attribute values are decoded in place and zero-terminated, so the
// callbacks see them as C strings, as expat would give them. Names, values
// and text reach the callbacks as valid UTF-8: each byte that starts no valid
// sequence becomes U+FFFD.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace ratedesk {

class XmlScanCallbacks {
 public:
  virtual ~XmlScanCallbacks() = default;
  // attrs: name, value, name, value, ..., nullptr.
  virtual void start(const char* name, const char** attrs) = 0;
  virtual void end(const char* name) = 0;
  virtual bool wantsText() const = 0;
  virtual void text(std::string_view piece) = 0;
};

// Scans the document that read() delivers in pieces (0 at the end) and calls
// back for each element and text. expectedSize, when known (0 when not), is
// only a hint: it sizes the first buffer (up to 1 MiB), so that a small part
// takes a small one. Throws OpenError with a reason when the XML is not
// well-formed; callbacks may throw too.
void scanXml(const std::function<std::size_t(char*, std::size_t)>& read, XmlScanCallbacks& callbacks,
             std::size_t expectedSize = 0);

}  // namespace ratedesk
