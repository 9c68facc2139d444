// HSUD location texts: the input up to its first zero byte is the location,
// the pieces after the next zero bytes name the rows of a port table. The
// table's index and a plain first-match walk of its lists give the same
// result; every name is a trimmed piece of the location; a mismatch ends
// the entries with the whole location text, and a match maps every name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "carriers/hsud.h"
#include "carriers/port_table.h"
#include "sheets/errors.h"
#include "sheets/white_space.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/split.h"

using ratedesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> pieces = ratedesk::fuzz::splitAtZeros(data, size, 65);
  const std::string_view location = pieces[0];
  std::vector<ratedesk::Value> codes;
  std::vector<ratedesk::Value> names;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    codes.push_back(ratedesk::Value::text("C" + std::to_string(i)));
    names.push_back(ratedesk::Value::text(pieces[i]));
  }
  const std::vector<std::string_view> parts = ratedesk::locationNames(location);
  for (const std::string_view name : parts) {
    check(name.empty() ||
              (name.data() >= location.data() && name.data() + name.size() <= location.data() + location.size()),
          "a name is a piece of the location");
    check(ratedesk::trimWhiteSpace(name) == name, "a name is trimmed");
  }
  const ratedesk::PortTable table(codes, names);
  const ratedesk::LocationResult indexed = ratedesk::destinationMap(table, location);
  const ratedesk::LocationResult walked = ratedesk::destinationMap(codes, names, location);
  check(indexed == walked, "the table's index and the walk of its lists agree");
  if (indexed.mismatch) {
    check(!indexed.entries.empty() && indexed.entries.back() == ratedesk::Value::text(std::string(location)),
          "a mismatch ends with the location text");
    check(indexed.entries.size() <= parts.size(), "a mismatch maps no more names than there are");
  } else {
    check(indexed.entries.size() == parts.size(), "a match maps every name");
  }
  return 0;
}
