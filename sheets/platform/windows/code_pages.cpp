#include "sheets/platform/code_pages.h"

#include <windows.h>

#include <array>

#include "sheets/errors.h"
#include "sheets/platform/windows/wide_text.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

// Windows' number of a CODEPAGE number, as Excel numbers them.
UINT windowsCodePage(std::uint16_t codePage) {
  switch (codePage) {
    case 367: return 20127;    // US-ASCII
    case 32768: return 10000;  // Mac Roman
    case 32769: return 1252;   // Excel 97 writes this for Windows Latin-1
    default: return codePage;
  }
}

// The character of one byte, or of a lead and its trail byte; U+FFFD for
// what the code page does not define. Windows' tables give the bytes that a
// single-byte code page leaves undefined (0x81 of 1252, for one) as the C1
// control of the same number, and US-ASCII's high bytes as their low seven
// bits: these are no characters of the code page either.
char32_t decoded(UINT codePage, const std::uint8_t* bytes, int n) {
  wchar_t wide[2];
  const int got = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), n, wide, 2);
  if (got != 1) return kReplacementCharacter;
  if (n == 1 && bytes[0] >= 0x80 && (wide[0] < 0xA0 || codePage == 20127)) return kReplacementCharacter;
  if (wide[0] >= 0xD800 && wide[0] <= 0xDFFF) return kReplacementCharacter;
  return wide[0];
}

}  // namespace

struct CodepageText::Native {
  UINT codePage = 0;
  bool doubleBytes = false;          // lead bytes take a trail byte
  std::array<char32_t, 128> high{};  // the characters of the bytes 0x80 to 0xFF, single-byte code pages
};

CodepageText::CodepageText(std::uint16_t codePage) : m_native(std::make_unique<Native>()) {
  Native& n = *m_native;
  n.codePage = windowsCodePage(codePage);
  if (n.codePage == 1200) return;  // UTF-16LE: no table of Windows'
  CPINFO info{};
  if (IsValidCodePage(n.codePage) == 0 || GetCPInfo(n.codePage, &info) == 0 || info.MaxCharSize > 2) {
    throw OpenError(unknownCodePage(codePage));
  }
  n.doubleBytes = info.MaxCharSize == 2;
  if (n.doubleBytes) return;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    n.high[static_cast<std::size_t>(b - 0x80)] = decoded(n.codePage, &byte, 1);
  }
}

CodepageText::~CodepageText() = default;

void CodepageText::append(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  const Native& native = *m_native;
  if (native.codePage == 1200) {
    // Little-endian units; a last odd byte is cut off.
    std::wstring units(n / 2, L'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    out += windows::utf8(units);
    if (n % 2 != 0) appendUtf8(out, kReplacementCharacter);
    return;
  }
  for (std::size_t i = 0; i < n;) {
    const std::size_t start = i;
    while (i < n && bytes[i] < 0x80) ++i;
    out.append(reinterpret_cast<const char*>(bytes + start), i - start);
    if (i == n) break;
    if (!native.doubleBytes) {
      appendUtf8(out, native.high[bytes[i] - 0x80]);
      ++i;
    } else if (IsDBCSLeadByteEx(native.codePage, bytes[i]) != 0 && i + 1 < n) {
      const char32_t pair = decoded(native.codePage, bytes + i, 2);
      appendUtf8(out, pair);
      i += pair == kReplacementCharacter ? 1 : 2;  // a bad trail may start the next character
    } else {
      appendUtf8(out, decoded(native.codePage, bytes + i, 1));
      ++i;
    }
  }
}

}  // namespace ratedesk
