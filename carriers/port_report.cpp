/*
 * Collects the port texts that a conversion could not match and turns them into suggestions and
 * the text of the mismatch warning. PortMisses is filled while rows are converted and files each
 * missing name under its key, with the cells, texts and rate lines that belong to it. portReport
 * is called once noting is done: it finds suggestions once per name, then copies them into the
 * loading and destination lists. mismatchDetails and its helpers only format that report, so they
 * look nothing up in the tables.
 */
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

// Ten cells give the first eight joined by commas, then " and 2 more cells".
std::string cellList(const std::vector<std::string>& cells) {
  std::string list;
  const std::size_t shown = std::min(cells.size(), kListedCells);
  for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + cells[i];
  if (cells.size() > shown) list += " and " + plural(static_cast<long long>(cells.size() - shown), "more cell");
  return list;
}

std::string portTableFile() { return std::filesystem::path(currentPortTablePath()).filename().string(); }

std::string rowReads(const PortSuggestion& s) { return "row " + std::to_string(s.row) + " reads " + inQuotes(s.name); }

// The list must not be empty, since the best suggestion is read with front(). Only that one has
// its alias explained; the others show row, name and code alone.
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

// Each text with its cells ("Itajaí" in B4, B6; "ITAJAÍ" in B9), then the lines.
std::string missHead(const std::vector<MissText>& texts, long long redLines) {
  std::string head;
  for (const MissText& t : texts) head += (head.empty() ? "" : "; ") + inQuotes(t.text) + " in " + cellList(t.cells);
  return head + " (" + plural(redLines, "rate line") + ")";
}

std::vector<MissText> textsOf(const UnmatchedPort& port) {
  return port.texts.empty() ? std::vector<MissText>{{port.text, port.cells}} : port.texts;
}

}  // namespace

// notes runs parallel to misses, and notes[m][c] describes misses[m].cells[c], so the two must
// grow together. The maps hold positions rather than pointers, which stay right when the vectors
// reallocate.
void PortMisses::List::note(std::string_view key, std::string_view text, const std::string& cell, long long redLines,
                            PortRole role) {
  const auto [it, added] = index.try_emplace(std::string(key), misses.size());
  if (added) {
    misses.push_back({std::string(key), std::string(text), {}, 0, {}});
    notes.emplace_back();
  }
  // Taken only after the push_back above, which may move the elements.
  Miss& miss = misses[it->second];
  std::vector<CellNote>& cellNotes = notes[it->second];
  miss.redLines += redLines;
  // The colon ends the miss number, so miss 1 with "1:B4" and miss 11 with "11:B4" cannot be
  // confused, and one map serves every miss.
  const std::string missNumber = std::to_string(it->second) + ":";
  const auto [place, newCell] = cellIndex.try_emplace(missNumber + cell, miss.cells.size());
  // A cell noted again for the same name only adds its lines. It keeps the role, text and place of
  // its first note, so a cell is never listed twice.
  if (!newCell) {
    cellNotes[place->second].redLines += redLines;
    return;
  }
  const auto [textPlace, newText] = textIndex.try_emplace(missNumber + std::string(text), miss.texts.size());
  if (newText) miss.texts.push_back({std::string(text), {}});
  miss.texts[textPlace->second].cells.push_back(cell);
  miss.cells.push_back(cell);
  // noted counts across all names of the list, not per name, which lets misses(role) order
  // different names by it.
  cellNotes.push_back({role, redLines, noted++, textPlace->second});
}

void PortMisses::note(const std::vector<Name>& missing, std::size_t row, std::size_t col, long long redLines,
                      PortRole role) {
  const std::string cell = cellName(row, col);
  // Two names in one cell may share a key; the first one's text is kept and the red lines are
  // added once. The views point into the caller's names, which outlive this set.
  std::unordered_set<std::string_view> counted;
  for (const Name& name : missing) {
    if (counted.insert(name.key).second) m_names.note(name.key, name.text, cell, redLines, role);
  }
}

