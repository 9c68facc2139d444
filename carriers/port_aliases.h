// The alias table: "port_aliases.xlsx" beside the port table, which the rate
// desk may keep to name the rows that sheets spell otherwise (SAIGON for HO
// CHI MINH CITY, MADRAS for CHENNAI). Column A of its first sheet holds the
// name a sheet uses, column B the port table's name; every row is an alias.
//
// Aliases serve suggestions only: a lookup never reads them, so a name is
// matched exactly as the port table alone matches it.
//
// Column B finds the first row whose lookup name equals it, or else the first
// that a suggestion could name whose compact form equals it ("Ho Chi Minh
// City" for HO CHI MINH CITY).
#pragma once

#include <string>
#include <vector>

#include "carriers/port_suggestions.h"
#include "carriers/port_table.h"

namespace ratedesk {

struct PortAliases {
  std::vector<PortAlias> aliases;
  std::vector<std::size_t> sheetRows;  // per alias, its row in the alias table, from 1
  // Why some or all of the table could not serve: the file unreadable (then
  // there are no aliases), rows without two names, names the port table
  // lacks. "" when every row served or there is no alias table.
  std::string warning;
};

// The alias table beside currentPortTablePath(), for that table. A missing
// file gives no aliases and no warning; nothing here fails.
PortAliases loadPortAliases(const PortTable& table);

// "port_aliases.xlsx" in the port table's folder.
std::string portAliasesPath();

}  // namespace ratedesk
