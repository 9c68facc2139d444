#include "carriers/port_report.h"

#include <algorithm>
#include <filesystem>

#include "carriers/port_aliases.h"
#include "sheets/sheet.h"

namespace ratedesk {

namespace {

constexpr std::size_t kSuggestions = 3;
constexpr std::size_t kListedCells = 8;

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string plural(long long count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string cellList(const std::vector<std::string>& cells) {
  std::string list;
  const std::size_t shown = std::min(cells.size(), kListedCells);
  for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + cells[i];
  if (cells.size() > shown) list += " and " + plural(static_cast<long long>(cells.size() - shown), "more cell");
  return list;
}

std::string portTableFile() { return std::filesystem::path(currentPortTablePath()).filename().string(); }

std::string rowReads(const PortSuggestion& s) { return "row " + std::to_string(s.row) + " reads " + inQuotes(s.name); }

std::string suggestionList(const std::vector<PortSuggestion>& suggestions) {
  const PortSuggestion& best = suggestions.front();
  std::string list = rowReads(best) + " (" + cellText(best.code) + ")";
  if (best.alias) {
    list += ", which " + std::filesystem::path(portAliasesPath()).filename().string() + " row " +
            std::to_string(best.aliasRow) + " gives for " + inQuotes(*best.alias);
  }
  for (std::size_t i = 1; i < suggestions.size(); ++i) {
    const PortSuggestion& s = suggestions[i];
    list += std::string(i == 1 ? ", or perhaps" : ",") + " row " + std::to_string(s.row) + " " + inQuotes(s.name) +
            " (" + cellText(s.code) + ")";
  }
  return list;
}

std::string missHead(const PortMisses::Miss& miss) {
  return inQuotes(miss.text) + " in " + cellList(miss.cells) + " (" + plural(miss.redLines, "rate line") + ")";
}

}  // namespace

void PortMisses::List::note(std::string_view key, std::string_view text, const std::string& cell, long long redLines) {
  const auto [it, added] = index.try_emplace(std::string(key), misses.size());
  if (added) misses.push_back({std::string(key), std::string(text), {}, 0});
  Miss& miss = misses[it->second];
  miss.redLines += redLines;
  if (cellsSeen.insert(std::to_string(it->second) + ":" + cell).second) miss.cells.push_back(cell);
}

void PortMisses::note(const std::vector<Name>& missing, std::size_t row, std::size_t col, long long redLines) {
  const std::string cell = cellName(row, col);
  std::unordered_set<std::string_view> counted;
  for (const Name& name : missing) {
    if (counted.insert(name.key).second) m_names.note(name.key, name.text, cell, redLines);
  }
}

void PortMisses::note(PortRole role, const std::vector<Name>& missing, std::size_t row, std::size_t col,
                      long long redLines) {
  note(missing, row, col, redLines);
  const std::string cell = cellName(row, col);
  std::unordered_set<std::string_view> counted;
  for (const Name& name : missing) {
    if (counted.insert(name.key).second) m_byRole[static_cast<int>(role)].note(name.key, name.text, cell, redLines);
  }
}

void PortMisses::noteDestination(std::string_view text, std::size_t row, std::size_t col, long long redLines) {
  m_destinations.note(text, text, cellName(row, col), redLines);
}

std::vector<UnmatchedPort> unmatchedPorts(const PortMisses& misses, const PortTable& table,
                                          const PortAliases& aliases) {
  std::vector<UnmatchedPort> ports;
  if (misses.misses().empty()) return ports;
  const PortSuggester suggester(table.names(), aliases.aliases);
  // A row whose code is an error without a code would fail the run that
  // found it: it is passed over, so ask for as many more as there are.
  const auto unusable = static_cast<std::size_t>(
      std::count_if(table.codes().begin(), table.codes().end(), [](const Value& code) { return !code.isUsable(); }));
  for (const PortMisses::Miss& miss : misses.misses()) {
    UnmatchedPort port{miss.name, miss.text, miss.cells, miss.redLines, {}};
    for (const PortSuggester::Suggestion& s : suggester.suggest(miss.name, kSuggestions + unusable)) {
      if (port.suggestions.size() == kSuggestions) break;
      if (!table.codes()[s.row].isUsable()) continue;
      PortSuggestion suggestion{table.names()[s.row].text(), table.codes()[s.row], s.row + 1, std::nullopt, 0};
      if (s.via != PortSuggester::kOwnName) {
        suggestion.alias = aliases.aliases[s.via].spelling;
        suggestion.aliasRow = s.via < aliases.sheetRows.size() ? aliases.sheetRows[s.via] : 0;
      }
      port.suggestions.push_back(std::move(suggestion));
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

PortReport portReport(const PortMisses& misses, const PortTable& table) {
  PortReport report;
  report.destinations = misses.destinations();
  if (misses.misses().empty()) return report;
  const PortAliases aliases = loadPortAliases(table);
  report.ports = unmatchedPorts(misses, table, aliases);
  report.aliasWarning = aliases.warning;
  if (!misses.byRole()) return report;
  // A name's suggestions are the same in either role.
  std::unordered_map<std::string_view, const UnmatchedPort*> byName;
  for (const UnmatchedPort& port : report.ports) byName.emplace(port.name, &port);
  const auto ofRole = [&](PortRole role) {
    std::vector<UnmatchedPort> ports;
    for (const PortMisses::Miss& miss : misses.misses(role)) {
      const auto found = byName.find(miss.name);
      ports.push_back({miss.name, miss.text, miss.cells, miss.redLines,
                       found != byName.end() ? found->second->suggestions : std::vector<PortSuggestion>{}});
    }
    return ports;
  };
  report.loadingPorts = ofRole(PortRole::Loading);
  report.destinationPorts = ofRole(PortRole::Destination);
  return report;
}

std::string portFix(const UnmatchedPort& port) {
  if (!port.suggestions.empty()) return rowReads(port.suggestions.front());
  if (port.name.empty()) return "no letters to look up";
  return "add " + port.name + " to " + portTableFile();
}

std::string unmatchedPortsText(const std::vector<UnmatchedPort>& ports) {
  std::string text;
  for (const UnmatchedPort& port : ports) {
    if (!text.empty()) text += '\n';
    text += missHead({port.name, port.text, port.cells, port.redLines});
    if (port.name != port.text) text += ", looked up as " + inQuotes(port.name);
    text += ": ";
    if (!port.suggestions.empty()) {
      text += suggestionList(port.suggestions);
    } else if (port.name.empty()) {
      text += portFix(port);
    } else {
      text += "nothing close in the port table; " + portFix(port);
    }
  }
  return text;
}

std::string mismatchDetails(const PortReport& report) {
  std::string text;
  const auto paragraph = [&](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += part;
  };
  const std::string names = unmatchedPortsText(report.ports);
  if (!report.loadingPorts.empty() || !report.destinationPorts.empty()) {
    const std::string loading = unmatchedPortsText(report.loadingPorts);
    const std::string destination = unmatchedPortsText(report.destinationPorts);
    if (!loading.empty()) paragraph("Ports of loading not in " + portTableFile() + ":\n" + loading);
    if (!destination.empty()) paragraph("Ports of destination not in " + portTableFile() + ":\n" + destination);
  } else if (report.destinations.empty()) {
    paragraph(names);
  } else {
    if (!names.empty()) paragraph("Ports of loading not in " + portTableFile() + ":\n" + names);
    std::string destinations = "Destinations not in the destination table:";
    for (const PortMisses::Miss& miss : report.destinations) destinations += "\n" + missHead(miss);
    paragraph(destinations);
  }
  paragraph(report.aliasWarning);
  return text;
}

}  // namespace ratedesk
