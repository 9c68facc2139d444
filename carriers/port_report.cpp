#include "carriers/port_report.h"

#include <algorithm>

#include "carriers/port_suggestions.h"
#include "sheets/sheet.h"

namespace ratedesk {

namespace {

constexpr std::size_t kSuggestions = 3;
constexpr std::size_t kListedCells = 8;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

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

std::string suggestionList(const std::vector<PortSuggestion>& suggestions) {
  if (suggestions.empty()) return "nothing close in the port table";
  std::string list = "perhaps ";
  for (std::size_t i = 0; i < suggestions.size(); ++i) {
    if (i > 0) list += i + 1 == suggestions.size() ? " or " : ", ";
    const PortSuggestion& s = suggestions[i];
    list += quoted(s.name) + " (" + cellText(s.code) + ", row " + std::to_string(s.row) + ")";
  }
  return list;
}

}  // namespace

void PortMisses::note(const std::vector<std::string_view>& missing, std::size_t row, std::size_t col,
                      long long redLines) {
  const std::string cell = cellName(row, col);
  std::unordered_set<std::string_view> counted;
  for (const std::string_view name : missing) {
    if (!counted.insert(name).second) continue;
    const auto [it, added] = m_index.try_emplace(std::string(name), m_misses.size());
    if (added) m_misses.push_back({std::string(name), {}, 0});
    Miss& miss = m_misses[it->second];
    miss.redLines += redLines;
    if (m_cellsSeen.insert(std::to_string(it->second) + ":" + cell).second) miss.cells.push_back(cell);
  }
}

std::vector<UnmatchedPort> unmatchedPorts(const PortMisses& misses, const PortTable& table) {
  std::vector<UnmatchedPort> ports;
  if (misses.misses().empty()) return ports;
  const PortSuggester suggester(table.names());
  // A row whose code is an error without a code would fail the run that
  // found it: it is passed over, so ask for as many more as there are.
  const auto unusable = static_cast<std::size_t>(std::count_if(
      table.codes().begin(), table.codes().end(), [](const Value& code) { return !code.isUsable(); }));
  for (const PortMisses::Miss& miss : misses.misses()) {
    UnmatchedPort port{miss.name, miss.cells, miss.redLines, {}};
    for (const std::size_t row : suggester.suggest(miss.name, kSuggestions + unusable)) {
      if (port.suggestions.size() == kSuggestions) break;
      if (!table.codes()[row].isUsable()) continue;
      port.suggestions.push_back({table.names()[row].text(), table.codes()[row], row + 1});
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

std::string unmatchedPortsText(const std::vector<UnmatchedPort>& ports) {
  std::string text;
  for (const UnmatchedPort& port : ports) {
    if (!text.empty()) text += '\n';
    text += quoted(port.name) + " in " + cellList(port.cells) + " (" + plural(port.redLines, "rate line") +
            "): " + suggestionList(port.suggestions);
  }
  return text;
}

}  // namespace ratedesk
