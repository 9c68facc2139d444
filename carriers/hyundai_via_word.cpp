/*
 * Scans the text once, keeping only the latest word's bounds; the result points into the caller's
 * text.
 */
#include "carriers/hyundai_via_word.h"

#include <cstddef>

#include "sheets/white_space.h"

namespace ratedesk {

std::optional<std::string_view> lastWord(std::string_view text) {
  std::size_t wordStart = 0;
  std::size_t wordEnd = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = whiteSpaceLength(text, i); n > 0) {
      inWord = false;
      i += n;
      continue;
    }
    if (!inWord) {
      wordStart = i;
      inWord = true;
    }
    // Advances only past word bytes, so trailing white space stays out and 0 means no word.
    wordEnd = ++i;
  }
  if (wordEnd == 0) return std::nullopt;
  return text.substr(wordStart, wordEnd - wordStart);
}

}  // namespace ratedesk
