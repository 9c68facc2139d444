#include "sheets/white_space.h"

#include <array>

namespace ratedesk {

namespace {

// The white-space characters beyond ASCII, as their UTF-8 bytes.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

}  // namespace

// Every pattern starts with a lead byte, so in UTF-8 text it can never match
// inside another character.
std::size_t whiteSpaceLength(std::string_view text, std::size_t i) {
  const char c = text[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (static_cast<unsigned char>(c) < 0xC2) return 0;
  const std::string_view rest = text.substr(i);
  for (std::string_view space : kWideSpaces) {
    if (rest.starts_with(space)) return space.size();
  }
  return 0;
}

std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t n = whiteSpaceLength(text, start);
    if (n == 0) break;
    start += n;
  }
  // Walked forwards: a trailing space cannot be recognised from its last byte.
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    const std::size_t n = whiteSpaceLength(text, i);
    if (n > 0) {
      i += n;
    } else {
      end = ++i;
    }
  }
  return text.substr(start, end - start);
}

std::string_view trimAsciiWhiteSpace(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace ratedesk
