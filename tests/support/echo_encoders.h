// Encoders as servers' frameworks apply them to what they echo (percent,
// references and escapes a byte at a time, base64 and its MIME lines),
// written apart from the program's own decoding of them, for the tests and
// the fuzz target of the secrets in echoed answers.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ratedesk::test {

// Every byte of the text written with the printf format ("&#%u;", "\\u%04X").
inline std::string eachByte(std::string_view text, const char* format) {
  std::string out;
  for (const char c : text) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += buf;
  }
  return out;
}

// Percent-encoding: every byte but RFC 3986's unreserved characters.
inline std::string percentEncoded(std::string_view text, const char* format = "%%%02X") {
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += eachByte(std::string(1, c), format);
    }
  }
  return out;
}

// Base64, or base64url, with or without its padding.
inline std::string base64(std::string_view bytes, bool url = false, bool padded = true) {
  const char* digits = url ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                           : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    for (std::size_t k = 0; k < 4; ++k) {
      if (k <= n) {
        out += digits[(group >> (18 - 6 * k)) & 0x3F];
      } else if (padded) {
        out += '=';
      }
    }
  }
  return out;
}

// Base64 as MIME writes it: lines of 76 digits.
inline std::string mimeLines(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); i += 76) out += digits.substr(i, 76) + "\r\n";
  return out;
}

// The text with each character that `escapes` names replaced by its escape.
inline std::string escaped(std::string text, const std::vector<std::pair<char, std::string>>& escapes) {
  std::string out;
  for (const char c : text) {
    const auto it = std::find_if(escapes.begin(), escapes.end(), [&](const auto& e) { return e.first == c; });
    out += it == escapes.end() ? std::string(1, c) : it->second;
  }
  return out;
}

}  // namespace ratedesk::test
