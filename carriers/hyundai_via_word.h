// The via word of a Hyundai route: the last word of the text in column K.
#pragma once

#include <optional>
#include <string_view>

namespace ratedesk {

// The last piece of a UTF-8 text split at runs of white space, or nothing when
// the text holds only white space (or nothing at all); white space as in
// sheets/white_space.h. Bytes that are not UTF-8 count as part of a word.
//   lastWord("SHANGHAI VIA  BUSAN")   // "BUSAN"
//   lastWord("VIA\u00A0PUSAN\n")      // "PUSAN"
std::optional<std::string_view> lastWord(std::string_view text);

}  // namespace ratedesk
