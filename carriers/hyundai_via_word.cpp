#include "carriers/hyundai_via_word.h"

#include <array>
#include <cstddef>

namespace ratedesk {

namespace {

// The white-space characters beyond ASCII, as their UTF-8 bytes.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Bytes taken by the white-space character that starts at text[i]; 0 when
// none does. Every pattern starts with a lead byte, so in UTF-8 text it can
// never match inside another character.
std::size_t spaceLength(std::string_view text, std::size_t i) {
  const char c = text[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (static_cast<unsigned char>(c) < 0xC2) return 0;
  const std::string_view rest = text.substr(i);
  for (std::string_view space : kWideSpaces) {
    if (rest.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::optional<std::string_view> lastWord(std::string_view text) {
  std::size_t wordStart = 0;
  std::size_t wordEnd = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = spaceLength(text, i); n > 0) {
      inWord = false;
      i += n;
      continue;
    }
    if (!inWord) {
      wordStart = i;
      inWord = true;
    }
    wordEnd = ++i;
  }
  if (wordEnd == 0) return std::nullopt;
  return text.substr(wordStart, wordEnd - wordStart);
}

}  // namespace ratedesk
