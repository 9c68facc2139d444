#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "sheets/workbook.h"

namespace ratedesk::cli {

namespace {

const char* kindName(CellKind kind) {
  switch (kind) {
    case CellKind::Text: return "text";
    case CellKind::Number: return "number";
    case CellKind::Boolean: return "boolean";
    case CellKind::Error: return "error";
    case CellKind::Empty: break;
  }
  return "empty";
}

}  // namespace

int dumpCommand(const Args& args) {
  std::vector<std::string> files;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    if (reader.isOption(arg, "--")) return usageError("dump: unknown option " + arg);
    files.push_back(arg);
  }
  if (files.size() != 1) return usageError("dump takes one FILE");
  return runAndPrint({}, [&] {
    const Sheet sheet = openFirstSheet(files[0]);
    nlohmann::ordered_json out;
    out["date1904"] = sheet.dateSystem() == DateSystem::D1904;
    out["rows"] = sheet.rows();
    out["cols"] = sheet.cols();
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
      nlohmann::ordered_json value;
      switch (cell.kind) {
        case CellKind::Text: value = std::string(cell.text); break;
        case CellKind::Number: value = cell.number; break;
        case CellKind::Error:
          // An error without a code shows its text.
          if (cell.text.empty()) {
            value = static_cast<long long>(cell.number);
          } else {
            value = std::string(cell.text);
          }
          break;
        default: value = static_cast<long long>(cell.number); break;
      }
      cells.push_back({row, col, kindName(cell.kind), std::move(value)});
    });
    out["cells"] = std::move(cells);
    return out;
  });
}

}  // namespace ratedesk::cli
