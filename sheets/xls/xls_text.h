// Text of .xls workbooks to UTF-8: 16-bit characters, "compressed" 8-bit
// characters (the low byte of UTF-16, i.e. Latin-1) and, for Excel 5/95
// workbooks, bytes in the workbook's Windows or Mac code page (CodepageText,
// which converts through the operating system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sheets/platform/code_pages.h"

namespace ratedesk {

// Appends n Latin-1 bytes as UTF-8.
void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t n);

// Turns UTF-16 units, fed in any number of pieces, into UTF-8. A surrogate
// without its partner becomes U+FFFD.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(std::string& out) : m_out(out) {}
  // Appends n little-endian units.
  void append(const std::uint8_t* units, std::size_t n);
  // Ends the text: a pending high surrogate becomes U+FFFD.
  void finish();

 private:
  std::string& m_out;
  char16_t m_high = 0;
};

}  // namespace ratedesk
