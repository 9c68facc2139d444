// The via word of a Hyundai route: the last word of the text in column K.
#pragma once

#include <optional>
#include <string_view>

namespace ratedesk {

// The last piece of a UTF-8 text split at runs of white space, or nothing when
// the text holds only white space (or nothing at all). White space is every
// character of Unicode's White_Space property: tab, line feed, vertical tab,
// form feed, carriage return, space, U+0085, the no-break space U+00A0,
// U+1680, U+2000 to U+200A (the figure space U+2007 among them), U+2028,
// U+2029, the narrow no-break space U+202F, U+205F and the ideographic space
// U+3000. The zero-width space U+200B and U+FEFF are not white space. Bytes
// that are not UTF-8 count as part of a word.
//   lastWord("SHANGHAI VIA  BUSAN")   // "BUSAN"
//   lastWord("VIA\u00A0PUSAN\n")      // "PUSAN"
std::optional<std::string_view> lastWord(std::string_view text);

}  // namespace ratedesk
