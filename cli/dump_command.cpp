#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "sheets/text/json_pieces.h"
#include "sheets/text/json_writer.h"
#include "sheets/workbook.h"

namespace ratedesk::cli {

namespace {

// A cell's kind as the JSON member after its column, with the comma before it.
std::string_view kindMember(CellKind kind) {
  switch (kind) {
    case CellKind::Text: return ",\"text\"";
    case CellKind::Number: return ",\"number\"";
    case CellKind::Boolean: return ",\"boolean\"";
    case CellKind::Error: return ",\"error\"";
    case CellKind::Empty: break;
  }
  return ",\"empty\"";
}

// The first members of each cell's array, row, column and kind
// ("12,3,\"number\""), put together a cell at a time: the row's digits
// once a row.
class CellHead {
 public:
  std::string_view of(std::size_t row, std::size_t col, CellKind kind) {
    if (row != m_row || m_rowLength == 0) {
      m_row = row;
      m_rowLength = static_cast<std::size_t>(std::to_chars(m_text, m_text + kDigits, row).ptr - m_text);
      m_text[m_rowLength++] = ',';
    }
    char* end = std::to_chars(m_text + m_rowLength, m_text + 2 * kDigits, col).ptr;
    const std::string_view member = kindMember(kind);
    std::memcpy(end, member.data(), member.size());
    end += member.size();
    return {m_text, static_cast<std::size_t>(end - m_text)};
  }

 private:
  static constexpr std::size_t kDigits = 21;  // a size_t's digits and a comma
  char m_text[2 * kDigits + 16];
  std::size_t m_row = 0;
  std::size_t m_rowLength = 0;
};

// Cells a piece: some 600 KB of JSON.
constexpr std::size_t kPieceCells = 16384;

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
    // Made in pieces side by side, written in order.
    const std::size_t cells = sheet.cellCount();
    writePieces(json, (cells + kPieceCells - 1) / kPieceCells, [&](JsonWriter& piece, std::size_t i) {
      CellHead head;
      std::size_t at = i * kPieceCells;
      sheet.forEachCellIn(at, std::min(cells, at + kPieceCells),
                          [&](std::size_t row, std::size_t col, const CellView& cell) {
                            if (at++ > 0) piece.raw(",");
                            piece.beginArray(head.of(row, col, cell.kind));
                            if (cell.kind == CellKind::Text || (cell.kind == CellKind::Error && !cell.text.empty())) {
                              piece.string(cell.text);  // an error without a code shows its text
                            } else if (cell.kind == CellKind::Number) {
                              piece.number(cell.number);
                            } else {
                              piece.number(static_cast<std::int64_t>(cell.number));
                            }
                            piece.endArray();
                          });
    });
    json.endArray();
    json.endObject();
    json.raw("\n");
    json.flush();
  });
}

}  // namespace ratedesk::cli