std::vector<PortMisses::Miss> PortMisses::misses(PortRole role) const {
  std::vector<std::pair<std::size_t, Miss>> found;  // (the first cell's place, the miss)
  for (std::size_t m = 0; m < m_names.misses.size(); ++m) {
    const Miss& all = m_names.misses[m];
    Miss miss{all.name, {}, {}, 0, {}};
    // The value all.texts.size() marks a text not yet met in this role, as no real place can equal
    // it.
    std::vector<std::size_t> textAt(all.texts.size(), all.texts.size());  // its place in miss.texts
    std::size_t first = 0;
    for (std::size_t c = 0; c < all.cells.size(); ++c) {
      const CellNote& note = m_names.notes[m][c];
      if (note.role != role) continue;
      // The order is worked out anew for the role. A name first noted as a destination at place 0
      // and as a port of loading at place 5 comes after one first noted for loading at place 3.
      if (miss.cells.empty()) first = note.order;
      miss.cells.push_back(all.cells[c]);
      miss.redLines += note.redLines;
      if (textAt[note.text] == all.texts.size()) {
        textAt[note.text] = miss.texts.size();
        miss.texts.push_back({all.texts[note.text].text, {}});
      }
      miss.texts[textAt[note.text]].cells.push_back(all.cells[c]);
    }
    if (miss.cells.empty()) continue;
    // This is the first text read in this role, which may differ from the one in all.text. A miss
    // with a cell has at least one text, so front() is valid.
    miss.text = miss.texts.front().text;
    found.emplace_back(first, std::move(miss));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Miss> out;
  out.reserve(found.size());
  for (auto& [first, miss] : found) out.push_back(std::move(miss));
  return out;
}

// The text serves as its own key, so a destination miss has exactly one text, holding all its
// cells.
void PortMisses::noteDestination(std::string_view text, std::size_t row, std::size_t col, long long redLines) {
  m_destinations.note(text, text, cellName(row, col), redLines, PortRole::Destination);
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
    UnmatchedPort port{miss.name, miss.text, miss.cells, miss.redLines, {}, miss.texts};
    // With 2 unusable rows, 5 suggestions are asked for, so three usable ones remain even if both
    // unusable rows rank first.
    for (const PortSuggester::Suggestion& s : suggester.suggest(miss.name, kSuggestions + unusable)) {
      if (port.suggestions.size() == kSuggestions) break;
      if (!table.codes()[s.row].isUsable()) continue;
      PortSuggestion suggestion{table.names()[s.row].text(), table.codes()[s.row], s.row + 1, std::nullopt, 0};
      if (s.via != PortSuggester::kOwnName) {
        suggestion.alias = aliases.aliases[s.via].spelling;
        // Row 0 stands for an alias whose sheet row the caller did not supply.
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
  // Set before the early return, so a run that missed only destination texts still reports them.
  report.destinations = misses.destinations();
  if (misses.misses().empty()) return report;
  const PortAliases aliases = loadPortAliases(table);
  report.ports = unmatchedPorts(misses, table, aliases);
  report.aliasWarning = aliases.warning;
  // Each name by role, with the suggestions found for it above.
  std::unordered_map<std::string_view, const std::vector<PortSuggestion>*> suggested;
  // The map views names and points at suggestions inside report.ports, so that vector must not
  // change until the loop below is done.
  for (const UnmatchedPort& port : report.ports) suggested.emplace(port.name, &port.suggestions);
  for (const PortRole role : {PortRole::Loading, PortRole::Destination}) {
    std::vector<UnmatchedPort>& ports = role == PortRole::Loading ? report.loadingPorts : report.destinationPorts;
    for (const PortMisses::Miss& miss : misses.misses(role)) {
      // at() finds every name, because both forms of misses() draw on the same list.
      ports.push_back({miss.name, miss.text, miss.cells, miss.redLines, *suggested.at(miss.name), miss.texts});
    }
  }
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
    const std::vector<MissText> texts = textsOf(port);
    text += missHead(texts, port.redLines);
    // "Itajaí" differs from its key "ITAJA", so the key is shown; when every text equals the key,
    // this part is left out.
    if (std::any_of(texts.begin(), texts.end(), [&](const MissText& t) { return t.text != port.name; })) {
      text += ", looked up as " + inQuotes(port.name);
    }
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
  // Empty parts are skipped and the blank line goes in only between parts, so the text never
  // starts or ends with one.
  const auto paragraph = [&](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += part;
  };
  const auto listed = [&](const std::string& heading, const std::vector<UnmatchedPort>& ports) {
    if (!ports.empty()) paragraph(heading + "\n" + unmatchedPortsText(ports));
  };
  listed("Ports of loading not in " + portTableFile() + ":", report.loadingPorts);
  listed("Ports of destination not in " + portTableFile() + ":", report.destinationPorts);
  if (!report.destinations.empty()) {
    std::string destinations = "Destinations not in the destination table:";
    for (const PortMisses::Miss& miss : report.destinations) {
      destinations += "\n" + missHead({{miss.text, miss.cells}}, miss.redLines);
    }
    paragraph(destinations);
  }
  paragraph(report.aliasWarning);
  return text;
}

}  // namespace ratedesk
