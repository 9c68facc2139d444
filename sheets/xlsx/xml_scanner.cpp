#include "sheets/xlsx/xml_scanner.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sheets/errors.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

constexpr std::size_t kChunk = kXmlScanPiece;              // the most read at once
constexpr std::size_t kSmallChunk = 4096;                  // the least, for a tiny document
constexpr std::size_t kMaxToken = std::size_t{256} << 20;  // one tag or text run

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A byte XML 1.0 cannot hold at all (NUL among them): C0 controls but white space.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 && !isSpace(c); }

// Appends the UTF-8 form of code point cp at out; returns the new end, or
// nullptr when cp is not a character XML may hold.
char* putXmlCharacter(char* out, unsigned long cp) {
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp == 0xFFFE || cp == 0xFFFF) return nullptr;
  if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') return nullptr;
  return putUtf8(out, static_cast<char32_t>(cp));
}

constexpr const char* kUndeclared = "an undeclared entity";

// Writes the character of the reference ref (the text between "&" and ";")
// at out and gives the new end; on a bad reference sets problem to what is
// wrong with it (kUndeclared for a name that is no entity) and gives out.
char* reference(std::string_view ref, char* out, const char*& problem) {
  if (ref == "lt") {
    *out++ = '<';
  } else if (ref == "gt") {
    *out++ = '>';
  } else if (ref == "amp") {
    *out++ = '&';
  } else if (ref == "quot") {
    *out++ = '"';
  } else if (ref == "apos") {
    *out++ = '\'';
  } else if (ref.size() < 2 || ref[0] != '#') {
    problem = kUndeclared;
  } else {
    std::string_view digits = ref.substr(1);
    const bool hex = digits.front() == 'x';
    if (hex) digits.remove_prefix(1);
    if (digits.empty()) {
      problem = "an empty character reference";
      return out;
    }
    unsigned long cp = 0;
    for (const char d : digits) {
      int v = -1;
      if (d >= '0' && d <= '9') v = d - '0';
      if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
      if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
      if (v < 0) {
        problem = "a bad character reference";
        return out;
      }
      cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
      if (cp > 0x10FFFF) {
        problem = "a character reference beyond Unicode";
        return out;
      }
    }
    char* next = putXmlCharacter(out, cp);
    if (next == nullptr) {
      problem = "a reference to a character XML cannot hold";
      return out;
    }
    out = next;
  }
  return out;
}

// Bytes that are never zero-filled: a part is read into them piece by piece,
// and a small part should not pay for clearing a megabyte.
class ScanBuffer {
 public:
  // The raw pointer is kept beside its owner so that a byte's access is one
  // step even in an unoptimised build: the scanner makes millions of them.
  char* data() { return m_bytes; }
  const char* data() const { return m_bytes; }
  char& operator[](std::size_t i) { return m_bytes[i]; }
  char operator[](std::size_t i) const { return m_bytes[i]; }
  // Makes room for size bytes, keeping the first `keep`.
  void reserve(std::size_t size, std::size_t keep) {
    if (size <= m_size) return;
    const std::size_t grown = std::max(size, m_size * 2);
    std::unique_ptr<char[]> bigger(new char[grown]);
    if (keep > 0) std::memcpy(bigger.get(), m_bytes, keep);
    m_owner = std::move(bigger);
    m_bytes = m_owner.get();
    m_size = grown;
  }

 private:
  std::unique_ptr<char[]> m_owner;
  char* m_bytes = nullptr;
  std::size_t m_size = 0;
};

class Scanner {
 public:
  Scanner(const std::function<std::size_t(char*, std::size_t)>& read, XmlScanCallbacks& callbacks,
          std::size_t expectedSize)
      : m_read(read),
        m_callbacks(callbacks),
        m_chunk(expectedSize == 0 ? kChunk : std::clamp(expectedSize + 1, kSmallChunk, kChunk)) {}

