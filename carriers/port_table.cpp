/*
 * Builds the port table from columns A and E of a sheet and answers exact name lookups. A load
 * reads the current path, opens the first sheet there, collects codes and names row by row and
 * passes both lists to the constructor, which indexes the text names by position. A lookup turns a
 * key into that position and reads the code at it.
 */
#include "carriers/port_table.h"

#include <utility>

#include "sheets/errors.h"
#include "sheets/text/shown_text.h"
#include "sheets/workbook.h"

namespace ratedesk {

namespace {

constexpr std::size_t kCodeColumn = 0;  // A
constexpr std::size_t kNameColumn = 4;  // E

std::string g_portTablePath = "port_codes.xlsx";  // changed only through ScopedPortTablePath

// The HSUD lookup name: the text before the first ",", untrimmed.
Value hsudName(const Value& cell, std::size_t row) {
  if (!cell.isText()) {
    throw SheetError("the port table's cell E" + std::to_string(row + 1) + " holds " + cellText(cell) +
                     ", not a port name");
  }
  const std::string& text = cell.text();
  // Without a comma, find gives npos and substr keeps the whole text; "BUSAN , KR" gives "BUSAN "
  // with its space.
  return Value::text(text.substr(0, text.find(',')));
}

}  // namespace

PortTable::PortTable(std::vector<Value> codes, std::vector<Value> names)
    : m_codes(std::move(codes)), m_names(std::move(names)) {
  // lookup uses a position in the names to index the codes, so unequal lists could send it past
  // the end.
  if (m_codes.size() != m_names.size()) throw SheetError("the port table's code and name lists differ in length");
  m_first.reserve(m_names.size());
  // try_emplace leaves an existing entry alone, so a name in rows 2 and 5 keeps row 2.
  for (std::size_t p = 0; p < m_names.size(); ++p) {
    // A number never equals a key; the empty cell is the empty text.
    if (m_names[p].isText()) m_first.try_emplace(m_names[p].text(), p);
  }
}

const Value* PortTable::lookup(std::string_view key) const {
  const auto found = m_first.find(key);
  // The pointer refers into m_codes, so it must not outlive the table.
  return found == m_first.end() ? nullptr : &m_codes[found->second];
}

PortTable portTableFromSheet(const Sheet& sheet, PortNames mode) {
  // A sheet without rows passes and gives an empty table.
  if (sheet.rows() > 0 && sheet.cols() <= kNameColumn) {
    throw SheetError("the port table has no column E of port names");
  }
  std::vector<Value> codes;
  std::vector<Value> names;
  codes.reserve(sheet.rows());
  names.reserve(sheet.rows());
  for (std::size_t row = 0; row < sheet.rows(); ++row) {
    codes.push_back(sheet.at(row, kCodeColumn));
    Value name = sheet.at(row, kNameColumn);
    names.push_back(mode == PortNames::Hsud ? hsudName(name, row) : std::move(name));
  }
  return PortTable(std::move(codes), std::move(names));
}

PortTable loadPortTable(PortNames mode) {
  const std::string path = currentPortTablePath();
  try {
    return portTableFromSheet(openFirstSheet(path), mode);
  } catch (const OpenError& e) {
    throw OpenError(std::string("cannot load the port table: ") + e.what());
  } catch (const SheetError& e) {
    // Errors from the sheet's cells name no file, so the path is put in front.
    throw SheetError(quotedPath(path) + ": " + e.what());
  }
}

std::string currentPortTablePath() { return g_portTablePath; }

ScopedPortTablePath::ScopedPortTablePath(std::string path) : ScopedOverride(g_portTablePath, std::move(path)) {}

}  // namespace ratedesk
