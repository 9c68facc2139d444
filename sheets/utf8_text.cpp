/*
 * Decodes UTF-8 strictly, one character at a time; the whole-text repair runs on that decoder and
 * copies valid sequences byte for byte.
 */
#include "sheets/utf8_text.h"

#include <array>

namespace ratedesk {

char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF, so they
  // keep length 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  }
  // The length is checked first, so no continuation byte is read past the end.
  bool valid = length > 0 && i + length <= text.size();
  for (std::size_t k = 1; valid && k < length; ++k) {
    valid = (byte(i + k) & 0xC0) == 0x80;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};  // below: overlong
  valid = valid && cp >= kLeast[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  if (!valid) {
    ++i;
    return kStrayByte + lead;
  }
  i += length;
  return cp;
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = nextCodePoint(text, i);
    // Decoding refuses surrogates, so a value in this range can only be a stray byte.
    if (cp >= kStrayByte && cp < kStrayByte + 0x100 && i == start + 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace ratedesk