  void run() {
    while (m_end < 3 && !m_eof) fill();
    if (m_end - m_pos >= 3 && std::memcmp(m_buf.data() + m_pos, "\xEF\xBB\xBF", 3) == 0) m_pos += 3;
    for (;;) {
      if (m_callbacks.wantsRaw()) {
        RawView view(*this);
        m_callbacks.raw(view);
      }
      const std::size_t lt = find('<', m_pos);
      if (lt == npos) {
        if (!m_eof) {
          more();
          continue;
        }
        textRun(m_pos, m_end);
        m_pos = m_end;
        break;
      }
      if (lt > m_pos) {
        textRun(m_pos, lt);
        m_pos = lt;
      }
      markup();
    }
    if (!m_open.empty()) {
      malformed("element <" + validUtf8(m_names.substr(m_open.back())) + "> is never closed", offset(m_end));
    }
    if (!m_sawRoot) malformed("no element", offset(m_end));
  }

 private:
  static constexpr std::size_t npos = std::string::npos;

  // The buffer as the callbacks' raw() sees it.
  class RawView : public XmlRawInput {
   public:
    explicit RawView(Scanner& scanner) : m_scanner(scanner) {}
    std::string_view available() const override {
      return std::string_view(m_scanner.m_buf.data() + m_scanner.m_pos, m_scanner.m_end - m_scanner.m_pos);
    }
    void consume(std::size_t n) override { m_scanner.m_pos += n; }

   private:
    Scanner& m_scanner;
  };

