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

// One text read for a missing name, and the cells it was read from.
struct MissText {
  std::string text;                // "Itajaí"
  std::vector<std::string> cells;  // "B12", ... each once, in order of first reading
  bool operator==(const MissText&) const = default;
};

// Where a missing name was read: a port of loading, or a destination (HSUD
// looks both up in the port table).
enum class PortRole { Loading, Destination };

class PortMisses {
 public:
  struct Miss {
    std::string name;                // the key as looked up ("ITAJA")
    std::string text;                // the cell's text it was read from ("Itajaí"), as first read
    std::vector<std::string> cells;  // "B12", ... each once, in order of first reading
    long long redLines = 0;
    // Every different text read for the key with its cells, in order of
    // first reading ("Itajaí" in B4, "ITAJAÍ" in B9); the first is text. A
    // cell counts under the text it was first read with.
    std::vector<MissText> texts;
  };
  struct Name {
    std::string_view key;
    std::string_view text;
  };

  // Notes the names of the red text read from cell (row, col), counted from 0,
  // that the table lacks, and the redLines rate lines marked red for it. A
  // name repeated in the text counts once.
  void note(const std::vector<Name>& missing, std::size_t row, std::size_t col, long long redLines,
            PortRole role = PortRole::Loading);
  // Notes a red destination text that is no key of the destination table.
  void noteDestination(std::string_view text, std::size_t row, std::size_t col, long long redLines);

  // In order of first appearance: the names of either role, a name of both
  // once; the names of one role (with that role's cells and lines alone);
  // the destination texts.
  const std::vector<Miss>& misses() const { return m_names.misses; }
  std::vector<Miss> misses(PortRole role) const;
  const std::vector<Miss>& destinations() const { return m_destinations.misses; }

 private:
  // What was noted of one cell of a miss.
  struct CellNote {
    PortRole role = PortRole::Loading;
    long long redLines = 0;
    std::size_t order = 0;  // the cell's place among all the cells noted
    std::size_t text = 0;   // its place in the miss's texts
  };
  struct List {
    std::vector<Miss> misses;
    std::vector<std::vector<CellNote>> notes;                // per miss, per cell
    std::unordered_map<std::string, std::size_t> index;      // key -> its miss
    std::unordered_map<std::string, std::size_t> cellIndex;  // miss index and cell name -> its place in cells
    std::unordered_map<std::string, std::size_t> textIndex;  // miss index and text -> its place in texts
    std::size_t noted = 0;
    void note(std::string_view key, std::string_view text, const std::string& cell, long long redLines, PortRole role);
  };
  List m_names;
  List m_destinations;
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
  std::string text;  // the cell's text, as first read
  std::vector<std::string> cells;
  long long redLines = 0;
  std::vector<PortSuggestion> suggestions;  // best first, at most three
  // Every text read for the key with its cells, as PortMisses::Miss::texts;
  // none stands for the one text in all the cells.
  std::vector<MissText> texts;
};

// The misses with their suggestions from the table they were looked up in
// and its aliases; a row whose code is an error value without a code is
// never suggested.
std::vector<UnmatchedPort> unmatchedPorts(const PortMisses& misses, const PortTable& table,
                                          const PortAliases& aliases = {});

struct PortReport {
  std::vector<UnmatchedPort> ports;         // names of either role, as PortMisses::misses()
  std::vector<UnmatchedPort> loadingPorts;  // the same by role, each with that role's cells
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
//   "Itajaí" in B4, B6; "ITAJAÍ" in B9 (9 rate lines), looked up as "ITAJA": nothing close in the port table; ...
// Up to eight cells a text are listed. The ports of loading, the destination
// names (HSUD) and the destination texts (OOCL) each come under a heading
// ("Ports of loading not in port_codes.xlsx:", "Ports of destination not in
// port_codes.xlsx:", "Destinations not in the destination table:"); the
// alias warning comes last. "" when there is nothing to list.
std::string mismatchDetails(const PortReport& report);
// The lines of the port names alone, without heading.
std::string unmatchedPortsText(const std::vector<UnmatchedPort>& ports);

}  // namespace ratedesk
