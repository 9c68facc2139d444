// The plain shapes of sheet XML, read straight from the scanner's buffer:
// the fast paths of the worksheet and shared-string parts (see
// XmlScanCallbacks::raw).
//
// Each step answers Unsure for anything beyond the plain shape (a comment,
// CDATA, a prefixed name, a namespace declaration, a reference or a control
// character in an attribute, a control character in a text that is read, an
// element of another kind) and NeedMore when the bytes end first. Either way
// the caller leaves the whole element to the scanner, which reads it, or
// finds its fault, as it reads any other; so an element read here gives
// exactly what the scanner would have given.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ratedesk::xmlraw {

enum class Got { Yes, Unsure, NeedMore };

// White space inside a tag. A line end there is Unsure: the scanner ends
// names with NULs written in place, which would take it out of the count of
// lines its messages give.
inline bool isSpace(char c) { return c == ' ' || c == '\t'; }
inline bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The first c in [p, end), or nullptr. Sheet XML is runs of a few bytes
// between the bytes looked for: a plain loop finds those before memchr has
// set out, which takes the long runs.
inline const char* findByte(const char* p, const char* end, char c) {
  for (const char* near = p + 16 < end ? p + 16 : end; p < near; ++p) {
    if (*p == c) return p;
  }
  return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p))) : nullptr;
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()) {}
  // How far the cursor has come.
  std::size_t offset() const { return static_cast<std::size_t>(m_p - m_begin); }

  // Skips character data that no one reads, up to the next "<".
  Got toTag() {
    const char* lt = findByte(m_p, m_end, '<');
    if (lt == nullptr) return Got::NeedMore;
    m_p = lt;
    return Got::Yes;
  }
  // The character data up to the next "<", which the cursor moves to.
  Got text(std::string_view& out) {
    const char* from = m_p;
    if (toTag() != Got::Yes) return Got::NeedMore;
    out = std::string_view(from, static_cast<std::size_t>(m_p - from));
    return Got::Yes;
  }
  // At "<": the name of the start or end tag there (isEnd for "</"); the
  // cursor stays. Unsure for a prefixed name and for markup that is no tag.
  Got tagName(std::string_view& name, bool& isEnd) const;
  // At "<" of a start tag whose name is nameLength bytes long: calls
  // attribute(name, value) for each of its attributes (values as they are:
  // the plain shape holds nothing to decode) and moves past the tag; empty
  // tells "/>" from ">".
  template <class Fn>
  Got startTag(std::size_t nameLength, bool& empty, Fn&& attribute);
  // At "<": moves past "</name>" (white space allowed before the ">").
  Got endTag(std::string_view name);

 private:
  // One attribute at p, which moves past it.
  Got attributeAt(const char*& p, std::string_view& name, std::string_view& value) const;

  const char* m_begin;
  const char* m_p;
  const char* m_end;
};

// At "<name" of an element holding rich text (<si> of the shared strings,
// <is> of an inline string): reads it to its end tag, appending the text of
// its <t> elements outside phonetic runs (<rPh>) to out, decoded as the
// scanner decodes it. out may hold part of it after an answer other than Yes.
Got richText(Cursor& cursor, std::string_view name, std::string& out);

template <class Fn>
Got Cursor::startTag(std::size_t nameLength, bool& empty, Fn&& attribute) {
  const char* p = m_p + 1 + nameLength;
  for (;;) {
    if (p >= m_end) return Got::NeedMore;
    if (*p == '>' || *p == '/') {
      if (*p == '/' && p + 1 >= m_end) return Got::NeedMore;
      if (*p == '/' && p[1] != '>') return Got::Unsure;
      empty = *p == '/';
      m_p = p + (empty ? 2 : 1);
      return Got::Yes;
    }
    if (!isSpace(*p)) return Got::Unsure;  // an attribute must follow white space (or it is a line end)
    while (p < m_end && isSpace(*p)) ++p;
    if (p >= m_end) return Got::NeedMore;
    if (*p == '>' || *p == '/') continue;
    std::string_view name;
    std::string_view value;
    const Got got = attributeAt(p, name, value);
    if (got != Got::Yes) return got;
    attribute(name, value);
  }
}

}  // namespace ratedesk::xmlraw
