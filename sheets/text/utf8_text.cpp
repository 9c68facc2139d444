/*
 * Checks, decodes, repairs and writes UTF-8. utf8Sequence() judges the bytes at one index,
 * nextCodePoint() decodes what it accepts, and validUtf8Prefix() steps through a text with that to
 * find the first bad byte. appendValidUtf8() copies the good stretches between bad bytes, and
 * putUtf8() does the reverse of decoding.
 */
#include "sheets/text/utf8_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ratedesk {

// i must be inside the text. For a bad sequence the length returned covers the bytes that fitted:
// E2 82 41 gives 2, leaving 41 to be read on its own.
std::size_t utf8Sequence(std::string_view text, std::size_t i, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  valid = lead < 0x80;
  if (valid) return 1;
  std::size_t length = 0;
  // The range of the byte after the lead: tighter where overlong forms,
  // surrogates or values past U+10FFFF would begin.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // A continuation byte, or a lead that could only start an overlong or too large value, stands
  // alone as one bad byte.
  if (length == 0) return 1;
  std::size_t k = 1;
  for (; k < length && i + k < text.size(); ++k) {
    const unsigned char c = byte(i + k);
    const bool fits = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
    if (!fits) return k;
  }
  // False when the text ends before the sequence does.
  valid = k == length;
  return k;
}

char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  bool valid = false;
  const std::size_t length = utf8Sequence(text, i, valid);
  // Moves on by one byte only, whatever length utf8Sequence() gave, so the bytes after a bad lead
  // are judged afresh.
  if (!valid) {
    ++i;
    return kStrayByte + lead;
  }
  // Indexed by sequence length: E2 82 AC keeps 2 from its lead, then 0x82, then U+20AC.
  constexpr std::array<unsigned char, 5> kLeadBits = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = lead & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
  i += length;
  return cp;
}

std::size_t validUtf8Prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Texts are mostly ASCII: eight bytes without a high bit at a time.
    std::uint64_t word = 0;
    if (i + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // Kept because nextCodePoint() moves i past the bad byte.
    const std::size_t start = i;
    if (isStrayByte(nextCodePoint(text, i))) return start;
  }
  return text.size();
}

void appendValidUtf8(std::string& out, std::string_view text) {
  for (;;) {
    const std::size_t valid = validUtf8Prefix(text);
    out.append(text.substr(0, valid));
    if (valid == text.size()) return;
    out.append(kReplacementUtf8);
    // Drops just the bad byte, so E2 82 41 becomes two U+FFFD and then "A".
    text.remove_prefix(valid + 1);
  }
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendValidUtf8(out, text);
  return out;
}

char* putUtf8(char* out, char32_t cp) {
  // Replaced before the length is chosen, so no more than four bytes are written; the caller
  // provides that room.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  std::array<char, kMaxUtf8Bytes> bytes{};
  out.append(bytes.data(), static_cast<std::size_t>(putUtf8(bytes.data(), cp) - bytes.data()));
}

}  // namespace ratedesk
