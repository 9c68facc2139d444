// The port names that a conversion looked up in the port table and did not
// find: the cell's own text and the key looked up, where each was read, how
// many rate lines were marked red for it, which table rows were most likely
// meant, and what to add or fix.
//
// The OOCL and HSUD conversions note them as they convert (only texts that
// they mark red); the mismatch warning's details and ratedesk-cli's port
// report show them. A red text holding two missing names counts its lines
// under both. OOCL also notes the destination texts that its fixed
// destination table lacks; they are no port names and get no suggestion.
//
//   PortMisses misses;
//   DropLines lines;
//   HsudRun run = runHsudConversion(path, lines, &misses);
//   const PortReport report = portReport(misses, run.table);  // reads port_aliases.xlsx
//   desk.warning("Warning", text, mismatchDetails(report));
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "carriers/port_aliases.h"
#include "carriers/port_suggestions.h"
#include "carriers/port_table.h"
#include "sheets/value.h"

namespace ratedesk {

// Where a missing port name was read: a port of loading or of destination.
enum class PortRole { Loading, Destination };

class PortMisses {
 public:
  struct Miss {
    std::string name;                // the key as looked up ("ITAJA")
    std::string text;                // the cell's text it was read from ("Itajaí"), as first read
    std::vector<std::string> cells;  // "B12", ... each once, in order of first reading
    long long redLines = 0;
  };
  struct Name {
    std::string_view key;
    std::string_view text;
  };

  // Notes the names of the red text read from cell (row, col), counted from 0,
  // that the table lacks, and the redLines rate lines marked red for it. A
  // name repeated in the text counts once.
  void note(const std::vector<Name>& missing, std::size_t row, std::size_t col, long long redLines);
  // The same for a converter that reads ports of both roles through the
  // table (HSUD): the names are also kept by role, for headings of their own.
  void note(PortRole role, const std::vector<Name>& missing, std::size_t row, std::size_t col, long long redLines);
  // Notes a red destination text that is no key of the destination table.
  void noteDestination(std::string_view text, std::size_t row, std::size_t col, long long redLines);

  // In order of first appearance.
  const std::vector<Miss>& misses() const { return m_names.misses; }
  const std::vector<Miss>& destinations() const { return m_destinations.misses; }
  // The names noted with a role, with the cells and rate lines of that role.
  const std::vector<Miss>& misses(PortRole role) const { return m_byRole[static_cast<int>(role)].misses; }
  bool byRole() const { return m_byRole[0].misses.size() + m_byRole[1].misses.size() > 0; }

 private:
  struct List {
    std::vector<Miss> misses;
    std::unordered_map<std::string, std::size_t> index;  // key -> its miss
    std::unordered_set<std::string> cellsSeen;           // miss index and cell name
    void note(std::string_view key, std::string_view text, const std::string& cell, long long redLines);
  };
  List m_names;
  List m_destinations;
  List m_byRole[2];
};

struct PortSuggestion {
  std::string name;  // the row's lookup name
  Value code;
  std::size_t row = 0;  // the table's Excel row number, from 1
  // The alias that led to the row: its spelling and its row in the alias
  // table, from 1; nothing when the row's own name did.
  std::optional<std::string> alias;
  std::size_t aliasRow = 0;
};

struct UnmatchedPort {
  std::string name;  // the key
  std::string text;  // the cell's text
  std::vector<std::string> cells;
  long long redLines = 0;
  std::vector<PortSuggestion> suggestions;  // best first, at most three
};

// The misses with their suggestions from the table they were looked up in
// and its aliases; a row whose code is an error value without a code is
// never suggested.
std::vector<UnmatchedPort> unmatchedPorts(const PortMisses& misses, const PortTable& table,
                                          const PortAliases& aliases = {});

struct PortReport {
  std::vector<UnmatchedPort> ports;
  // The ports again, by role, where they were noted with one (HSUD).
  std::vector<UnmatchedPort> loadingPorts;
  std::vector<UnmatchedPort> destinationPorts;
  std::vector<PortMisses::Miss> destinations;
  std::string aliasWarning;  // why the alias table could not serve; "" when it did or is not there
};

// unmatchedPorts with the aliases of the table's alias table, which is read
// only when a name is missing. Never fails on the alias table.
PortReport portReport(const PortMisses& misses, const PortTable& table);

// What to do about one name, naming the port table's file:
//   row 14 reads "Itajai"                      the best suggestion
//   add ITAJA to port_codes.xlsx               nothing close: the key to add in column E
//   no letters to look up                      the key is empty
std::string portFix(const UnmatchedPort& port);

// The details text of the mismatch warning, one line a name:
//   "Itajaí" in B4 (3 rate lines), looked up as "ITAJA": nothing close in the port table; add ITAJA to port_codes.xlsx
//   "Busna" in H11 (1 rate line): row 2 reads "BUSAN" (KRPUS), or perhaps row 9 "busan" (K9)
//   "Saigon" in H12 (2 rate lines): row 88 reads "HO CHI MINH CITY" (VNSGN), which port_aliases.xlsx row 3 gives for
//   "SAIGON"
// Up to eight cells a name are listed. With destinations (OOCL), the names
// and the destination texts each come under a heading, as do the ports of
// loading and of destination when they were noted by role (HSUD); the alias
// warning comes last. "" when there is nothing to list.
std::string mismatchDetails(const PortReport& report);
// The lines of the port names alone, without heading.
std::string unmatchedPortsText(const std::vector<UnmatchedPort>& ports);

}  // namespace ratedesk
