/*
 * Reads the alias workbook into pairs of a spelling and an index into the port table's names. One
 * RowFinder is built from the port table, and each alias row is then resolved through it. A row
 * that cannot serve is set aside by its number instead of stopping the load, and the set-aside
 * rows end up in one warning sentence.
 */
#include "carriers/port_aliases.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "sheets/errors.h"
#include "sheets/workbook.h"

namespace ratedesk {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kAliasColumn = 0;  // A
constexpr std::size_t kNameColumn = 1;   // B
constexpr std::size_t kListedRows = 5;   // rows named in the warning

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The rows a column B name finds: exactly, else by compact form.
class RowFinder {
 public:
  // The exact keys are views of the table's own texts, so the table must outlive the finder. Where
  // names repeat, try_emplace keeps the first row.
  explicit RowFinder(const PortTable& table) {
    std::unordered_set<std::string_view> seen;
    for (std::size_t p = 0; p < table.names().size(); ++p) {
      const Value& name = table.names()[p];
      if (!name.isText()) continue;
      m_exact.try_emplace(name.text(), p);
      // A repeated text would compact to a key that is already taken, so its compact form is not
      // worked out again.
      if (seen.insert(name.text()).second) m_compact.try_emplace(compactPortName(name.text()), p);
    }
    // Without this, a column B text with an empty compact form would match the first port name
    // that also compacts to nothing.
    m_compact.erase("");
  }
  std::optional<std::size_t> find(const std::string& name) const {
    // Exact match goes first, so that of two port names sharing a compact form each can still be
    // picked by its own spelling.
    if (const auto found = m_exact.find(name); found != m_exact.end()) return found->second;
    if (const auto found = m_compact.find(compactPortName(name)); found != m_compact.end()) return found->second;
    return std::nullopt;
  }

 private:
  std::unordered_map<std::string_view, std::size_t> m_exact;
  std::unordered_map<std::string, std::size_t> m_compact;
};

// "row 3 " + singular, or "rows 1, 3 " + plural; the first few rows named.
std::string rowsThat(const std::vector<std::size_t>& rows, std::string_view singular, std::string_view plural) {
  // Rows 1 to 7 give "rows 1, 2, 3, 4, 5 and 2 more need".
  std::string list = rows.size() == 1 ? "row " : "rows ";
  for (std::size_t i = 0; i < rows.size() && i < kListedRows; ++i)
    list += (i == 0 ? "" : ", ") + std::to_string(rows[i]);
  if (rows.size() > kListedRows) list += " and " + std::to_string(rows.size() - kListedRows) + " more";
  return list + " " + std::string(rows.size() == 1 ? singular : plural);
}

}  // namespace

std::string portAliasesPath() {
  return (fs::path(currentPortTablePath()).parent_path() / "port_aliases.xlsx").string();
}

PortAliases loadPortAliases(const PortTable& table) {
  PortAliases out;
  const std::string path = portAliasesPath();
  std::error_code ec;
  // The status of the link itself is asked for, so a link to a missing target goes on to the read
  // and is not passed over as an absent file.
  if (!fs::exists(fs::symlink_status(path, ec))) return out;
  const std::string file = fileNameOf(path);
  Sheet sheet;
  try {
    sheet = openFirstSheet(path);
  } catch (const Failure& e) {
    out.warning = file + " could not be read, so no alias served: " + e.what();
    return out;
  }
  const RowFinder finder(table);
  std::vector<std::size_t> incomplete;
  std::vector<std::size_t> unknown;
  for (std::size_t row = 0; row < sheet.rows(); ++row) {
    // A sheet with fewer than two columns reads as if the lacking cells were empty, which keeps
    // at() within its bounds.
    const Value alias = sheet.cols() > kAliasColumn ? sheet.at(row, kAliasColumn) : Value::text("");
    const Value name = sheet.cols() > kNameColumn ? sheet.at(row, kNameColumn) : Value::text("");
    if (alias.isEmpty() && name.isEmpty()) continue;
    // A number in either column counts as incomplete too.
    if (!alias.isText() || !name.isText() || alias.isEmpty() || name.isEmpty()) {
      incomplete.push_back(row + 1);
      continue;
    }
    const std::optional<std::size_t> found = finder.find(name.text());
    if (!found) {
      unknown.push_back(row + 1);
      continue;
    }
    // Both lists grow together, because unmatchedPorts uses one index for the alias and its sheet
    // row.
    out.aliases.push_back({alias.text(), *found});
    out.sheetRows.push_back(row + 1);
  }
  std::vector<std::string> faults;
  if (!incomplete.empty()) faults.push_back(rowsThat(incomplete, "needs", "need") + " a name in A and one in B");
  if (!unknown.empty()) {
    faults.push_back(rowsThat(unknown, "names", "name") + " in B no port of " + fileNameOf(currentPortTablePath()));
  }
  // Both faults together read like "port_aliases.xlsx row 3 needs a name in A and one in B; rows
  // 5, 6 name in B no port of", then the port table's file name.
  for (std::size_t i = 0; i < faults.size(); ++i) out.warning += (i == 0 ? file + " " : "; ") + faults[i];
  if (!out.warning.empty()) out.warning += ": those rows served no suggestion";
  return out;
}

}  // namespace ratedesk
