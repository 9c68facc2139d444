// The plain-row reader: the rows of a worksheet's sheet data that have the
// plain shape (see sheets/xlsx/xml_raw.h), read straight from the scanner's
// buffer into a row list of their own: cells placed, values checked, texts
// that need decoding decoded into the list's arena.
//
// This is the only code that worker threads run: the stretches of a window
// read side by side (sheets/xlsx/side_by_side.h) are read with readPlainRows
// on the workers while the reading thread waits or reads a stretch itself.
// So every function here reads only its PlainRowContext and the bytes its
// cursor is given, which nothing changes while it runs (the scanner's
// consume() moves an offset, never the buffer, until raw() returns), and
// writes only the PlainRows it is given. Adding the rows to the sheet is the
// reading thread's (CellsHandler::addRows, sheets/xlsx/xlsx_worksheet.cpp).
//
// The callbacks that read every other row (the reference path) decide a
// cell's type and content with the same typeOf and contentOf, so both paths
// give the same cell or the same refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/sheet.h"
#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xml_raw.h"

namespace ratedesk::plainrows {

enum class CellType { Number, Shared, Formula, Inline, Boolean, Error, Date };

// The type t names, false for none. Defined here so that it is read where
// it is called: one-letter types, which millions of cells have, by their
// letter.
inline bool typeOf(std::string_view name, CellType& type) {
  if (name.size() == 1) {
    switch (name[0]) {
      case 'n': type = CellType::Number; return true;
      case 's': type = CellType::Shared; return true;
      case 'b': type = CellType::Boolean; return true;
      case 'e': type = CellType::Error; return true;
      case 'd': type = CellType::Date; return true;
      default: return false;
    }
  }
  if (name == "str") {
    type = CellType::Formula;
  } else if (name == "inlineStr") {
    type = CellType::Inline;
  } else {
    return false;
  }
  return true;
}

// Where a cell goes: at its r, or after the previous cell of its row.
enum class Place { Ok, BadReference, PastXfd };

// rowText: the row's own r, where it is known and gave `row`.
Place placeOf(std::optional<std::string_view> r, std::uint32_t row, std::uint32_t nextCol, CellRef& cell,
              std::string_view rowText = {});

// What a cell that ends holds, worked out before anything is added.
struct CellContent {
  enum Op : std::uint8_t { Nothing, Number, Pooled, Boolean, Error, UncodedError, Text } op = Nothing;
  double number = 0.0;      // Number, Boolean (0 or 1), Error (its code)
  std::uint32_t index = 0;  // Pooled
  std::string_view text;    // Text (its _xHHHH_ escapes not decoded yet), UncodedError
};

// Why a cell's value is refused.
enum class Refusal { None, Number, SharedIndex, SharedRange, Boolean, Error, Date };

// What the reading of a part's rows knows before it starts, the same for
// every thread.
struct PlainRowContext {
  std::size_t sharedCount = 0;  // shared strings are indexes below it
  DateSystem dateSystem = DateSystem::D1900;
};

// What the cell holds, from the text of its last <v> and of its last <is>.
Refusal contentOf(const PlainRowContext& context, CellType type, bool hasValue, std::string_view value, bool hasInline,
                  std::string_view inlineText, CellContent& out);

// A cell of a row read here, ready to add. A text decoded into the arena is
// found by its offset there, which stays when the arena grows.
struct PlainCell {
  CellRef cell;
  CellContent content;
  std::size_t arenaOffset;  // npos: the text lies in the scanner's buffer
  bool rowRelative;         // cell.row counts from the first row of a relative run (see PlainRows)
};

// Rows of the plain shape read in turn from one stretch of the XML, with
// their cells and the texts decoded for them, waiting to be added in order.
//
// Rows read from where the row before is not known yet (relative) number
// those without r from 0 until one with r comes: CellsHandler::addRows
// places them after the row that was added last, as the callbacks would
// have.
struct PlainRows {
  struct Row {
    std::uint32_t number;  // from 0; from the start of the relative run when relative
    std::size_t cellsEnd;  // its cells are cells[previous row's cellsEnd, cellsEnd)
    bool relative;
  };
  std::vector<Row> rows;
  std::vector<PlainCell> cells;
  std::string arena;
  std::uint32_t nextRow = 0;  // the number a row without r gets
  bool nextKnown = true;      // false: nextRow counts within the relative run
  std::size_t end = 0;        // the offset just past the last row read

  // Empties it for rows read after the row numbered `next`, or, unknown,
  // after rows that are not read here.
  void restart(std::optional<std::uint32_t> next) {
    rows.clear();
    cells.clear();
    arena.clear();
    nextRow = next.value_or(0);
    nextKnown = next.has_value();
    end = 0;
  }
};

// Reads rows until one that is not plain or is cut off (its answer), or up
// to a tag at offset `limit` or beyond (Yes, the cursor at its "<"). rows
// keeps the rows read whole before that; anything the callbacks would refuse
// is Unsure, so that they read the row again and say what is wrong with it.
xmlraw::Got readPlainRows(const PlainRowContext& context, xmlraw::Cursor& cursor, PlainRows& rows, std::size_t limit);

}  // namespace ratedesk::plainrows
