// Rows of a large worksheet read side by side: each window of rows the
// scanner hands on is split at "<row" into stretches, which an ordered team
// (sheets/parallel/ordered_team.h) reads with the plain-row reader
// (sheets/xlsx/plain_rows.h) into row lists of their own, while the reading
// thread adds them to the sheet in order and reads a stretch itself when
// the one it needs next is not done yet.
//
// Who runs what:
// - on the workers (and the reading thread): plainrows::readPlainRows of a
//   stretch, into that stretch's own PlainRows, its answer and its stop;
//   they read the window's bytes, which stay where they are until read()
//   returns: consuming them moves the scanner's offset, never its buffer;
// - on the reading thread only: the split, the sizing of the cell table,
//   add (the rows into the sheet) and consuming the bytes of the rows added.
//   Nothing moves the cell table or the text pool while the workers run:
//   only the reading thread adds to them.
//
// A stretch's rows are taken only when the reader of the stretch before it
// read that whole and, going on past its last row as the single reader
// does, came exactly to where this one starts: a "<row" found inside a
// comment, CDATA or a processing instruction is never taken, because the
// reader before stops at that markup. Rows without r at the start of a
// stretch follow the last row added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "sheets/parallel/ordered_team.h"
#include "sheets/xlsx/cell_table_sizing.h"
#include "sheets/xlsx/plain_rows.h"
#include "sheets/xlsx/xml_raw.h"
#include "sheets/xlsx/xml_scanner.h"

namespace ratedesk {

// When and how finely windows are split.
struct SideBySideSettings {
  std::size_t splitFrom = 0;      // windows of at least this many bytes
  std::size_t stretchFrom = 1;    // stretches of at least this many bytes
  std::size_t stretchesMost = 1;  // at most this many a window
  bool splitAgain = false;        // the rest of a window split again after each stop
};

class SideBySideRows {
 public:
  // Adds a stretch's rows to the sheet as the callbacks would have (on the
  // reading thread, in order).
  using AddRows = std::function<void(plainrows::PlainRows&)>;

  SideBySideRows(OrderedTeam& team, const plainrows::PlainRowContext& context, const SideBySideSettings& settings);
  SideBySideRows(const SideBySideRows&) = delete;
  SideBySideRows& operator=(const SideBySideRows&) = delete;

  // Whether the window is to be read side by side: one of at least
  // splitFrom bytes, split once (the stretches are read whole, so splitting
  // again at each row that stops them, a comment after every row say, would
  // read the window again and again) unless splitAgain.
  bool takes(std::string_view window);
  // Reads the available bytes side by side from the row numbered nextRow,
  // adding the rows taken and consuming their bytes. False when the
  // scanner takes over where a stretch stopped; true when the serial loop
  // goes on (a stretch that did not meet the next one, or a reader that
  // failed, out of memory say). What add throws passes on once the workers
  // have stopped.
  bool read(XmlRawInput& input, std::uint32_t nextRow, CellTableSizing& sizing, const AddRows& add);

 private:
  OrderedTeam& m_team;
  const plainrows::PlainRowContext& m_context;
  const SideBySideSettings m_settings;
  const char* m_splitEnd = nullptr;  // where the window split last ended
  // By stretch: where each starts (and the last ends), what each read, its
  // answer and where its cursor stopped.
  std::vector<std::size_t> m_starts;
  std::vector<plainrows::PlainRows> m_stretches;
  std::vector<xmlraw::Got> m_answers;
  std::vector<std::size_t> m_stops;
};

}  // namespace ratedesk
