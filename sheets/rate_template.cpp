/*
 * Builds a Filled workbook's header row and writes a carrier's fixed texts into a given row.
 */
#include "sheets/rate_template.h"

#include <string>

namespace ratedesk {

void writeTemplateHeader(OutputBook& filled) {
  for (std::size_t i = 0; i < kRateTemplate.size(); ++i) {
    // Index 0, "Origin", goes to column 1; index 24 to column 25.
    filled.set(1, i + 1, Value::text(std::string(kRateTemplate[i])));
  }
}

void writeFixedTexts(OutputBook& filled, std::size_t row, std::span<const FixedText> cells) {
  for (const FixedText& cell : cells) filled.set(row, static_cast<std::size_t>(cell.column), Value::text(std::string(cell.text)));
}

OutputBook newFilledBook() {
  OutputBook filled;
  writeTemplateHeader(filled);
  return filled;
}

}  // namespace ratedesk
