/*
 * Converts code page text to UTF-8 through one iconv converter, opened by the constructor and
 * closed by the destructor. append() copies input whose bytes are all below 0x80 as it stands and
 * loops over iconv for the rest.
 */
#include "sheets/platform/code_pages.h"

#include <cerrno>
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

struct CodepageText::Native {
  iconv_t cd;
};

CodepageText::CodepageText(std::uint16_t codePage) {
  const std::string name = iconvName(codePage);
  iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  // Thrown before m_native is set; the destructor does not run for an object whose constructor
  // threw.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw OpenError(unknownCodePage(codePage));
  m_native = std::make_unique<Native>(Native{cd});
}

CodepageText::~CodepageText() { ::iconv_close(m_native->cd); }

void CodepageText::append(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  std::size_t ascii = 0;
  while (ascii < n && bytes[ascii] < 0x80) ++ascii;
  if (ascii == n) {
    out.append(reinterpret_cast<const char*>(bytes), n);
    return;
  }
  // The converter is shared by all calls, so it is put back in its initial state before new text.
  iconv_t cd = m_native->cd;
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> buf(4 * n + 8);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = n;
  while (inLeft > 0) {
    char* o = buf.data();
    std::size_t outLeft = buf.size();
    const std::size_t rc = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buf.data(), buf.size() - outLeft);
    // E2BIG only means that the buffer is full: its content has been appended, and the loop goes
    // on with it empty.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte the code page does not define, or a lead byte without its trail.
      appendUtf8(out, kReplacementCharacter);
      // Skips just the byte iconv stopped at, so the loop always advances and the next byte is
      // tried afresh.
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace ratedesk
