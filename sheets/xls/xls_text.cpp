#include "sheets/xls/xls_text.h"

#include <cstring>

#include "sheets/text/utf8_text.h"

namespace ratedesk {

void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  // Runs of ASCII are copied whole; the other characters take two bytes each.
  const std::uint8_t* const end = bytes + n;
  while (bytes < end) {
    const std::uint8_t* run = bytes;
    for (std::uint64_t word = 0; end - run >= 8; run += 8) {  // eight bytes without a high bit at a time
      std::memcpy(&word, run, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (run < end && *run < 0x80) ++run;
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(run - bytes));
    for (; run < end && *run >= 0x80; ++run) {
      const char pair[2] = {static_cast<char>(0xC0 | (*run >> 6)), static_cast<char>(0x80 | (*run & 0x3F))};
      out.append(pair, 2);
    }
    bytes = run;
  }
}

void Utf16ToUtf8::append(const std::uint8_t* units, std::size_t n) {
  // The characters go through a small buffer, appended a piece at a time.
  char buffer[256];
  char* at = buffer;
  for (std::size_t i = 0; i < n; ++i) {
    if (at + 2 * kMaxUtf8Bytes > buffer + sizeof buffer) {
      m_out.append(buffer, static_cast<std::size_t>(at - buffer));
      at = buffer;
    }
    const auto u = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    if (u < 0x80 && m_high == 0) {
      *at++ = static_cast<char>(u);
      continue;
    }
    if (m_high != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        at = putUtf8(at, 0x10000 + ((char32_t{m_high} - 0xD800) << 10) + (char32_t{u} - 0xDC00));
        m_high = 0;
        continue;
      }
      at = putUtf8(at, kReplacementCharacter);
      m_high = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      m_high = u;
    } else {
      at = putUtf8(at, u);  // a lone low surrogate as U+FFFD
    }
  }
  m_out.append(buffer, static_cast<std::size_t>(at - buffer));
}

void Utf16ToUtf8::finish() {
  if (m_high != 0) appendUtf8(m_out, kReplacementCharacter);
  m_high = 0;
}

}  // namespace ratedesk
