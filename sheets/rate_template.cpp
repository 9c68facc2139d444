#include "sheets/rate_template.h"

#include <string>

namespace ratedesk {

void writeTemplateHeader(OutputBook& filled) {
  for (std::size_t i = 0; i < kRateTemplate.size(); ++i) {
    filled.set(1, i + 1, Value::text(std::string(kRateTemplate[i])));
  }
}

OutputBook newFilledBook() {
  OutputBook filled;
  writeTemplateHeader(filled);
  return filled;
}

}  // namespace ratedesk
