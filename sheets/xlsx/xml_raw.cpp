#include "sheets/xlsx/xml_raw.h"

#include "sheets/xlsx/xml_scanner.h"

namespace ratedesk::xmlraw {

namespace {

bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// A byte that ends an attribute's name for the scanner, or that it refuses
// there.
bool endsAttributeName(char c) {
  return isSpace(c) || c == '=' || c == '/' || c == '"' || c == '\'' || c == '<' || c == '>' ||
         static_cast<unsigned char>(c) < 0x20;
}

// The elements a rich text may hold beside <t>: runs, their properties, and
// phonetic runs with their properties. Any other is the scanner's.
bool isRichTextElement(std::string_view name) {
  static constexpr std::string_view kNames[] = {"r",       "rPr",      "rPh",    "phoneticPr", "rFont",  "charset",
                                                "family",  "b",        "i",      "strike",     "outline", "shadow",
                                                "condense", "extend",  "color",  "sz",         "u",       "vertAlign",
                                                "scheme"};
  for (const std::string_view known : kNames) {
    if (name == known) return true;
  }
  return false;
}

constexpr int kMostDepth = 8;  // of elements inside a rich text

}  // namespace

Got Cursor::tagName(std::string_view& name, bool& isEnd) const {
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

Got Cursor::endTag(std::string_view name) {
  const char* p = m_p + 2 + name.size();
  if (p > m_end) return Got::NeedMore;
  if (m_p[1] != '/' || std::string_view(m_p + 2, name.size()) != name) return Got::Unsure;
  while (p < m_end && isSpace(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  if (*p != '>') return Got::Unsure;
  m_p = p + 1;
  return Got::Yes;
}

Got Cursor::attributeAt(const char*& p, std::string_view& name, std::string_view& value) const {
  const char* from = p;
  while (p < m_end && !endsAttributeName(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  name = std::string_view(from, static_cast<std::size_t>(p - from));
  // A namespace declaration would change what the names around it mean.
  if (name.empty() || name.substr(0, 5) == "xmlns") return Got::Unsure;
  while (p < m_end && isSpace(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  if (*p++ != '=') return Got::Unsure;
  while (p < m_end && isSpace(*p)) ++p;
  if (p >= m_end) return Got::NeedMore;
  const char quote = *p++;
  if (quote != '"' && quote != '\'') return Got::Unsure;
  const char* close = findByte(p, m_end, quote);
  if (close == nullptr) return Got::NeedMore;
  // A value holding a reference or white space other than spaces would need
  // decoding; "<" and control characters are faults the scanner names.
  for (const char* c = p; c < close; ++c) {
    if (*c == '&' || *c == '<' || static_cast<unsigned char>(*c) < 0x20) return Got::Unsure;
  }
  value = std::string_view(p, static_cast<std::size_t>(close - p));
  p = close + 1;
  return Got::Yes;
}

Got richText(Cursor& cursor, std::string_view name, std::string& out) {
  const auto ignore = [](std::string_view, std::string_view) {};
  bool empty = false;
  Got got = cursor.startTag(name.size(), empty, ignore);
  if (got != Got::Yes || empty) return got;
  std::string_view open[kMostDepth];
  int depth = 0;
  int phonetic = 0;
  for (;;) {
    std::string_view tag;
    bool isEnd = false;
    if ((got = cursor.toTag()) != Got::Yes || (got = cursor.tagName(tag, isEnd)) != Got::Yes) return got;
    if (isEnd) {
      if (depth == 0) return tag == name ? cursor.endTag(name) : Got::Unsure;
      if (tag != open[depth - 1]) return Got::Unsure;
      if ((got = cursor.endTag(tag)) != Got::Yes) return got;
      if (tag == "rPh") --phonetic;
      --depth;
      continue;
    }
    if (tag == "t") {
      if ((got = cursor.startTag(1, empty, ignore)) != Got::Yes) return got;
      if (empty) continue;
      std::string_view text;
      if ((got = cursor.text(text)) != Got::Yes || (got = cursor.endTag("t")) != Got::Yes) return got;
      // A phonetic run's text is read by no one, so the scanner checks nothing in it either.
      if (phonetic == 0 && !appendXmlText(text, out)) return Got::Unsure;
      continue;
    }
    if (!isRichTextElement(tag) || depth == kMostDepth) return Got::Unsure;
    if ((got = cursor.startTag(tag.size(), empty, ignore)) != Got::Yes) return got;
    if (empty) continue;
    if (tag == "rPh") ++phonetic;
    open[depth++] = tag;
  }
}

}  // namespace ratedesk::xmlraw
