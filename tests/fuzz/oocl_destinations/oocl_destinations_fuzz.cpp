// OOCL destination texts against the fixed destination table: a text gives
// codes only as a whole key, so anything added to a key that gives codes
// gives none; the codes are never empty texts; a number gives nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "carriers/oocl_parsing.h"
#include "tests/fuzz/support/fuzz_check.h"

using ratedesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto codes = ratedesk::destinations(ratedesk::Value::text(text));
  if (codes) {
    check(!codes->empty(), "a key gives at least one code");
    for (const std::string& code : *codes) check(!code.empty(), "a code is never empty");
    check(!ratedesk::destinations(ratedesk::Value::text(text + "\x01")), "only whole keys give codes");
    check(!ratedesk::destinations(ratedesk::Value::text("\x01" + text)), "only whole keys give codes");
  }
  check(!ratedesk::destinations(ratedesk::Value::number(static_cast<double>(size))), "a number gives nothing");
  return 0;
}
