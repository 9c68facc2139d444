// The three readings of an OOCL rate row: the origin text into port-of-loading
// codes, the destination text into port-of-destination codes, and the
// validity text into the start and expiry dates of the rate template.
//
// They keep no state and read no file. origins and destinations give a whole
// list of codes or nothing; the conversion writes the text itself, marked
// red, when they give nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carriers/port_table.h"
#include "sheets/value.h"

namespace ratedesk {

// The port-of-loading codes of an origin text such as "Shanghai / Ningbo (via HK)":
// letters (with "[\]^_`"), spaces and "," build names; "/" and ";" separate
// them; digits, "(", "-", "." and the other ASCII punctuation end the scan;
// characters above "z" (every non-ASCII character included) are skipped.
// Each name is trimmed of spaces, upper-cased and looked up in the table.
// Nothing when the value is a number or any name is missing from the table;
// an empty list for "" and for " ".
std::optional<std::vector<Value>> origins(const Value& origin, const PortTable& table);

// The keys that origins looks up, in order, as if every one were found:
// "Shanghai / Ningbo (via HK)" gives "SHANGHAI", "NINGBO". Nothing for a number.
std::optional<std::vector<std::string>> originKeys(const Value& origin);

// The keys with the part of the origin text each was read from, trimmed of
// white space: "Itajaí / Santos (via HK)" gives ("ITAJA", "Itajaí"),
// ("SANTOS", "Santos"). The parts point into the value's text.
struct OriginName {
  std::string key;
  std::string_view text;
};
std::optional<std::vector<OriginName>> originNames(const Value& origin);

// The port-of-destination codes of a destination text, by exact match with the
// fixed destination table; nothing for a number or a text that is no key.
std::optional<std::vector<std::string>> destinations(const Value& destination);

// The template's "Start Date" and "Expiry Date" of a row.
struct ValidityPair {
  std::string start;
  std::optional<std::string> expiry;  // nothing: the "Expiry Date" cell stays empty
  bool operator==(const ValidityPair&) const = default;
};

// "1/3/24 - 31/03/24" gives ("01-03-2024", "31-03-2024"): the text is split at
// every "-", the first two pieces are trimmed of white space and read as
// day/month/two-digit year (69-99 in the 1900s, 00-68 in the 2000s; the date
// must exist). Any other text gives (the whole text unchanged, no expiry).
ValidityPair date(std::string_view validity);

}  // namespace ratedesk
