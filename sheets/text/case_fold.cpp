#include "sheets/text/case_fold.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include <utf8proc.h>

#include "sheets/text/utf8_text.h"

namespace ratedesk {

std::string foldedCase(std::string_view text) {
  const std::string valid = validUtf8(text);
  utf8proc_uint8_t* folded = nullptr;
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                                      UTF8PROC_CASEFOLD | UTF8PROC_IGNORE);
  const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                                               static_cast<utf8proc_ssize_t>(valid.size()), &folded, options);
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
  if (length == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
  // The text is valid UTF-8 and every option is a known one, so no other
  // error can come; should one, the text folds to itself.
  if (length < 0) return valid;
  return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
}

}  // namespace ratedesk
