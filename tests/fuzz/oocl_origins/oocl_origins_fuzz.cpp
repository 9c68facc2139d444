// OOCL origin texts: the input up to its first zero byte is the origin, the
// pieces after the next zero bytes (upper-cased) the names of a port table.
// Characters above "z" are skipped and names upper-cased, so dropping every
// byte above "z" (when something is left) and lower-casing the letters
// change nothing; every code found is one of the table's; a number gives
// nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "carriers/oocl_parsing.h"
#include "carriers/port_table.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/split.h"

using ratedesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces = ratedesk::fuzz::splitAtZeros(data, size, 65);
  std::vector<ratedesk::Value> codes;
  std::vector<ratedesk::Value> names;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    for (char& c : pieces[i]) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    codes.push_back(ratedesk::Value::text("C" + std::to_string(i)));
    names.push_back(ratedesk::Value::text(pieces[i]));
  }
  const ratedesk::PortTable table(codes, names);
  const std::string& origin = pieces[0];
  const auto found = ratedesk::origins(ratedesk::Value::text(origin), table);
  if (found) {
    for (const ratedesk::Value& code : *found) {
      bool known = false;
      for (const ratedesk::Value& c : codes) known = known || c == code;
      check(known, "every code found is the table's");
    }
  }
  std::string kept;
  std::string lowered;
  for (const char c : origin) {
    if (static_cast<unsigned char>(c) <= 'z') kept += c;
    lowered += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!kept.empty()) check(ratedesk::origins(ratedesk::Value::text(kept), table) == found, "bytes above z are skipped");
  check(ratedesk::origins(ratedesk::Value::text(lowered), table) == found, "names are upper-cased");
  check(!ratedesk::origins(ratedesk::Value::number(static_cast<double>(size)), table), "a number gives no origins");
  return 0;
}
