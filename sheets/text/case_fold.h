// Texts compared without regard to case: Unicode's case folding with its
// compatibility forms (NFKC_Casefold, from utf8proc), so that "Ümit" and
// "ümit", or the full-width "ＣＮＳＨＡ" and "cnsha", fold alike.
#pragma once

#include <string>
#include <string_view>

namespace ratedesk {

// The text in NFKC_Casefold form: case folded, compatibility forms (full-width
// letters, ligatures, the no-break space) replaced by their plain forms,
// composed, and default-ignorable characters (the soft hyphen, the zero-width
// space) dropped. Bytes that are not UTF-8 are first read as U+FFFD.
//   foldedCase("ＣＮＳＨＡ")  // "cnsha"
std::string foldedCase(std::string_view text);

}  // namespace ratedesk
