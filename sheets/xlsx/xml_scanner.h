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
#include <string>
#include <string_view>

namespace ratedesk {

// The document as it lies in the scanner's buffer, for callbacks that read
// some elements themselves (see XmlScanCallbacks::raw).
class XmlRawInput {
 public:
  virtual ~XmlRawInput() = default;
  // The bytes not scanned yet, as far as they have been read. Reading more
  // is the scanner's: it reads when it would have read without raw(), so that
  // a part that fails to inflate fails at the same place either way.
  virtual std::string_view available() const = 0;
  // Marks the first n available bytes as scanned.
  virtual void consume(std::size_t n) = 0;
};

class XmlScanCallbacks {
 public:
  virtual ~XmlScanCallbacks() = default;
  // attrs: name, value, name, value, ..., nullptr.
  virtual void start(const char* name, const char** attrs) = 0;
  virtual void end(const char* name) = 0;
  virtual bool wantsText() const = 0;
  virtual void text(std::string_view piece) = 0;
  // Whether raw() should read what follows (asked before each piece of
  // markup and text).
  virtual bool wantsRaw() const { return false; }
  // Reads elements straight from the input and consumes them; it may consume
  // only whole elements that the scanner would take as they are, so that the
  // scan goes on from where it stopped as if the callbacks had seen them.
  virtual void raw(XmlRawInput&) {}
};

// Appends character data as the scanner hands it on (references decoded) to
// out; false, with out as it was, when the scanner would refuse the text or
// change it in more ways (a carriage return): that one is left to it.
bool appendXmlText(std::string_view raw, std::string& out);

// The most the scanner asks read() for at once: what it asks for each time
// when the expected size is at least this.
inline constexpr std::size_t kXmlScanPiece = std::size_t{1} << 20;

// Scans the document that read() delivers in pieces (0 at the end) and calls
// back for each element and text. expectedSize, when known (0 when not), is
// only a hint: it sizes the first buffer (up to 1 MiB), so that a small part
// takes a small one. Throws OpenError with a reason when the XML is not
// well-formed; callbacks may throw too.
void scanXml(const std::function<std::size_t(char*, std::size_t)>& read, XmlScanCallbacks& callbacks,
             std::size_t expectedSize = 0);

}  // namespace ratedesk