  // Where buffer index `at` lies in the part, as "line L, column C".
  std::string offset(std::size_t at) const {
    std::size_t line = m_lines + 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at && i < m_end; ++i) {
      if (m_buf[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    const std::size_t column = (at - lineStart) + (line == m_lines + 1 ? m_column : 0) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  [[noreturn]] static void malformed(const std::string& what, const std::string& where) {
    throw OpenError("not well-formed XML: " + what + " at " + where);
  }

  std::size_t find(char c, std::size_t from) const {
    if (from >= m_end) return npos;
    const void* hit = std::memchr(m_buf.data() + from, c, m_end - from);
    return hit == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(hit) - m_buf.data());
  }

  std::size_t find(std::string_view s, std::size_t from) const {
    if (from >= m_end) return npos;
    const std::size_t at = std::string_view(m_buf.data() + from, m_end - from).find(s);
    return at == npos ? npos : from + at;
  }

  void fill() {
    if (m_eof) return;
    m_buf.reserve(m_end + m_chunk, m_end);
    const std::size_t n = m_read(m_buf.data() + m_end, m_chunk);
    if (n == 0) {
      m_eof = true;
    } else {
      m_end += n;
    }
  }

  // Drops what was scanned and reads more; fails when one token outgrows the cap.
  void more() {
    if (m_pos > 0) {
      // Keep count of the lines dropped, for the messages.
      const char* dropped = m_buf.data();
      const char* end = dropped + m_pos;
      const char* lineStart = nullptr;
      for (const char* p = dropped; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
        ++m_lines;
        lineStart = p + 1;
      }
      m_column = lineStart == nullptr ? m_column + m_pos : static_cast<std::size_t>(end - lineStart);
      std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
      m_end -= m_pos;
      m_pos = 0;
    }
    if (m_end > kMaxToken) malformed("a single tag or text longer than 256 MiB", offset(0));
    fill();
  }

  // Makes sure the text "needle" is found at or after from; gives its index
  // relative to m_pos (which more() may move), or fails at the end.
  std::size_t require(std::string_view needle, std::size_t from, const char* what) {
    std::size_t rel = from - m_pos;
    for (;;) {
      const std::size_t at = find(needle, m_pos + rel);
      if (at != npos) return at - m_pos;
      if (m_eof) malformed(std::string(what) + " is cut off by the end of the part", offset(m_pos));
      const std::size_t scanned = m_end - m_pos;
      rel = scanned >= needle.size() ? scanned - needle.size() + 1 : 0;
      more();
    }
  }

  // Character data between tags: only white space outside the root element.
  void textRun(std::size_t from, std::size_t to) {
    if (m_open.empty()) {
      for (std::size_t i = from; i < to; ++i) {
        if (!isSpace(m_buf[i])) malformed("text outside the root element", offset(i));
      }
      return;
    }
    if (!m_callbacks.wantsText()) return;
    const std::size_t end = decode(from, to, false);
    if (end > from) handOnText(std::string_view(m_buf.data() + from, end - from));
  }

  // Text decoded by the last decode(), in pieces of valid UTF-8: each byte
  // that starts no valid sequence is handed on as U+FFFD.
  void handOnText(std::string_view text) {
    while (m_highBytes) {
      const std::size_t valid = validUtf8Prefix(text);
      if (valid == text.size()) break;
      if (valid > 0) m_callbacks.text(text.substr(0, valid));
      m_callbacks.text(kReplacementUtf8);
      text.remove_prefix(valid + 1);
    }
    if (!text.empty()) m_callbacks.text(text);
  }

  // The zero-terminated name or value at [from, to) as the callbacks see it:
  // in place, or a copy with U+FFFD for each byte that starts no valid UTF-8.
  const char* handOut(std::size_t from, std::size_t to, bool highBytes) {
    m_buf[to] = '\0';
    const std::string_view text(m_buf.data() + from, to - from);
    if (!highBytes || validUtf8Prefix(text) == text.size()) return m_buf.data() + from;
    return m_repaired.emplace_back(validUtf8(text)).c_str();
  }

  bool hasHighBytes(std::size_t from, std::size_t to) const {
    unsigned char seen = 0;
    for (std::size_t i = from; i < to; ++i) seen |= static_cast<unsigned char>(m_buf[i]);
    return seen >= 0x80;
  }

  // Decodes entity and character references of [from, to) in place, with
  // XML's line-end handling ("\r\n" and a lone "\r" read as "\n"); in
  // attribute values white space also becomes spaces. Gives the new end;
  // m_highBytes tells whether the text may hold bytes that are no UTF-8.
  std::size_t decode(std::size_t from, std::size_t to, bool attribute, bool references = true) {
    char* out = m_buf.data() + from;
    unsigned char seen = 0;
    for (std::size_t i = from; i < to;) {
      const char c = m_buf[i];
      seen |= static_cast<unsigned char>(c);
      if (isControl(c)) malformed("a control character, which XML cannot hold", offset(i));
      if (c == '\r') {
        *out++ = attribute ? ' ' : '\n';
        i += i + 1 < to && m_buf[i + 1] == '\n' ? 2 : 1;
        continue;
      }
      if (c != '&' || !references) {
        *out++ = attribute && isSpace(c) ? ' ' : c;
        ++i;
        continue;
      }
      const std::size_t semi = find(';', i);
      if (semi == npos || semi >= to || semi - i > 12) malformed("a \"&\" that starts no reference", offset(i));
      const std::string_view ref(m_buf.data() + i + 1, semi - i - 1);
      const char* problem = nullptr;
      out = reference(ref, out, problem);
      if (problem == kUndeclared) malformed("the undeclared entity &" + validUtf8(ref) + ";", offset(i));
      if (problem != nullptr) malformed(problem, offset(i));
      i = semi + 1;
    }
    m_highBytes = seen >= 0x80;
    return static_cast<std::size_t>(out - m_buf.data());
  }

  // m_pos is at "<".
  void markup() {
    while (m_end - m_pos < 9 && !m_eof) more();
    const std::string_view head(m_buf.data() + m_pos, m_end - m_pos);
    if (head.substr(0, 4) == "<!--") {
      m_pos += require("-->", m_pos + 4, "a comment") + 3;
    } else if (head.substr(0, 9) == "<![CDATA[") {
      const std::size_t rel = require("]]>", m_pos + 9, "a CDATA section");
      if (m_open.empty()) malformed("CDATA outside the root element", offset(m_pos));
      if (rel > 9 && m_callbacks.wantsText()) {
        const std::size_t from = m_pos + 9;
        const std::size_t end = decode(from, from + rel - 9, false, false);
        handOnText(std::string_view(m_buf.data() + from, end - from));
      }
      m_pos += rel + 3;
    } else if (head.substr(0, 2) == "<?") {
      m_pos += require("?>", m_pos + 2, "a processing instruction") + 2;
    } else if (head.substr(0, 2) == "<!") {
      if (head.substr(0, 9) == "<!DOCTYPE") throw OpenError("it declares a DTD, which workbook parts may not");
      malformed("markup that is not XML", offset(m_pos));
    } else {
      const std::size_t rel = tagEnd();
      if (m_buf[m_pos + 1] == '/') {
        endTag(m_pos + 2, m_pos + rel);
      } else {
        startTag(m_pos + 1, m_pos + rel);
      }
      m_pos += rel + 1;
    }
  }

  // The ">" that closes the tag at m_pos, skipping quoted attribute values;
  // relative to m_pos.
  std::size_t tagEnd() {
    std::size_t rel = 1;
    char quote = 0;
    for (;;) {
      for (std::size_t i = m_pos + rel; i < m_end; ++i) {
        const char c = m_buf[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
          if (c == '<') malformed("\"<\" inside an attribute value", offset(i));
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          return i - m_pos;
        } else if (c == '<') {
          malformed("\"<\" inside a tag", offset(i));
        }
      }
      if (m_eof) malformed("a tag cut off by the end of the part", offset(m_pos));
      rel = m_end - m_pos;
      more();
    }
  }

  std::size_t nameEnd(std::size_t from, std::size_t to) const {
    std::size_t i = from;
    while (i < to && !isSpace(m_buf[i]) && m_buf[i] != '/' && m_buf[i] != '=' && m_buf[i] != '"' && m_buf[i] != '\'') {
      // A NUL would cut the name short for the callbacks, which take C strings.
      if (isControl(m_buf[i])) malformed("a control character, which XML cannot hold", offset(i));
      ++i;
    }
    return i;
  }

  // [from, to): the tag's text after "<", up to its ">".
  void startTag(std::size_t from, std::size_t to) {
    if (m_open.empty() && m_sawRoot) malformed("a second root element", offset(from));
    const bool empty = to > from && m_buf[to - 1] == '/';
    if (empty) --to;
    const std::size_t nameStop = nameEnd(from, to);
    if (nameStop == from) malformed("a tag without a name", offset(from));
    m_attrs.clear();
    m_repaired.clear();
    std::size_t i = nameStop;
    while (i < to) {
      if (!isSpace(m_buf[i])) malformed("attributes must be separated by white space", offset(i));
      while (i < to && isSpace(m_buf[i])) ++i;
      if (i == to) break;
      const std::size_t attrName = i;
      i = nameEnd(i, to);
      if (i == attrName) malformed("an attribute without a name", offset(i));
      const std::size_t attrNameEnd = i;
      while (i < to && isSpace(m_buf[i])) ++i;
      if (i == to || m_buf[i] != '=') malformed("an attribute without a value", offset(attrName));
      ++i;
      while (i < to && isSpace(m_buf[i])) ++i;
      if (i == to || (m_buf[i] != '"' && m_buf[i] != '\'')) malformed("an attribute value without quotes", offset(i));
      const char quote = m_buf[i];
      const std::size_t value = i + 1;
      const std::size_t close = find(quote, value);
      if (close == npos || close >= to) malformed("an attribute value without its closing quote", offset(i));
      m_attrs.push_back(handOut(attrName, attrNameEnd, hasHighBytes(attrName, attrNameEnd)));
      const std::size_t valueEnd = decode(value, close, true);
      m_attrs.push_back(handOut(value, valueEnd, m_highBytes));
      i = close + 1;
    }
    m_attrs.push_back(nullptr);
    m_sawRoot = true;
    m_open.push_back(m_names.size());
    m_names.append(m_buf.data() + from, nameStop - from);  // as written, for matching its end tag
    // The name ends at white space, "/" or ">": safe to terminate in place
    // now that the attributes are read.
    const char* name = handOut(from, nameStop, hasHighBytes(from, nameStop));
    m_callbacks.start(name, m_attrs.data());
    if (empty) closeTop(name);
  }

  void endTag(std::size_t from, std::size_t to) {
    while (to > from && isSpace(m_buf[to - 1])) --to;
    const std::string_view written(m_buf.data() + from, to - from);
    if (m_open.empty() || std::string_view(m_names).substr(m_open.back()) != written) {
      malformed("the end tag </" + validUtf8(written) + "> matches no open element", offset(from));
    }
    m_repaired.clear();
    closeTop(handOut(from, to, hasHighBytes(from, to)));
  }

  void closeTop(const char* name) {
    m_callbacks.end(name);
    m_names.resize(m_open.back());
    m_open.pop_back();
  }

  const std::function<std::size_t(char*, std::size_t)>& m_read;
  XmlScanCallbacks& m_callbacks;
  const std::size_t m_chunk;
  ScanBuffer m_buf;
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  std::size_t m_lines = 0;   // line ends before the buffer's start
  std::size_t m_column = 0;  // bytes since the last of them
  bool m_eof = false;
  bool m_sawRoot = false;
  bool m_highBytes = false;  // set by decode()
  std::vector<const char*> m_attrs;
  std::deque<std::string> m_repaired;  // the current tag's names and values that needed U+FFFD
  std::string m_names;                 // the open elements' names, one after the other
  std::vector<std::size_t> m_open;     // where each open element's name starts in m_names
};

}  // namespace

bool appendXmlText(std::string_view raw, std::string& out) {
  // The scanner decodes in place and finds the line ends of its messages in
  // the decoded bytes: a carriage return, or a reference before a line end,
  // moves them. Left to it, such a text gives its messages as before.
  if (raw.find('\r') != std::string_view::npos ||
      (raw.find('&') != std::string_view::npos && raw.find('\n', raw.find('&')) != std::string_view::npos)) {
    return false;
  }
  const std::size_t size = out.size();
  unsigned char seen = 0;
  std::size_t run = 0;  // the start of the bytes to copy as they are
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    seen |= static_cast<unsigned char>(c);
    if (c != '&' && !isControl(c)) {
      ++i;
      continue;
    }
    out.append(raw.data() + run, i - run);
    const std::size_t semi = raw.find(';', i);
    char decoded[kMaxUtf8Bytes];
    const char* problem = nullptr;
    const char* end = isControl(c) || semi == std::string_view::npos || semi - i > 12
                          ? nullptr
                          : reference(raw.substr(i + 1, semi - i - 1), decoded, problem);
    if (end == nullptr || problem != nullptr) {
      out.resize(size);
      return false;
    }
    out.append(decoded, static_cast<std::size_t>(end - decoded));
    i = semi + 1;
    run = i;
  }
  out.append(raw.data() + run, raw.size() - run);
  // As the scanner hands text on: a byte that starts no UTF-8 as U+FFFD.
  if (seen >= 0x80 && validUtf8Prefix(std::string_view(out).substr(size)) != out.size() - size) {
    const std::string valid = validUtf8(std::string_view(out).substr(size));
    out.replace(size, std::string::npos, valid);
  }
  return true;
}

void scanXml(const std::function<std::size_t(char*, std::size_t)>& read, XmlScanCallbacks& callbacks,
             std::size_t expectedSize) {
  Scanner(read, callbacks, expectedSize).run();
}

}  // namespace ratedesk
