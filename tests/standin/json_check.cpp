#include "tests/standin/json_check.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ratedesk::standin {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether any of the eight bytes needs a look: a quote, a backslash, a
// control character or a byte past ASCII.
bool needsLook(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto hasZero = [&](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHigh;
  return ((word & kHigh) | below | hasZero(word ^ ('"' * kOnes)) | hasZero(word ^ ('\\' * kOnes))) != 0;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Checker {
 public:
  explicit Checker(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

  TextCheck run() {
    // A byte-order mark may lead the text, and only a whole one.
    if (m_at != m_end && static_cast<unsigned char>(*m_at) == 0xEF) {
      if (m_end - m_at < 3 || std::memcmp(m_at, "\xEF\xBB\xBF", 3) != 0) return TextCheck::NotJson;
      m_at += 3;
    }
    blanks();
    if (!value()) return TextCheck::NotJson;
    blanks();
    if (m_at != m_end) return TextCheck::NotJson;
    return m_badKey ? TextCheck::BadKey : TextCheck::Valid;
  }

 private:
  void blanks() {
    while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
  }

  bool take(char c) {
    if (m_at == m_end || *m_at != c) return false;
    ++m_at;
    return true;
  }

  // One value, containers without recursion: m_open holds what is open.
  bool value() {
    for (;;) {
      if (m_at == m_end) return false;
      const char c = *m_at;
      if (c == '{' || c == '[') {
        ++m_at;
        blanks();
        if (take(c == '{' ? '}' : ']')) {
          // empty; what follows it is seen below
        } else {
          m_open.push_back(c);
          if (c == '{' && !key()) return false;
          continue;
        }
      } else if (c == '"') {
        if (!string(nullptr)) return false;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!word(c == 't' ? "true" : c == 'f' ? "false" : "null")) return false;
      } else if (!number()) {
        return false;
      }
      // After a value: close what it ends, or go on to the next member.
      for (;;) {
        if (m_open.empty()) return true;
        blanks();
        if (take(',')) {
          blanks();
          if (m_open.back() == '{' && !key()) return false;
          break;
        }
        if (!take(m_open.back() == '{' ? '}' : ']')) return false;
        m_open.pop_back();
      }
    }
  }

  // A key, its ":" and the blanks up to its value.
  bool key() {
    if (m_at == m_end || *m_at != '"' || !string(&m_key)) return false;
    m_badKey = m_badKey || !validKey(m_key);
    blanks();
    if (!take(':')) return false;
    blanks();
    return true;
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(m_end - m_at) < w.size() || std::memcmp(m_at, w.data(), w.size()) != 0) return false;
    m_at += w.size();
    return true;
  }

  bool number() {
    const char* start = m_at;
    take('-');
    if (m_at == m_end) return false;
    if (*m_at == '0') {
      ++m_at;
    } else if (isDigit(*m_at)) {
      while (m_at != m_end && isDigit(*m_at)) ++m_at;
    } else {
      return false;
    }
    const std::size_t whole = static_cast<std::size_t>(m_at - start);
    if (take('.')) {
      if (m_at == m_end || !isDigit(*m_at)) return false;
      while (m_at != m_end && isDigit(*m_at)) ++m_at;
    }
    bool exponent = false;
    if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
      exponent = true;
      ++m_at;
      if (m_at != m_end && (*m_at == '+' || *m_at == '-')) ++m_at;
      if (m_at == m_end || !isDigit(*m_at)) return false;
      while (m_at != m_end && isDigit(*m_at)) ++m_at;
    }
    // A value past the largest double is refused, as nlohmann refuses it:
    // only an exponent or some 309 digits before the point can reach one.
    if (exponent || whole > 300) {
      const std::string token(start, m_at);
      if (!std::isfinite(std::strtod(token.c_str(), nullptr))) return false;
    }
    return true;
  }

  // The length of the UTF-8 sequence at m_at (a byte past ASCII); 0 when it
  // is none.
  std::size_t utf8Length() const {
    const auto byte = [&](std::size_t i) { return m_at + i < m_end ? static_cast<unsigned char>(m_at[i]) : 0u; };
    const auto within = [&](std::size_t i, unsigned lo, unsigned hi) { return byte(i) >= lo && byte(i) <= hi; };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = lead == 0xED ? 0x9F : 0xBF;
      return within(1, lo, hi) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;
      return within(1, lo, hi) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // Four hex digits at m_at, moved past.
  bool hex4(std::uint32_t& out) {
    if (m_end - m_at < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(*m_at++);
      if (d < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  }

  // The string at m_at (its quote); its decoded text into `decoded` when
  // asked.
  bool string(std::string* decoded) {
    ++m_at;
    if (decoded != nullptr) decoded->clear();
    const char* run = m_at;
    for (;;) {
      for (std::uint64_t word = 0; m_end - m_at >= 8; m_at += 8) {
        std::memcpy(&word, m_at, 8);
        if (needsLook(word)) break;
      }
      if (m_at == m_end) return false;
      const auto c = static_cast<unsigned char>(*m_at);
      if (c == '"') {
        if (decoded != nullptr) decoded->append(run, m_at);
        ++m_at;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t n = utf8Length();
        if (n == 0) return false;
        m_at += n;
        continue;
      }
      if (c != '\\') {
        ++m_at;
        continue;
      }
      if (decoded != nullptr) decoded->append(run, m_at);
      if (++m_at == m_end) return false;
      const char e = *m_at++;
      std::uint32_t cp = 0;
      switch (e) {
        case '"':
        case '\\':
        case '/': cp = static_cast<unsigned char>(e); break;
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'u': {
          if (!hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate first
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          break;
        }
        default: return false;
      }
      if (decoded != nullptr) appendUtf8(*decoded, cp);
      run = m_at;
    }
  }

  const char* m_at;
  const char* m_end;
  std::vector<char> m_open;
  std::string m_key;
  bool m_badKey = false;
};

}  // namespace

bool validKey(std::string_view key) {
  if (key.empty() || key.size() > 768) return false;
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '.' || ch == '$' || ch == '#' || ch == '[' || ch == ']' || ch == '/') {
      return false;
    }
  }
  return true;
}

TextCheck checkText(std::string_view text) { return Checker(text).run(); }

}  // namespace ratedesk::standin
