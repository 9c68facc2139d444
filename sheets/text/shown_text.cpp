/*
 * Makes outside text fit for one line of a message; both quoting functions rely on
 * escapedControls() for control characters.
 */
#include "sheets/text/shown_text.h"

namespace ratedesk {

std::string escapedControls(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, or bytes past ASCII could compare as negative and be escaped too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string quotedPath(std::string_view path) { return "\"" + escapedControls(path) + "\""; }

std::string quotedCellText(std::string_view text) {
  const auto startsCharacter = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!startsCharacter(text[i])) continue;
    // Set only when a 61st character starts, so 60 stay whole; counting goes on for the total.
    if (characters == kQuotedCharacters) cut = i;
    ++characters;
  }
  std::string out = "\"";
  for (const char c : text.substr(0, cut)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  // Controls come after the backslashes are doubled, so a newline gives \x0A, not \\x0A.
  out = escapedControls(out) + (cut < text.size() ? "\xE2\x80\xA6\"" : "\"");
  if (cut < text.size()) out += " (" + std::to_string(characters) + " characters)";
  return out;
}

}  // namespace ratedesk
