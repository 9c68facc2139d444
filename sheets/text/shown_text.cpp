#include "sheets/text/shown_text.h"

namespace ratedesk {

std::string escapedControls(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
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

}  // namespace ratedesk
