// Hyundai via words: the last word of a text. Nothing exactly when the text
// is all white space; else a piece of the text with no white space in it,
// ending where the trimmed text ends, with white space or the start before it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "carriers/hyundai_via_word.h"
#include "sheets/white_space.h"
#include "tests/fuzz/support/fuzz_check.h"

using ratedesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto word = ratedesk::lastWord(text);
  const std::string_view trimmed = ratedesk::trimWhiteSpace(text);
  if (!word) {
    check(trimmed.empty(), "only a text of white space has no last word");
    return 0;
  }
  check(!word->empty(), "a word is never empty");
  check(word->data() >= text.data() && word->data() + word->size() == trimmed.data() + trimmed.size(),
        "the word ends where the trimmed text ends");
  for (std::size_t i = 0; i < word->size(); ++i) {
    check(ratedesk::whiteSpaceLength(*word, i) == 0, "a word holds no white space");
  }
  const std::size_t before = static_cast<std::size_t>(word->data() - text.data());
  if (before > 0) {
    // Some white-space character ends right before the word.
    bool spaced = false;
    for (std::size_t length = 1; length <= 3 && length <= before && !spaced; ++length) {
      spaced = ratedesk::whiteSpaceLength(text, before - length) == length;
    }
    check(spaced, "white space stands before the word");
  }
  return 0;
}
