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

#include <array>
#include <cstddef>
#include <cstdint>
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

// A cell of the usual shape, read in one step (see Cursor::plainCell).
struct PlainCellShape {
  std::string_view r;  // its r, t, and the text of its last <v> and of its last <is>
  std::string_view t;
  std::string_view value;       // as written: the caller checks what it holds
  std::string_view inlineText;  // likewise
  bool hasR = false;
  bool hasT = false;
  bool hasValue = false;
  bool hasInline = false;
};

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
  // Skips to the next tag: Yes when it is a start tag named element, with the
  // cursor at its "<"; Unsure for an end tag or another element (which the
  // caller leaves to the scanner), NeedMore when no tag has been read yet.
  Got toStartTag(std::string_view element) {
    Got got = toTag();
    std::string_view name;
    bool isEnd = false;
    if (got == Got::Yes) got = tagName(name, isEnd);
    if (got == Got::Yes && (isEnd || name != element)) return Got::Unsure;
    return got;
  }
  // At "<" of a start tag whose name is nameLength bytes long: calls
  // attribute(name, value) for each of its attributes (values as they are:
  // the plain shape holds nothing to decode) and moves past the tag; empty
  // tells "/>" from ">".
  template <class Fn>
  Got startTag(std::size_t nameLength, bool& empty, Fn&& attribute);
  // At "<": moves past "</name>" (white space allowed before the ">").
  Got endTag(std::string_view name);
  // At "<": <x>text</x> for the one-letter name x, without attributes,
  // the cursor moved past it; text is as written (the caller checks what it
  // holds). Unsure when it is not of that shape, the cursor where it was:
  // the caller then reads it step by step.
  Got leaf(char x, std::string_view& text);

  // At "<c" of a cell of the usual shape: <c r="A1" s="1" t="s">, each
  // attribute after one space, of a plain name and value, then nothing but
  // <v>text</v> and <is><t>text</t></is> elements up to </c>; or <c .../>.
  // Moves past it. Unsure for any other shape and for one cut off by the
  // end, the cursor where it was: the caller then reads it step by step,
  // which gives the same cell from what this takes, and tells the rest.
  Got plainCell(PlainCellShape& cell);

  // The bytes from the cursor on, and a step over the first n of them.
  std::string_view rest() const { return std::string_view(m_p, static_cast<std::size_t>(m_end - m_p)); }
  void skip(std::size_t n) { m_p += n; }

 private:
  // One attribute at p, which moves past it.
  Got attributeAt(const char*& p, std::string_view& name, std::string_view& value) const;

  const char* m_begin;
  const char* m_p;
  const char* m_end;
};

// At "<name" of an element holding rich text (<si> of the shared strings,
// <is> of an inline string): reads it to its end tag and gives the text of
// its <t> elements outside phonetic runs (<rPh>), decoded as the scanner
// decodes it. A text of one piece that needs no decoding (the usual case) is
// given where it lies in the cursor's bytes; any other is appended to out,
// and text views it there (so it lies inside out, and moves with it). out
// may hold part of it after an answer other than Yes.
Got richText(Cursor& cursor, std::string_view name, std::string& out, std::string_view& text);
// The same, the text always appended to out.
Got richText(Cursor& cursor, std::string_view name, std::string& out);

// Whether the scanner hands character data on exactly as it is written: it
// holds no reference, no carriage return, no control character, and is
// valid UTF-8.
bool isVerbatimText(std::string_view text);

// Defined here, as startTag is: the fast paths call them for every tag.
// Each is one look-up in a table of the 256 byte values.
namespace bytes {

template <class Pred>
constexpr std::array<bool, 256> table(Pred pred) {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = pred(static_cast<unsigned char>(b));
  return t;
}

inline constexpr std::array<bool, 256> kName = table([](unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
});
// A byte that ends an attribute's name for the scanner, or that it refuses
// there.
inline constexpr std::array<bool, 256> kEndsAttributeName = table([](unsigned char c) {
  return c == ' ' || c == '\t' || c == '=' || c == '/' || c == '"' || c == '\'' || c == '<' || c == '>' || c < 0x20;
});
// Bytes an attribute value of the plain shape stops at: either quote, and
// what would need decoding (a reference, white space other than spaces) or
// is a fault the scanner names ("<", control characters).
inline constexpr std::array<bool, 256> kValueStop =
    table([](unsigned char c) { return c == '"' || c == '\'' || c == '&' || c == '<' || c < 0x20; });

inline bool in(const std::array<bool, 256>& t, char c) { return t[static_cast<unsigned char>(c)]; }

}  // namespace bytes

inline bool isNameByte(char c) { return bytes::in(bytes::kName, c); }
inline bool endsAttributeName(char c) { return bytes::in(bytes::kEndsAttributeName, c); }

