// The port names that a conversion looked up in the port table and did not
// find: where each was read, how many rate lines were marked red for it, and
// which table rows were most likely meant.
//
// The OOCL and HSUD conversions note them as they convert (only texts that
// they mark red); the mismatch warning's details and ratedesk-cli's port
// report show them. A red text holding two missing names counts its lines
// under both.
//
//   PortMisses misses;
//   DropLines lines;
//   HsudRun run = runHsudConversion(path, lines, &misses);
//   const std::vector<UnmatchedPort> ports = unmatchedPorts(misses, run.table);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "carriers/port_table.h"
#include "sheets/value.h"

namespace ratedesk {

class PortMisses {
 public:
  struct Miss {
    std::string name;                // as looked up
    std::vector<std::string> cells;  // "B12", ... each once, in order of first reading
    long long redLines = 0;
  };

  // Notes the names of the red text read from cell (row, col), counted from 0,
  // that the table lacks, and the redLines rate lines marked red for it. A
  // name repeated in the text counts once.
  void note(const std::vector<std::string_view>& missing, std::size_t row, std::size_t col, long long redLines);

  // In order of first appearance.
  const std::vector<Miss>& misses() const { return m_misses; }

 private:
  std::vector<Miss> m_misses;
  std::unordered_map<std::string, std::size_t> m_index;  // name -> its miss
  std::unordered_set<std::string> m_cellsSeen;           // miss index and cell name
};

struct PortSuggestion {
  std::string name;  // the row's lookup name
  Value code;
  std::size_t row = 0;  // the table's Excel row number, from 1
};

struct UnmatchedPort {
  std::string name;
  std::vector<std::string> cells;
  long long redLines = 0;
  std::vector<PortSuggestion> suggestions;  // best first, at most three
};

// The misses with their suggestions from the table they were looked up in;
// a row whose code is an error value without a code is never suggested.
std::vector<UnmatchedPort> unmatchedPorts(const PortMisses& misses, const PortTable& table);

// The details text of the mismatch warning, one line a name:
//   "Ho Chi Minh" in H12, H20 (4 rate lines): perhaps "HO CHI MINH CITY" (VNSGN, row 88)
//   "Atlantis" in H14 (2 rate lines): nothing close in the port table
// Up to eight cells a name are listed. "" when there are no names.
std::string unmatchedPortsText(const std::vector<UnmatchedPort>& ports);

}  // namespace ratedesk
