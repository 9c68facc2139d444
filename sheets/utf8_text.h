// Reading UTF-8 texts a character at a time, strictly: overlong forms,
// surrogates, code points past U+10FFFF and cut-off sequences are no UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ratedesk {

// The character that starts at text[i], moving i past it; a byte that starts
// no valid sequence is given as kStrayByte + the byte (a lone surrogate, which
// no decoded text holds) and i moves one byte. i must lie inside the text.
inline constexpr char32_t kStrayByte = 0xDC00;
char32_t nextCodePoint(std::string_view text, std::size_t& i);

// The text with every byte that starts no valid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace ratedesk
