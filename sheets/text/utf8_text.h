// UTF-8 texts: read a character at a time, checked and repaired whole, and
// written from code points. Strict throughout: overlong forms, surrogates,
// code points past U+10FFFF and cut-off sequences are no UTF-8. Every reader
// and writer of text in this system goes through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ratedesk {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The character that starts at text[i], moving i past it; a byte that starts
// no valid sequence is given as kStrayByte + the byte (a lone surrogate, which
// no decoded text holds) and i moves one byte. i must lie inside the text.
inline constexpr char32_t kStrayByte = 0xDC00;
char32_t nextCodePoint(std::string_view text, std::size_t& i);

// How many bytes of the sequence at text[i] (i inside the text) are UTF-8:
// its whole length, with valid set (1 for ASCII), or else the lead and the
// continuation bytes that may follow it before the first that cannot (1 for
// a byte that starts nothing). A replacement of cut-off sequences whole, as
// JSON writes them, puts one U+FFFD for those bytes; nextCodePoint gives a
// stray byte for each.
std::size_t utf8Sequence(std::string_view text, std::size_t i, bool& valid);
inline bool isStrayByte(char32_t cp) { return cp >= kStrayByte && cp < kStrayByte + 0x100; }

// How many bytes at the start of text are valid UTF-8: text.size() when all are.
std::size_t validUtf8Prefix(std::string_view text);

// The text, or out with the text appended, with every byte that starts no
// valid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);
void appendValidUtf8(std::string& out, std::string_view text);

// Writes the code point as UTF-8 at out, which has room for kMaxUtf8Bytes,
// and gives the end of what was written; appendUtf8 appends it. A surrogate
// or a value past U+10FFFF, which UTF-8 cannot hold, is written as U+FFFD.
inline constexpr std::size_t kMaxUtf8Bytes = 4;
char* putUtf8(char* out, char32_t cp);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace ratedesk
