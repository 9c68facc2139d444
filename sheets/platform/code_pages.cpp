/*
 * Words the reason a converter's constructor throws for an unsupported code page.
 */
#include "sheets/platform/code_pages.h"

namespace ratedesk {

std::string unknownCodePage(std::uint16_t codePage) {
  return "the workbook's text is in code page " + std::to_string(codePage) + ", which this system cannot convert";
}

}  // namespace ratedesk
