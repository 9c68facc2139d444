/*
 * Prints the first worksheet of a file as one JSON object, with a [row, col, kind, value] entry
 * for each cell that forEachCell visits. dumpCommand settles its operand first, then opens the
 * sheet and writes through JsonWriter inside runAndWrite, without building a JSON tree in memory.
 */
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "sheets/json_writer.h"
#include "sheets/workbook.h"

namespace ratedesk::cli {

namespace {

const char* kindName(CellKind kind) {
  // There is no default case, so a compiler can warn when a new kind is left out. Empty leaves the
  // switch for the return below it.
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
  // Written a cell at a time: a sheet can hold millions.
  return runAndWrite({}, [&](std::ostream& out) {
    // The path is opened directly, not through a file dialog, which is why runAndWrite gets an
    // empty list of paths.
    const Sheet sheet = openFirstSheet(files[0]);
    JsonWriter json(out);
    json.beginObject();
    json.key("date1904");
    json.boolean(sheet.dateSystem() == DateSystem::D1904);
    json.key("rows");
    json.number(std::uint64_t{sheet.rows()});
    json.key("cols");
    json.number(std::uint64_t{sheet.cols()});
    json.key("cells");
    json.beginArray();
    sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
      json.beginArray();
      json.number(std::uint64_t{row});
      json.number(std::uint64_t{col});
      json.string(kindName(cell.kind));
      if (cell.kind == CellKind::Text || (cell.kind == CellKind::Error && !cell.text.empty())) {
        json.string(cell.text);  // an error without a code shows its text
      } else if (cell.kind == CellKind::Number) {
        json.number(cell.number);
      } else {
        // Left here are booleans, empty cells and errors without text. Their number is written as
        // an integer, not as true, false or null.
        json.number(static_cast<std::int64_t>(cell.number));
      }
      json.endArray();
    });
    json.endArray();
    json.endObject();
    json.raw("\n");
    json.flush();
  });
}

}  // namespace ratedesk::cli
