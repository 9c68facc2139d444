// Rate feeding's value texts. The first byte picks a text (the rest of the
// input) or a number (the next eight bytes as a double). A value text is
// plain digits with "-" only before a number other than 0 and no leading
// zeros; a text's value text is its own value text and survives white space
// around it; a number's value text reads back as its whole part exactly.
// Nothing fails but with SheetError.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "feeding/value_text.h"
#include "sheets/errors.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using ratedesk::fuzz::check;

std::optional<std::string> valueTextOf(const ratedesk::Value& value) {
  try {
    return ratedesk::valueText(value, "A4");
  } catch (const ratedesk::SheetError&) {
    return std::nullopt;
  }
}

bool wellFormed(const std::string& text) {
  const std::size_t digits = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (digits == text.size()) return false;
  for (std::size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  if (text[digits] == '0' && text.size() > digits + 1) return false;  // a leading zero
  return text != "-0";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto typed = valueTextOf(ratedesk::Value::text(text));
    if (!typed) return 0;
    check(wellFormed(*typed), "a value text is plain digits");
    check(valueTextOf(ratedesk::Value::text(*typed)) == typed, "a value text is its own value text");
    check(valueTextOf(ratedesk::Value::text("\xC2\xA0 " + text + "\t\xE3\x80\x80")) == typed,
          "white space around a text changes nothing");
    return 0;
  }
  if (size < 9) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data + 1, sizeof bits);
  const double number = std::bit_cast<double>(bits);
  const auto typed = valueTextOf(ratedesk::Value::number(number));
  check(typed.has_value() == std::isfinite(number), "every finite number, and only those, has a value text");
  if (!typed) return 0;
  check(wellFormed(*typed), "a value text is plain digits");
  double back = 0.0;
  const auto [end, error] = std::from_chars(typed->data(), typed->data() + typed->size(), back);
  check(error == std::errc() && end == typed->data() + typed->size(), "a value text reads back as a number");
  check(back == std::trunc(number), "a number's value text is its whole part, exactly");
  return 0;
}
