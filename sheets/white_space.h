// White space in UTF-8 texts: Unicode's, as port and via texts use it, and
// ASCII's, for the texts whose rules name only spaces, tabs and line breaks.
//
// White space is every character of Unicode's White_Space property: tab, line
// feed, vertical tab, form feed, carriage return, space, U+0085, the no-break
// space U+00A0, U+1680, U+2000 to U+200A (the figure space U+2007 among them),
// U+2028, U+2029, the narrow no-break space U+202F, U+205F and the ideographic
// space U+3000. The zero-width space U+200B and U+FEFF are not white space.
// Bytes that are not UTF-8 are never white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace ratedesk {

// Bytes taken by the white-space character that starts at text[i]; 0 when none
// does. i must lie inside the text.
std::size_t whiteSpaceLength(std::string_view text, std::size_t i);

// The text without the white space at both ends.
//   trimWhiteSpace("\u00A0 Busan\n")  // "Busan"
std::string_view trimWhiteSpace(std::string_view text);

// The text without ASCII white space (space, tab, line feed, vertical tab,
// form feed, carriage return) at both ends; a no-break space stays.
std::string_view trimAsciiWhiteSpace(std::string_view text);

}  // namespace ratedesk
