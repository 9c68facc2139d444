#include "sheets/xls/xls_text.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <iconv.h>

#include "sheets/errors.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

// The iconv name of a CODEPAGE number, as Excel numbers them.
std::string iconvName(std::uint16_t codePage) {
  switch (codePage) {
    case 367: return "ASCII";
    case 1200: return "UTF-16LE";
    case 10000:
    case 32768: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 32769: return "CP1252";  // Excel 97 writes this for Windows Latin-1
    default: return "CP" + std::to_string(codePage);
  }
}

}  // namespace

void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  // Runs of ASCII are copied whole; the other characters take two bytes each.
  const std::uint8_t* const end = bytes + n;
  while (bytes < end) {
    const std::uint8_t* run = bytes;
    for (std::uint64_t word = 0; end - run >= 8; run += 8) {  // eight bytes without a high bit at a time
      std::memcpy(&word, run, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (run < end && *run < 0x80) ++run;
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(run - bytes));
    for (; run < end && *run >= 0x80; ++run) {
      const char pair[2] = {static_cast<char>(0xC0 | (*run >> 6)), static_cast<char>(0x80 | (*run & 0x3F))};
      out.append(pair, 2);
    }
    bytes = run;
  }
}

void Utf16ToUtf8::append(const std::uint8_t* units, std::size_t n) {
  // The characters go through a small buffer, appended a piece at a time.
  char buffer[256];
  char* at = buffer;
  for (std::size_t i = 0; i < n; ++i) {
    if (at + 2 * kMaxUtf8Bytes > buffer + sizeof buffer) {
      m_out.append(buffer, static_cast<std::size_t>(at - buffer));
      at = buffer;
    }
    const auto u = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    if (u < 0x80 && m_high == 0) {
      *at++ = static_cast<char>(u);
      continue;
    }
    if (m_high != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        at = putUtf8(at, 0x10000 + ((char32_t{m_high} - 0xD800) << 10) + (char32_t{u} - 0xDC00));
        m_high = 0;
        continue;
      }
      at = putUtf8(at, kReplacementCharacter);
      m_high = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      m_high = u;
    } else {
      at = putUtf8(at, u);  // a lone low surrogate as U+FFFD
    }
  }
  m_out.append(buffer, static_cast<std::size_t>(at - buffer));
}

void Utf16ToUtf8::finish() {
  if (m_high != 0) appendUtf8(m_out, kReplacementCharacter);
  m_high = 0;
}

CodepageText::CodepageText(std::uint16_t codePage) {
  const std::string name = iconvName(codePage);
  iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw OpenError("the workbook's text is in code page " + std::to_string(codePage) +
                    ", which this system cannot convert");
  }
  m_iconv = cd;
}

CodepageText::~CodepageText() { ::iconv_close(static_cast<iconv_t>(m_iconv)); }

void CodepageText::append(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  std::size_t ascii = 0;
  while (ascii < n && bytes[ascii] < 0x80) ++ascii;
  if (ascii == n) {
    out.append(reinterpret_cast<const char*>(bytes), n);
    return;
  }
  auto cd = static_cast<iconv_t>(m_iconv);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> buf(4 * n + 8);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = n;
  while (inLeft > 0) {
    char* o = buf.data();
    std::size_t outLeft = buf.size();
    const std::size_t rc = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buf.data(), buf.size() - outLeft);
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte the code page does not define, or a lead byte without its trail.
      appendUtf8(out, kReplacementCharacter);
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace ratedesk
