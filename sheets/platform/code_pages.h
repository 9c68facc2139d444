// Text in a code page, numbered as the CODEPAGE record of an .xls workbook
// numbers them (Windows' code page numbers, 32768 for Mac Roman and 32769
// for Windows Latin-1), to UTF-8. On POSIX systems iconv converts it, on
// Windows the system's own tables (MultiByteToWideChar).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ratedesk {

// Bytes the code page does not define, and a lead byte without its trail,
// become U+FFFD.
class CodepageText {
 public:
  // Throws OpenError for a code page this system cannot convert.
  explicit CodepageText(std::uint16_t codePage);
  ~CodepageText();
  CodepageText(const CodepageText&) = delete;
  CodepageText& operator=(const CodepageText&) = delete;
  // Appends n bytes of text as UTF-8.
  void append(std::string& out, const std::uint8_t* bytes, std::size_t n);

 private:
  struct Native;  // the converter of each system
  std::unique_ptr<Native> m_native;
};

// The reason given for a code page that cannot be converted.
std::string unknownCodePage(std::uint16_t codePage);

}  // namespace ratedesk
