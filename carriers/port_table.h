// The port-code table: "port_codes.xlsx", which the rate desk maintains, turns
// the port names of carriers' sheets into the codes CargoWise carries.
//
// Every row of its first sheet is an entry, a heading row and empty rows
// included: the code is column A as read (text, number or empty), the lookup
// name comes from column E. The table never trims or changes case; callers
// prepare their keys.
//
//   ScopedPortTablePath location("tables/port_codes.xlsx");  // the CLI's --port-codes
//   PortTable table = loadPortTable(PortNames::Oocl);
//   const Value* code = table.lookup("SHANGHAI");            // nullptr on a miss
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheets/scoped_override.h"
#include "sheets/sheet.h"
#include "sheets/value.h"

namespace ratedesk {

// How a row's lookup name is made from its column E cell.
enum class PortNames {
  Oocl,  // the cell unchanged; a number never equals a key
  Hsud,  // the text before the first ","; a cell that is not text fails the load
};

class PortTable {
 public:
  PortTable() = default;
  // A table of two lists of equal length, in row order.
  PortTable(std::vector<Value> codes, std::vector<Value> names);

  const std::vector<Value>& codes() const { return m_codes; }
  const std::vector<Value>& names() const { return m_names; }

  // The code of the first row whose lookup name is a text equal to key,
  // character for character; nullptr when no row has it.
  const Value* lookup(std::string_view key) const;

 private:
  std::vector<Value> m_codes;
  std::vector<Value> m_names;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> m_first;  // name -> its first row
};

// The table held by a sheet (every row; columns A and E).
// Throws SheetError when the sheet has rows but no column E, and in Hsud mode
// when a column E cell holds a number, boolean or error.
PortTable portTableFromSheet(const Sheet& sheet, PortNames mode);

// Loads the table afresh from the current location ("port_codes.xlsx" in the
// working directory unless a ScopedPortTablePath says otherwise).
// Throws OpenError or SheetError with a reason naming the file.
PortTable loadPortTable(PortNames mode);

// Where loadPortTable reads from.
std::string currentPortTablePath();

// Points loadPortTable at another file for its lifetime, then restores the
// previous location.
class ScopedPortTablePath : public ScopedOverride<std::string> {
 public:
  explicit ScopedPortTablePath(std::string path);
};

}  // namespace ratedesk