inline Got Cursor::tagName(std::string_view& name, bool& isEnd) const {
  const char* p = m_p + 1;
  if (p >= m_end) return Got::NeedMore;
  isEnd = *p == '/';
  if (isEnd) ++p;
  const char* from = p;
  while (p < m_end && isNameByte(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  // A name must end at white space, "/" or ">" (a ":" makes it prefixed; "!"
  // or "?" open a comment, CDATA or a processing instruction).
  if (p == from || !(isSpace(*p) || *p == '>' || *p == '/')) return Got::Unsure;
  name = std::string_view(from, static_cast<std::size_t>(p - from));
  return Got::Yes;
}

inline Got Cursor::endTag(std::string_view name) {
  const char* p = m_p + 2 + name.size();
  if (p > m_end) return Got::NeedMore;
  if (m_p[1] != '/' || std::string_view(m_p + 2, name.size()) != name) return Got::Unsure;
  while (p < m_end && isSpace(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  if (*p != '>') return Got::Unsure;
  m_p = p + 1;
  return Got::Yes;
}

inline Got Cursor::leaf(char x, std::string_view& text) {
  if (m_end - m_p < 3) return Got::NeedMore;
  if (m_p[1] != x || m_p[2] != '>') return Got::Unsure;
  const char* from = m_p + 3;
  const char* lt = findByte(from, m_end, '<');
  if (lt == nullptr) return Got::NeedMore;
  if (m_end - lt < 4 || lt[1] != '/' || lt[2] != x || lt[3] != '>') return Got::Unsure;
  text = std::string_view(from, static_cast<std::size_t>(lt - from));
  m_p = lt + 4;
  return Got::Yes;
}

inline Got Cursor::plainCell(PlainCellShape& cell) {
  cell = {};
  const char* p = m_p + 2;
  const char* const end = m_end;
  for (;;) {
    if (p + 1 >= end) return Got::Unsure;
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p[1] != '>') return Got::Unsure;
      m_p = p + 2;
      return Got::Yes;
    }
    if (*p++ != ' ') return Got::Unsure;
    const char* name = p;
    while (p < end && isNameByte(*p)) ++p;
    const std::size_t nameSize = static_cast<std::size_t>(p - name);
    // A namespace declaration would change what the names around it mean.
    if (p + 1 >= end || *p != '=' || nameSize == 0 || (nameSize >= 5 && std::memcmp(name, "xmlns", 5) == 0)) {
      return Got::Unsure;
    }
    const char quote = p[1];
    if (quote != '"' && quote != '\'') return Got::Unsure;
    p += 2;
    const char* value = p;
    while (p < end && !bytes::in(bytes::kValueStop, *p)) ++p;
    if (p >= end || *p != quote) return Got::Unsure;
    const std::string_view text(value, static_cast<std::size_t>(p - value));
    ++p;
    if (nameSize != 1) continue;
    if (*name == 'r' && !cell.hasR) {
      cell.r = text;
      cell.hasR = true;
    } else if (*name == 't' && !cell.hasT) {
      cell.t = text;
      cell.hasT = true;
    }
  }
  for (;;) {
    if (end - p < 4 || *p != '<') return Got::Unsure;
    if (p[1] == '/') {
      if (p[2] != 'c' || p[3] != '>') return Got::Unsure;
      m_p = p + 4;
      return Got::Yes;
    }
    if (p[1] == 'v' && p[2] == '>') {
      const char* from = p + 3;
      const char* lt = findByte(from, end, '<');
      if (lt == nullptr || end - lt < 4 || lt[1] != '/' || lt[2] != 'v' || lt[3] != '>') return Got::Unsure;
      cell.value = std::string_view(from, static_cast<std::size_t>(lt - from));
      cell.hasValue = true;
      p = lt + 4;
      continue;
    }
    constexpr std::string_view kOpen = "<is><t>";
    constexpr std::string_view kClose = "</t></is>";
    if (static_cast<std::size_t>(end - p) <= kOpen.size() || std::memcmp(p, kOpen.data(), kOpen.size()) != 0) {
      return Got::Unsure;
    }
    const char* from = p + kOpen.size();
    const char* lt = findByte(from, end, '<');
    if (lt == nullptr || static_cast<std::size_t>(end - lt) < kClose.size() ||
        std::memcmp(lt, kClose.data(), kClose.size()) != 0) {
      return Got::Unsure;
    }
    cell.inlineText = std::string_view(from, static_cast<std::size_t>(lt - from));
    cell.hasInline = true;
    p = lt + kClose.size();
  }
}

inline Got Cursor::attributeAt(const char*& p, std::string_view& name, std::string_view& value) const {
  const char* from = p;
  while (p < m_end && !endsAttributeName(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  name = std::string_view(from, static_cast<std::size_t>(p - from));
  // A namespace declaration would change what the names around it mean.
  if (name.empty() || (name.size() >= 5 && std::memcmp(from, "xmlns", 5) == 0)) return Got::Unsure;
  while (p < m_end && isSpace(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  if (*p++ != '=') return Got::Unsure;
  while (p < m_end && isSpace(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  const char quote = *p++;
  if (quote != '"' && quote != '\'') return Got::Unsure;
  // One pass to the closing quote: a value holding a reference or white
  // space other than spaces would need decoding; "<" and control characters
  // are faults the scanner names.
  const char* close = p;
  for (;; ++close) {
    if (close >= m_end) return Got::NeedMore;
    if (!bytes::in(bytes::kValueStop, *close)) continue;
    if (*close == quote) break;
    if (*close != '"' && *close != '\'') return Got::Unsure;
  }
  value = std::string_view(p, static_cast<std::size_t>(close - p));
  p = close + 1;
  return Got::Yes;
}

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
